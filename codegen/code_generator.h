// TCodeGenerator: turns the definitions and syntax trees of one compiled unit into the text
// of one TASM module. Owns only its output (the body buffer, or the module file and the held
// text of a streamed module, and two strings); borrows the compiler's lists, name tables and
// diagnostics. Run after the compilation it emits the whole body at once; streamed, it is
// the compiler's declaration listener and emits every procedure as soon as it is complete.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codegen/decimal.h"
#include "codegen/held_text.h"
#include "compiler/compiler.h"
#include "support/streams.h"
#include "support/tstring.h"

class TCodeGenerator : public TObject {
 public:
  explicit TCodeGenerator(TCompiler* compiler);
  ~TCodeGenerator() override;
  const char* ClassName() const override { return "TCodeGenerator"; }

  // Owned.
  TString* FileName = nullptr;
  TString* Version = nullptr;
  TMemoryStream* Body = nullptr;
  std::int32_t BodyWritten = 0;
  std::int32_t LabelCount = 0;
  std::int32_t SymbolCount = 0;
  std::int32_t StdcallModel = 0;
  std::int32_t NoSystemUnit = 0;
  std::int32_t SmartLinking = 0;
  // The driver's -g setting: the header names the source file (SourcePath, borrowed) in the
  // line ';@file "name"', and a line "\t;@line n" stands before the code of every procedure
  // and statement, and before the part of a loop that runs again after its body. They are
  // comments to TASM; the bridge turns them into line information.
  std::int32_t DebugInfo = 0;
  const TString* SourcePath = nullptr;
  // A label's text, "LBL" (code) or "VAR" (data) and its number, made once when the label
  // is numbered (MakeLabel, MakeDataLabel) and copied with one move wherever it is written.
  struct TLabel {
    char Text[16];
    std::size_t Length;
    std::int32_t Number;
  };
  // Borrowed: the labels that "next" and "last" jump to; null outside loops.
  const TLabel* NextTarget = nullptr;
  const TLabel* LastTarget = nullptr;
  // Borrowed.
  TDefinition* Procedures = nullptr;
  TDefinition* Classes = nullptr;
  TDefinition* Units = nullptr;
  TTree* Identifiers = nullptr;
  TTree* Strings = nullptr;
  TCompiler* Compiler = nullptr;
  TDefinition* CurrentClass = nullptr;
  TDefinition* CurrentProcedure = nullptr;
  std::int32_t SuperCall = 0;

  // Module layout (module.cpp).
  void Generate();
  // Writes header, body and footer; on failure one diagnostic line "can't write assembly
  // file" and the exit code minus 70, leaving no partial file.
  void WriteToFile(const TString* name);
  // Called before Generate or streaming: the module goes into a file while it is generated
  // (the temporary file of `name`, header first; with smart linking, whose header needs
  // the section count, a scratch file), so that a large module is never held in memory;
  // WriteToFile with the same name completes it. When that file cannot be made, the body
  // stays in memory and WriteToFile reports the failure as usual.
  void BeginOutput(const TString* name);
  // Closes and removes the temporary file (before a fatal diagnostic, or after a failure).
  void DiscardOutput();
  // The diagnostic "can't write assembly file" on FileName, ending the run.
  [[noreturn]] void ReportWriteFailure();
  static void RemoveOutput(void* generator) {
    static_cast<TCodeGenerator*>(generator)->DiscardOutput();
  }

