// TTasmBridge: reads a module in the TASM subset that v02c writes (MASM mode, .MODEL FLAT)
// and writes GNU as source for i386 in AT&T syntax. It runs the module twice, as TASM's
// multi-pass mode does: the first run collects every definition (labels, equates, STRUC
// members, PUBLIC and EXTRN names), the second resolves forward references with the
// values of the first and writes the output. Conditional assembly, INCLUDE, PROC frames
// with ARG and LOCAL, @@ local labels and name decoration are handled here; every line
// outside the subset is an error with its file and line number.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/bridge/debug_info.h"
#include "platform/bridge/object_format.h"
#include "platform/bridge/tasm_lexer.h"

namespace v02as {

// Options of one bridge run.
struct TBridgeOptions {
  // Symbols defined on the command line (-D NAME or -D NAME=value).
  std::map<std::string, std::int64_t> Defines;
  // Directories searched for INCLUDE files after the including file's own directory.
  std::vector<std::string> IncludeDirs;
  // Adds the table of the module's procedures for the run-time's error lines (see
  // EmitProcedureTable).
  bool ProcedureTable = false;
  // The object-file format the output is for.
  TTarget Target = TTarget::Linux;
};

// The name as the user wrote it of a procedure whose symbol the translator made:
// "Divide$i$$i$i" is Divide, "TShape?Area$i$" TShape.Area, "TShape?$Create$u$$s"
// TShape.create, "TShape?$u$" TShape.destroy. A name not in this form is kept as it is.
std::string DemangleProcedure(const std::string& symbol);

class TTasmBridge {
 public:
  explicit TTasmBridge(TBridgeOptions options);

  // Translates the module in `path`. Returns true with the GNU as text in `output`, or
  // false with diagnostics ("file:line: error: text") in `errors`.
  bool Translate(const std::string& path, std::string& output, std::string& errors);

  // An evaluated operand expression: [regs + sym + k], a bare register, or a number.
  struct TValue {
    std::int64_t K = 0;
    // Output name of the relocatable symbol, or empty.
    std::string Sym;
    // Registers with their scale factors (base first).
    std::vector<std::pair<std::string, int>> Regs;
    bool Mem = false;
    // Size in bytes given by a PTR override; 0 when there is none.
    int Size = 0;
    // Size of the type of a label, ARG/LOCAL or STRUC member in the value; it counts only
    // when the value is a memory operand.
    int TypeSize = 0;
    bool CodeLabel = false;
    bool StructName = false;
    bool Offset = false;
    bool Undefined = false;
  };

 private:
  enum class SymKind { Equate, Redefinable, Label, DataLabel, Extern, Struct, Member };
  struct TSymbol {
    SymKind Kind = SymKind::Equate;
    std::int64_t Value = 0;
    // Equates of an address keep the symbol they are relative to.
    std::string RelocSym;
    int Size = 0;
    bool Code = false;
  };
  struct TFrameSlot {
    std::int64_t Offset = 0;
    int Size = 4;
  };
  struct TCondition {
    bool Active = false;
    bool Taken = false;
    bool SeenElse = false;
    // Where the IF stands, for the message when its ENDIF is missing.
    std::string File;
    int Line = 0;
  };
  enum class Segment { None, Code, Data };
  enum class Model { None, C, Stdcall };

  // One run over the module; pass 1 collects, pass 2 writes.
  bool RunPass(int pass, const std::string& path);
  bool ProcessFile(const std::string& path, int depth);
  bool ProcessLine(const std::string& line);
  // The source markers of a module translated with -g (see TDebugInfo); true when the line
  // is one.
  bool ProcessMarker(const std::string& line);
  bool ProcessConditional(const std::vector<TasmToken>& t, bool& handled);
  bool ProcessStatement(std::vector<TasmToken>& t);
  bool ProcessNamedDirective(const std::vector<TasmToken>& t);
  bool ProcessDirective(const std::vector<TasmToken>& t, bool& handled);
  bool ProcessInstruction(const std::vector<TasmToken>& t, std::size_t start);

