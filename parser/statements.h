// TStatements: the statement parser between the expression parser and the unit compiler.
// Builds the statement trees of procedure bodies (chained through Right), decides with two
// tokens of look-ahead between a local declaration and an expression, and merges local
// declarations into the locals of CurrentProcedure.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "parser/expression_parser.h"

class TStatements : public TExpressionParser {
 public:
  using TExpressionParser::TExpressionParser;
  const char* ClassName() const override { return "TStatements"; }

  virtual std::int32_t ParseLocalDeclaration();

  std::int32_t ParseStatement();
  std::int32_t ParseAsm();
  std::int32_t ParseCase();
  std::int32_t ParseBlock();
  std::int32_t ParseDel();
  std::int32_t ParseDoWhile();
  std::int32_t ParseNull();
  std::int32_t ParseLoopExit();
  std::int32_t ParseFor();
  std::int32_t ParseIf();
  std::int32_t ParseRet();
  std::int32_t ParseWhile();
  std::int32_t ParseCaseLabels();
  TSyntaxTree* MakeExpressionStatement(TSyntaxTree* expression);

  // After a successful ParseStatement: the last statement of the chain in Tree (null when
  // Tree is null), so that statement lists are joined without walking them again.
  TSyntaxTree* LastStatement = nullptr;

  // The first local or argument of CurrentProcedure with the name (the answer of a walk of
  // its Subdef2 or Subdef1 list), found through a name map kept while the body is parsed.
  TDefinition* FindLocal(TTokenValue name);
  TDefinition* FindArgument(TTokenValue name);
  TDefinition* LookUpLocal(TTokenValue name) override;
  TDefinition* LookUpArgument(TTokenValue name) override;
  // Links the chain behind the last local of CurrentProcedure (or makes it the locals).
  void AppendLocals(TDefinition* chain);
  // Drops the name maps; called whenever CurrentProcedure changes.
  void ForgetLocals();

 private:
  std::int32_t ParseStatementForm();
  std::int32_t ParseDeclarationOrExpression();
  std::int32_t ExpressionFirst();
  std::int32_t ParseExpressionStatement();
  std::int32_t ParseDeclarationStatement();
  void CheckDeclaredNames(TDefinition* declared);
  TSyntaxTree* MakeInitialisation(TDefinition* variable);
  std::int32_t ParseCaseLabel();
  void ParseConditionAndStatement(TSyntaxTree* branch);
  void ResolveLoopVariable(TSyntaxTree* variable);
  std::int32_t Single();

  // The tail of the locals of one procedure and, for long lists, name maps over its locals
  // and arguments; valid while Owner is CurrentProcedure and its lists start where they
  // started when the record was made. A list short enough for TFirstNames::FindShort is
  // walked instead, which answers the same without filling the maps.
  struct TLocalNames {
    TDefinition* Owner = nullptr;
    TDefinition* FirstLocal = nullptr;
    TDefinition* LastLocal = nullptr;
    TDefinition* FirstArgument = nullptr;
    // Locals and Arguments hold the lists of Owner.
    bool Mapped = false;
    std::unordered_map<TTokenValue, TDefinition*> Locals;
    std::unordered_map<TTokenValue, TDefinition*> Arguments;
  };
  TLocalNames LocalNames;
  // Makes LocalNames describe CurrentProcedure (without the maps).
  void PrepareLocalNames();
  // PrepareLocalNames, then the maps filled.
  void MapLocalNames();
};