  // Streaming (streaming.cpp). As the compiler's listener, the generator emits the units
  // section once the imports are read and each procedure once it is complete, in the
  // order and with the labels of Generate: a procedure that follows one whose body comes
  // later, and every class, is held as text until what comes before it is written.
  // Diagnostics wait for the end of the compilation (ReportDeferred), where a generator
  // that runs afterwards gives them. FinishStreaming completes the body.
  TDeclarationListener* Listener() { return &StreamListener; }
  // Whether the module can be streamed: BeginOutput made its file.
  bool Streams() const { return Module != nullptr; }
  void ReportDeferred();
  void FinishStreaming();
  // True when the compiler replaced an imported heading that text already emitted depends
  // on: the streamed module is not what Generate would write, and the unit has to be
  // generated after a compilation of its own.
  bool Stale() const { return StreamStale; }
  // Emit and the other writers gather text in a buffer of their own and hand it in large
  // pieces to Body, or to the module file or held text that takes it (see Sink); FlushBody
  // hands over what is gathered (Generate and WriteToFile call it at their end).
  void Emit(std::string_view text) {
    BodyWritten = 1;
    EmitText(text);
  }
  void NewLine() { Emit("\r\n"); }
  // The comment line that places the code after it at a source line (see DebugInfo); code
  // that the compiler made without a place in the source (the startup procedure) is at
  // line 0, which stands for none.
  void EmitLineMark(std::int32_t line) { EmitWithNumber("\t;@line ", line > 0 ? line : 0, "\r\n"); }
  void FlushBody();
  // Writes a string's text without a line end; does not touch BodyWritten.
  void EmitString(const TString* text);
  // A text longer than the room left goes through EmitLargeText; others are copied inline.
  void EmitText(std::string_view text) {
    if (text.size() > Room()) {
      EmitLargeText(text);
      return;
    }
    Cursor = CopyText(Cursor, text);
  }
  // Copies a text to `out` and returns its end; up to 16 bytes take at most two overlapping
  // moves of one width, so that names need no call of memcpy.
  static char* CopyText(char* out, std::string_view text) {
    std::size_t n = text.size();
    const char* from = text.data();
    if (n > 16) {
      std::memcpy(out, from, n);
    } else if (n >= 8) {
      std::memcpy(out, from, 8);
      std::memcpy(out + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(out, from, 4);
      std::memcpy(out + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      out[0] = from[0];
      out[n / 2] = from[n / 2];
      out[n - 1] = from[n - 1];
    }
    return out + n;
  }
  void EmitNumber(std::int32_t value) { PutNumbered({}, value, {}); }
  // Labels of both kinds are numbered from 1 by one counter, LabelCount. NewLabel and
  // NewDataLabel return the text of the next one (owned by the caller).
  TLabel MakeLabel() { return NextLabel("LBL"); }
  TLabel MakeDataLabel() { return NextLabel("VAR"); }
  TString* NewLabel();
  TString* NewDataLabel();
  // Emit(before), a number, a label or a symbol, then Emit(after), with one room check.
  void EmitWithNumber(std::string_view before, std::int32_t value, std::string_view after) {
    BodyWritten = 1;
    PutNumbered(before, value, after);
  }
  void EmitWithLabel(std::string_view before, const TLabel& label, std::string_view after) {
    BodyWritten = 1;
    char* out = CopyText(Reserve(before.size() + sizeof label.Text + after.size()), before);
    if (Held) RelocateAt(out + 3, THeldText::nkLabel, label.Number);
    std::memcpy(out, label.Text, sizeof label.Text);
    Commit(CopyText(out + label.Length, after));
  }
  // An argument or local of the current procedure takes its symbol from the frame.
  void EmitWithVariable(std::string_view before, const TDefinition* variable,
                        std::string_view after) {
    const TFrameSymbol* found = nullptr;
    if (std::uint8_t at = FrameSlots[FrameSlot(variable)];
        at != 0 && FrameSymbols[at - 1u].Variable == variable) {
      found = &FrameSymbols[at - 1u];
    } else {
      for (const TFrameSymbol& symbol : FrameSymbols) {
        if (symbol.Variable == variable) {
          found = &symbol;
          break;
        }
      }
    }
    if (found == nullptr) return EmitWithSymbolOf(before, variable, after);
    BodyWritten = 1;
    char* out = CopyText(Reserve(before.size() + sizeof found->Text + after.size()), before);
    std::memcpy(out, found->Text, sizeof found->Text);
    Commit(CopyText(out + found->Length, after));
  }
  void EmitWithProcedure(std::string_view before, const TDefinition* procedure,
                         std::string_view after) {
    Emit(before);
    EmitProcedureName(procedure);
    Emit(after);
  }
  void SmartLinkBegin();
  void SmartLinkEnd();
  void ExternIfSmart(const TDefinition* procedure);
  void ExternNameIfSmart(const TString* symbol);
  // The symbol of a class's virtual table, "class?$VMT", and ExternNameIfSmart of it.
  void EmitTableName(std::string_view className);
  void ExternTableIfSmart(std::string_view className);
  void EmitProcedureName(const TDefinition* procedure);
  void EmitVariableName(const TDefinition* variable);
  void EmitTypeCode(std::int32_t type, TTokenValue className);
  std::string_view NameText(TTokenValue entry) const { return TTokenStream::EntryText(entry); }
  [[noreturn]] void Error(TSyntaxTree* node, std::int32_t message);
  void Warning(TSyntaxTree* node, std::int32_t message);

  // Procedures (procedures.cpp).
  void EmitProcedures(TDefinition* first);
  std::int32_t ArgumentWords(const TDefinition* procedure);

  // Values, calls and objects (expressions.cpp).
  void EmitExpression(TSyntaxTree* node);
  void EmitValue(TSyntaxTree* node);
  void EmitCall(TSyntaxTree* node);
  void EmitArguments(TSyntaxTree* arguments, std::int32_t convention);
  void EmitAllocationSize(TSyntaxTree* size, std::int32_t type);
  bool IsReference(const TSyntaxTree* node) const;
  void LoadValue(const TSyntaxTree* node);
  void EmitCallCleanup(const TDefinition* procedure);
  static std::string_view SizeName(std::int32_t type) { return (type == 1) ? "byte" : "dword"; }

  // Operators (operators.cpp).
  void EmitOperation(TSyntaxTree* node);

  // Statements (statements.cpp).
  void EmitStatements(TSyntaxTree* first);
  void EmitIf(TSyntaxTree* node);
  void EmitWhile(TSyntaxTree* node);
  void EmitDoWhile(TSyntaxTree* node);
  void EmitFor(TSyntaxTree* node);
  void EmitCountingFor(TSyntaxTree* node);
  void EmitGeneralFor(TSyntaxTree* node);
  void EmitCase(TSyntaxTree* node);
  void EmitCaseLabels(TSyntaxTree* labels, const TLabel& target);
  void EmitDel(TSyntaxTree* node);

  // Classes (classes.cpp).
  void EmitClasses(TDefinition* first);
  void EmitClass(TDefinition* classDefinition);
  void EmitFields(TDefinition* first);
  void EmitVirtualTable(TDefinition* classDefinition);

  // Static data (data.cpp).
  // The DB lines of a text, returned (owned by the caller) rather than emitted.
  TString* EmitStringData(const TString* text);
  void EmitConstantArray(TSyntaxTree* node);

 private:
  // Module layout (module.cpp).
  static constexpr std::size_t PendingSize = 1 << 20;
  // Owned: the buffer of text emitted but not yet handed to Body, which runs from its start
  // to Cursor; Limit is its end. It holds PendingSize bytes, or more once a symbol longer
  // than that has been written (see Reserve).
  std::unique_ptr<char[]> Pending;
  char* Cursor = nullptr;
  char* Limit = nullptr;
  // 1 when Body refused text (it holds at most 2 GB); WriteToFile then fails as a whole.
  std::int32_t BodyOverflow = 0;
  void AppendToBody(const char* text, std::int32_t length);
  std::size_t Room() const { return static_cast<std::size_t>(Limit - Cursor); }
  // The end of the buffer with room for `n` more bytes, for a text written in pieces; Commit
  // takes the end of what was written there.
  char* Reserve(std::size_t n) {
    if (n > Room()) MakeRoom(n);
    return Cursor;
  }
  void Commit(char* end) { Cursor = end; }
  // Flushes the buffer, and enlarges it when `n` bytes would not fit even then.
  void MakeRoom(std::size_t n);
  // `before`, a number in decimal, then `after`.
  void PutNumbered(std::string_view before, std::int32_t number, std::string_view after) {
    char* out = CopyText(Reserve(before.size() + Decimal::MaxLength + after.size()), before);
    Commit(CopyText(Decimal::Write(out, number), after));
  }
  TLabel NextLabel(const char (&prefix)[4]) { return NumberedLabel(prefix, ++LabelCount); }

 public:
  static TLabel NumberedLabel(const char (&prefix)[4], std::int32_t number) {
    TLabel label{};
    std::memcpy(label.Text, prefix, 3);
    label.Length = static_cast<std::size_t>(Decimal::Write(label.Text + 3, number) - label.Text);
    label.Number = number;
    return label;
  }

 private:
  // Where FlushBody hands the text: Body when null, else the module file or held text
  // (then also Held, which records where label and section numbers stand).
  TTextSink* Sink = nullptr;
  THeldText* Held = nullptr;
  void RelocateAt(const char* at, THeldText::TNumberKind kind, std::int32_t value) {
    Held->Relocate(Held->Size() + (at - Pending.get()), kind, value);
  }
  // Makes `model` the one in force before text that needs it, with `text` as the switch;
  // in held text whose model before is not known, the switch is left to the splice.
  void SwitchModel(std::int32_t model, std::string_view text);
  // The module file: the temporary file of the output, or with smart linking the scratch
  // file of the body; its handle is owned.
  std::unique_ptr<TModuleText> Module;
  std::int32_t ModuleHandle = -1;
  // 1 when held text spliced into the module could not be kept whole (its scratch file
  // failed); WriteToFile then fails as a whole.
  std::int32_t HeldTextFailed = 0;
  TString OutputDirectory;
  // Runs emit() with `sink` taking the text and the live counts (LabelCount, SymbolCount,
  // StdcallModel) taken from and given back to it. `order` places the diagnostics of what
  // is emitted in the order of the module (see ReportDeferred).
  template <class F>
  void EmitInto(TTextSink* sink, std::int64_t order, F emit) {
    EmitInto(sink, order, [](void* work) { (*static_cast<F*>(work))(); }, &emit);
  }
  void EmitInto(TTextSink* sink, std::int64_t order, void (*emit)(void*), void* work);
  // Completes the output file of `handle`, or removes it when `failed`; either failure
  // ends the run with ReportWriteFailure.
  void CompleteOrFail(std::int32_t handle, bool failed);
  void WriteStreamedModule();
  void WriteSmartModule(bool failed);
  void EmitLargeText(std::string_view text);
  void EmitUnitsSection(const TString* versionLine);
  void EmitUnitsSection();
  void ComposeHeader(TString* header) const;

  // Streaming (streaming.cpp).
  class TStreamListener final : public TDeclarationListener {
   public:
    explicit TStreamListener(TCodeGenerator* generator) : Generator(generator) {}
    void ImportsRead() override { Generator->StreamImportsRead(); }
    void DeclarationRead(const std::vector<TDefinition*>& bodies) override {
      Generator->StreamDeclarationRead(bodies);
    }
    void ProcedureReplaced(const TDefinition* heading) override {
      Generator->StreamProcedureReplaced(heading);
    }

   private:
    TCodeGenerator* Generator;
  };
  TStreamListener StreamListener{this};
  // A procedure of the unit's list whose body comes later, and the text of the entries
  // after it up to the next such procedure.
  struct TPendingEntry {
    TDefinition* Procedure;
    std::int64_t Order;
    std::unique_ptr<THeldText> Following;
  };
  // A diagnostic kept for ReportDeferred.
  struct TDeferred {
    std::int64_t Order;
    std::int32_t Line;
    std::int32_t Position;
    std::int32_t Message;
    bool AtNode;
    bool Fatal;
  };
  bool Streaming = false;
  bool StreamStale = false;
  // The last entry of the procedure list that the walk has passed, and its place.
  TDefinition* WalkedTo = nullptr;
  std::int64_t WalkedCount = 0;
  // The last of the imported entries ahead of the walk, known to be all imported so far.
  TDefinition* ImportedAhead = nullptr;
  std::vector<TPendingEntry> PendingEntries;
  std::unordered_set<const TDefinition*> PendingProcedures;
  // The class list likewise, for the order of diagnostics, and the text of every class of
  // the unit emitted when its declaration was complete. Every entry walked takes a place;
  // only the named ones (which have text) are kept in ClassOrder.
  TDefinition* ClassesWalkedTo = nullptr;
  std::int64_t ClassesWalkedCount = 0;
  std::unordered_map<const TDefinition*, std::int64_t> ClassOrder;
  std::unordered_map<const TDefinition*, std::unique_ptr<THeldText>> ClassTexts;
  // Imported procedures named in emitted text.
  std::unordered_set<const TDefinition*> ReferencedImports;
  std::vector<TDeferred> Deferred;
  std::int64_t DeferOrder = 0;
  // Thrown by Error while streaming, once the diagnostic is kept; caught in EmitInto.
  struct TGenerationStopped {};
  void Defer(const TSyntaxTree* node, std::int32_t message, bool fatal);
  void StreamImportsRead();
  void StreamDeclarationRead(const std::vector<TDefinition*>& bodies);
  void StreamProcedureReplaced(const TDefinition* heading);
  void WalkProcedures(bool imported);
  bool OnlyImportedAhead();
  void CompletePending(TDefinition* procedure);
  void WalkClasses();
  void EmitClassText(TDefinition* classDefinition);
  TTextSink* TailSink();
  void Splice(THeldText* text, TTextSink* into);
  void SaveCounts();
  void LoadCounts();
  void EmitListEntry(TDefinition* procedure);

  // Procedures (procedures.cpp).
  void EmitExternalDeclaration(const TDefinition* procedure);
  void EmitProcedureDefinition(TDefinition* procedure);
  // Emits the ARG and LOCAL lines of the frame; returns how many it wrote.
  std::int32_t EmitFrame(const TDefinition* procedure);
  void EmitDeclarationLine(std::string_view directive, const TDefinition* variable);
  void EmitResultAndReturn(const TDefinition* procedure, std::int32_t frameLines);
  // Scratch list for walking an argument chain backwards without recursion.
  std::vector<const TDefinition*> ReversedArguments;
  // The symbols of the current procedure's arguments and locals, made once for the ARG and
  // LOCAL lines and taken from here wherever the body names them (see EmitWithVariable).
  // Only the first FrameSymbolLimit symbols of up to 16 characters are kept, so that a
  // search stays short and a symbol is copied with one move; others are made at every use.
  struct TFrameSymbol {
    const TDefinition* Variable;
    char Text[16];
    std::size_t Length;
  };
  static constexpr std::size_t FrameSymbolLimit = 32;
  std::vector<TFrameSymbol> FrameSymbols;
  // Where a variable's frame symbol is found without the search: by the variable's address,
  // one more than the number of the first frame symbol of a variable with that slot (0:
  // none). A slot shared with another variable falls back to the search.
  static constexpr std::size_t FrameSlotBits = 6;
  std::uint8_t FrameSlots[std::size_t{1} << FrameSlotBits] = {};
  static std::size_t FrameSlot(const TDefinition* variable) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(variable) * 0x9E3779B97F4A7C15u) >>
                                    (64 - FrameSlotBits));
  }
  void AddFrameSymbol(const TDefinition* variable);
  // The symbol twice, as in the PUBLIC and PROC lines of a procedure, made once.
  void EmitWithProcedureTwice(std::string_view before, const TDefinition* procedure,
                              std::string_view between, std::string_view after);
  // EmitWithVariable for a variable whose symbol is not in the frame.
  void EmitWithSymbolOf(std::string_view before, const TDefinition* variable,
                        std::string_view after);
  // Empties the frame symbols when the procedure is done, also when a fatal error ends it,
  // so that no later definition at the same address is given an old text.
  class TFrameScope {
   public:
    explicit TFrameScope(TCodeGenerator* generator) : Generator(generator) {}
    ~TFrameScope() {
      Generator->FrameSymbols.clear();
      std::memset(Generator->FrameSlots, 0, sizeof Generator->FrameSlots);
    }
    TFrameScope(const TFrameScope&) = delete;
    TFrameScope& operator=(const TFrameScope&) = delete;

   private:
    TCodeGenerator* Generator;
  };

  // Static data (data.cpp).
  // The DB lines of a text, emitted.
  void EmitStringLines(const TString* text);
  void EmitArrayElement(TSyntaxTree* element, std::int32_t elementType);

  // ---- Helpers of the expression, operator and statement code -------------------------
  // Values, calls and objects (expressions.cpp).
  void EmitStringConstant(const TSyntaxTree* node);
  void EmitReservedWordValue(TSyntaxTree* node);
  void EmitNew(TSyntaxTree* node);
  void EmitIdentifierValue(TSyntaxTree* node);
  void EmitMethodValue(TSyntaxTree* node);
  // ExternIfSmart, the CALL of the procedure's symbol and the caller's clean-up.
  void EmitDirectCall(const TDefinition* procedure);
  void EmitVmtSymbolLoad(std::string_view registerName, TTokenValue className);
  void EmitMemberSelection(TSyntaxTree* node);
  void EmitIndexing(TSyntaxTree* node);
  void EmitArgument(TSyntaxTree* argument);
  // Operators (operators.cpp).
  void EmitOneOperand(TSyntaxTree* node);
  void EmitIncrement(TSyntaxTree* node);
  void EmitAssignment(TSyntaxTree* node);
  void EmitBinary(TSyntaxTree* node);
  void EmitConditional(TSyntaxTree* node);
  // Statements (statements.cpp).
  void EmitStatement(TSyntaxTree* node);
  [[gnu::noinline]] void EmitMarkedStatements(TSyntaxTree* first);
  void EmitAsm(TSyntaxTree* node);
  void EmitLoopExit(TSyntaxTree* node, const TLabel* target, std::int32_t message);
  void EmitRet(TSyntaxTree* result);
  void EmitCaseLabel(TSyntaxTree* label, const TLabel& target);
  // The line "LBLn:" of a code label, and the line of a jump to one.
  void EmitLabel(const TLabel& label) { EmitWithLabel("", label, ":\r\n"); }
  void EmitJump(std::string_view instruction, const TLabel& label) {
    EmitWithLabel(instruction, label, "\r\n");
  }

  // The "new" value whose byte count the enclosing call node has just pushed; a "new" of
  // another type than an object reached any other way has no size (internal error).
  const TSyntaxTree* SizedNew = nullptr;
  // Work list of the walks over argument and case-label lists, which use loops rather than
  // recursion per list element. A walk uses only the entries above the size it found and
  // leaves that size behind, so walks nest (an argument holding a call).
  std::vector<TSyntaxTree*> WorkList;
};
