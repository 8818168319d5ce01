// TCodeGenerator: turns the definitions and syntax trees of one compiled unit into the text
// of one TASM module. Owns only its output (the body buffer or the file being written, and
// two strings); borrows the compiler's lists, name tables and diagnostics. The body is
// emitted into memory and written behind a header composed last; without smart linking,
// where the header is known at the start, it can instead stream into the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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
  // Borrowed.
  TString* NextTarget = nullptr;
  TString* LastTarget = nullptr;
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
  // Called before Generate: without smart linking, the module is written into the
  // temporary file of `name` while it is generated (header first), so that a large module
  // is never held in memory; WriteToFile with the same name completes it. When that file
  // cannot be made, the body stays in memory and WriteToFile reports the failure as usual.
  void BeginOutput(const TString* name);
  // Emit and the other writers gather text in a buffer of their own and hand it to Body in
  // large pieces; FlushBody completes Body (Generate and WriteToFile call it at their end).
  void Emit(std::string_view text) {
    BodyWritten = 1;
    EmitText(text);
  }
  void NewLine() { Emit("\r\n"); }
  void FlushBody();
  // Writes a string's text without a line end; does not touch BodyWritten.
  void EmitString(const TString* text);
  void EmitText(std::string_view text) {
    auto n = static_cast<std::int32_t>(text.size());
    if (n > PendingSize - PendingLength) {
      EmitLargeText(text);
      return;
    }
    std::memcpy(Pending.get() + PendingLength, text.data(), text.size());
    PendingLength += n;
  }
  void EmitNumber(std::int32_t value);
  TString* NewLabel();
  TString* NewDataLabel();
  void SmartLinkBegin();
  void SmartLinkEnd();
  void ExternIfSmart(const TDefinition* procedure);
  void ExternNameIfSmart(const TString* symbol);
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
  void EmitCaseLabels(TSyntaxTree* labels, const TString* target);
  void EmitDel(TSyntaxTree* node);

  // Classes (classes.cpp).
  void EmitClasses(TDefinition* first);
  void EmitFields(TDefinition* first);
  void EmitVirtualTable(TDefinition* classDefinition);

  // Static data (data.cpp).
  TString* EmitStringData(const TString* text);
  void EmitConstantArray(TSyntaxTree* node);

 private:
  // Module layout (module.cpp).
  static constexpr std::int32_t PendingSize = 1 << 20;
  // Owned: text emitted but not yet handed to Body.
  std::unique_ptr<char[]> Pending;
  std::int32_t PendingLength = 0;
  // 1 when Body refused text (it holds at most 2 GB); WriteToFile then fails as a whole.
  std::int32_t BodyOverflow = 0;
  void AppendToBody(const char* text, std::int32_t length);
  // Owned: the temporary file the module streams into after BeginOutput, else null.
  std::unique_ptr<TFileStream> Output;
  TString OutputTemporary;
  // Bytes written into Output; a module stops fitting at 2 GB, as the body in memory does.
  std::int64_t OutputBytes = 0;
  std::int32_t OutputFailed = 0;
  void PutOutput(std::string_view text);
  void FinishOutput();
  // Closes and removes the temporary file (before a fatal diagnostic, or after a failure).
  void DiscardOutput();
  [[noreturn]] void ReportWriteFailure();
  void EmitLargeText(std::string_view text);
  void EmitUnitsSection(const TString* versionLine);
  void ComposeHeader(TString* header) const;

  // Procedures (procedures.cpp).
  void EmitExternalDeclaration(const TDefinition* procedure);
  void EmitProcedureDefinition(TDefinition* procedure);
  // Emits the ARG and LOCAL lines of the frame; returns how many it wrote.
  std::int32_t EmitFrame(const TDefinition* procedure);
  void EmitDeclarationLine(std::string_view directive, const TDefinition* variable);
  void EmitResultAndReturn(const TDefinition* procedure, std::int32_t frameLines);
  // Scratch list for walking an argument chain backwards without recursion.
  std::vector<const TDefinition*> ReversedArguments;

  // Static data (data.cpp).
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
  void EmitAsm(TSyntaxTree* node);
  void EmitLoopExit(TSyntaxTree* node, const TString* target, std::int32_t message);
  void EmitRet(TSyntaxTree* result);
  void EmitCaseLabel(TSyntaxTree* label, const TString* target);
  void EmitLabel(const TString* label);
  void EmitJump(std::string_view instruction, const TString* label);

  // The "new" value whose byte count the enclosing call node has just pushed; a "new" of
  // another type than an object reached any other way has no size (internal error).
  const TSyntaxTree* SizedNew = nullptr;
  // Work list of the walks over argument and case-label lists, which use loops rather than
  // recursion per list element. A walk uses only the entries above the size it found and
  // leaves that size behind, so walks nest (an argument holding a call).
  std::vector<TSyntaxTree*> WorkList;
};