  // Directive helpers.
  bool DefineEquate(const std::string& name, const std::vector<TasmToken>& t, std::size_t start, bool redefinable);
  bool DefineLabel(const std::string& name, bool code, int size);
  bool DefineData(const std::string* name, int unit, const std::vector<TasmToken>& t, std::size_t start);
  bool DeclareFrameSlots(const std::vector<TasmToken>& t, bool isArg);
  bool DeclarePublic(const std::vector<TasmToken>& t);
  bool DeclareExtern(const std::vector<TasmToken>& t);
  bool AcceptNameSeparator(const std::vector<TasmToken>& t, std::size_t& i, const char* directive);
  bool SetModel(const std::vector<TasmToken>& t);
  bool Include(const std::vector<TasmToken>& t);
  bool BeginProc(const std::string& name);
  bool EndProc();
  bool StartBody();
  bool SwitchSegment(Segment segment);
  static std::string SegmentLine(Segment segment);
  bool EmitReturn(const std::vector<TasmToken>& t, std::size_t start, bool bare);

  // Expressions.
  bool ParseExpression(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseOr(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseAnd(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseNot(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseCompare(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseAdd(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseMul(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseUnary(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParseDot(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ParsePrimary(const std::vector<TasmToken>& t, std::size_t& i, TValue& v);
  bool ResolveName(const std::string& spelling, TValue& v);
  bool AddValues(TValue& a, const TValue& b, int sign);
  bool ConstantOnly(const TValue& a, const TValue& b, const char* op);
  bool ParseConstant(const std::vector<TasmToken>& t, std::size_t start, std::int64_t& value);
  bool SplitOperands(const std::vector<TasmToken>& t, std::size_t start, std::vector<TValue>& operands);

  // Names.
  std::string KeyOf(const std::string& spelling) const;
  std::string OutputName(const std::string& key) const;
  static std::string Quote(const std::string& name);
  bool IsDefinedHere(const std::string& key) const;
  const TSymbol* FindSymbol(const std::string& key) const;

  // Output.
  void Emit(const std::string& text);
  std::string FormatOperand(const TValue& v) const;
  std::string FormatMemory(const TValue& v) const;
  bool Error(const std::string& message);

  TBridgeOptions Options;
  int Pass = 1;
  std::string Output;
  std::string Errors;
  std::string CurrentFile;
  int CurrentLine = 0;
  bool Ended = false;
  // How deep the file being read is nested in INCLUDE lines.
  int IncludeDepth = 0;

  // State of one run.
  std::map<std::string, TSymbol> Symbols;
  std::map<std::string, TSymbol> FinalSymbols;
  std::set<std::string> LabelsThisPass;
  std::map<std::string, bool> Decorated;
  // PUBLIC names with the line of their first declaration.
  std::map<std::string, std::pair<std::string, int>> Publics;
  std::vector<TCondition> Conditions;
  Segment CurrentSegment = Segment::None;
  Model CurrentModel = Model::None;
  bool LocalsEnabled = false;
  int LocalScope = 0;
  int ScopeCounter = 0;

  // The open PROC.
  bool InProc = false;
  bool BodyStarted = false;
  std::string ProcName;
  // The procedures of the output pass: the output symbol and the PROC's name.
  std::vector<std::pair<std::string, std::string>> Procedures;
  void EmitProcedureTable();
  std::map<std::string, TFrameSlot> FrameSlots;
  std::int64_t ArgBytes = 0;
  std::int64_t LocalBytes = 0;
  // The language in force when the PROC opened: under STDCALL a plain RET removes the arguments.
  Model ProcModel = Model::None;

  // Debug information, on once the module names its source. Every PROC then has a frame at
  // EBP (its entry and exit sequences are written even without ARG and LOCAL), described by
  // call frame information, so that a debugger finds every caller.
  TDebugInfo Debug;
  // After a LEAVE: the frame is gone until the return that follows.
  bool LeavePending = false;
  // A source line met between PROC and its body: it belongs to the code after the entry
  // sequence, so that the entry keeps the procedure's own line. -1 for none.
  std::int32_t BodyLine = -1;
  bool HasFrame() const { return InProc && (ArgBytes != 0 || LocalBytes != 0 || Debug.Enabled()); }
  void EmitExitSequence();

  // The open STRUC.
  bool InStruc = false;
  std::string StrucName;
  std::int64_t StrucOffset = 0;
};

}  // namespace v02as
