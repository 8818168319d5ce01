// TStatements: the statement parser between the expression parser and the unit compiler.
#pragma once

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
};
