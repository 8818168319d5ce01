// TExpressionParser: the root of the parser chain TExpressionParser <- TStatements <-
// TCompiler. Owns the tokenizer and the four list heads of the unit (constants, procedures,
// classes, imported units); keeps the one-token lookahead, the accept operations, the error
// and warning wrappers, name resolution and expression parsing.
#pragma once

#include <cstdint>

#include "lexer/token_stream.h"
#include "parser/list_index.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"
#include "support/tstring.h"

class TExpressionParser : public TObject {
 public:
  explicit TExpressionParser(const TString* sourceName);
  ~TExpressionParser() override;
  const char* ClassName() const override { return "TExpressionParser"; }

  std::int32_t LineCount = 0;
  // Owned.
  TString* SourceFile = nullptr;
  // Owned.
  TString* SourceDirectory = nullptr;
  // Owned.
  TString* IntermediatePath = nullptr;
  // Owned.
  TTokenStream* Tokens = nullptr;
  // Borrowed from the tokenizer: the lookahead token, or null at end of file.
  TToken* Token = nullptr;
  std::int32_t TokenTaken = 1;
  // Borrowed: the tree of the last successful parse; the caller takes it over.
  TSyntaxTree* Tree = nullptr;
  // Borrowed: the definitions made by the last ParseLocalDeclaration.
  TDefinition* Declared = nullptr;
  // Owned list heads.
  TDefinition* Constants = nullptr;
  TDefinition* Procedures = nullptr;
  TDefinition* Classes = nullptr;
  TDefinition* CurrentProcedure = nullptr;
  TDefinition* CurrentClass = nullptr;
  std::int32_t Visibility = 0;
  TDefinition* Qualifier = nullptr;
  TDefinition* Units = nullptr;
  std::int32_t NoStartupCode = 0;
  std::int32_t NoSystemUnit = 0;
  std::int32_t DisplayTables = 0;

  // Depth of nested constructs being parsed (parentheses, conditional expressions, blocks,
  // statements inside statements); see EnterNesting.
  std::int32_t NestingDepth = 0;
  // Name indexes over Constants, Procedures and Classes (owned).
  TListIndex* ConstantIndex = nullptr;
  TListIndex* ProcedureIndex = nullptr;
  TListIndex* ClassIndex = nullptr;

  virtual std::int32_t ParseTypeName();
  virtual TDefinition* FindOverload(TSyntaxTree* node, TDefinition* candidates,
                                    std::int32_t accessLevel, std::int32_t symType);

  // The index of a unit list when `first` is one of the three list heads, else null.
  TListIndex* IndexOf(const TDefinition* first) const;

  // Counts one more level of nesting at the lookahead token; beyond the limit the parse
  // ends with "nesting too deep". LeaveNesting undoes one EnterNesting.
  void EnterNesting();
  void LeaveNesting() { --NestingDepth; }

  // Token operations: the one-token lookahead and the accept operations (1 or 0).
  void PeekToken();
  std::int32_t TakeToken();
  std::int32_t UnreadToken();
  std::int32_t AcceptWord(std::int32_t index);
  std::int32_t AcceptSymbol(std::int32_t index);
  std::int32_t AcceptAnySymbol();
  TTokenValue AcceptIdentifier();
  std::int32_t ParseIdentifier();
  std::int32_t ParseLiteral();
  std::int32_t ParseOperator(std::int32_t group);
  std::int32_t AtEndOfFile();
  std::int32_t SourceOpened();

  // Names and expressions.
  std::int32_t ParseName();
  std::int32_t IsDerivedClass(TTokenValue a, TTokenValue b);
  std::int32_t CountArguments(const TSyntaxTree* node);
  std::int32_t ParseExpression();
  std::int32_t ParseListOrExpression();
  std::int32_t ParseAssignment();
  std::int32_t ParseBinary(std::int32_t level);
  std::int32_t ParseUnary();
  std::int32_t ParseConditional();
  std::int32_t ParseArguments();
  std::int32_t ParseNewOrSuper();
  std::int32_t ParseSelector();
  std::int32_t ParsePrimary();

  // Typing and folding.
  void TypeTree(TSyntaxTree* node, std::int32_t topLevel);
  std::int32_t FoldConstant(TSyntaxTree* node);
  std::int32_t TypeInitList(TSyntaxTree* node);

  // Diagnostics: the listing first under "-d", then the tokenizer's line.
  [[noreturn]] void Error(std::int32_t message);
  [[noreturn]] void ErrorAt(std::int32_t line, std::int32_t position, std::int32_t message);
  [[noreturn]] void ErrorAtNode(const TToken* node, std::int32_t message);
  [[noreturn]] void InternalError();
  void Warn(std::int32_t message);
  void WarnAt(std::int32_t line, std::int32_t position, std::int32_t message);
  void WarnAtNode(const TToken* node, std::int32_t message);
  void PrintTables();
};
