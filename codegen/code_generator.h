// TCodeGenerator: turns the definitions and syntax trees of one compiled unit into the text
// of one TASM module. Owns only its output (the body buffer and two strings); borrows the
// compiler's lists, name tables and diagnostics. The body is emitted into memory first and
// written behind a header composed last.
#pragma once

#include <cstdint>
#include <string_view>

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
  void Emit(std::string_view text);
  void NewLine() { Emit("\r\n"); }
  // Writes a string's text without a line end; does not touch BodyWritten.
  void EmitString(const TString* text);
  void EmitText(std::string_view text);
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
};
