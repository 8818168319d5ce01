// TStatements, the statement forms that start with their own word: asm, case, del, do,
// null, last and next, for, if, ret and while. Each accepts its first word or returns 0
// having consumed nothing; anything malformed after that word is fatal. Nested statements
// go through ParseStatement, which counts the nesting.
#include "parser/statements.h"

// asm-statement: "asm" raw-text
// Left: a Value node holding the raw text as a string constant.
std::int32_t TStatements::ParseAsm() {
  if (!AcceptWord(rwAsm)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  Tree = statement;
  const TToken* text = Tokens->ReadAsmText();
  if (text == nullptr) Error(msgAsmError);
  statement->Left = new TSyntaxTree(ctValue, text);
  return 1;
}

// case-statement: "case" expression "(" {labels statement} ["other" statement] ")"
// Middle: the selector; Left: the arm chain through Right, ended by one Substatement made
// from the token after the last labelled arm, holding the "other" statement or nothing.
std::int32_t TStatements::ParseCase() {
  if (!AcceptWord(rwCase)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (!ParseExpression()) Error(msgExpressionError);
  statement->Middle = Tree;
  if (!AcceptSymbol(syLeftParen)) Error(msgLeftParenExpected);
  TSyntaxTree** slot = &statement->Left;
  TSyntaxTree* arm = nullptr;
  for (;;) {
    PeekToken();
    if (Token == nullptr) Error(msgRightParenExpected);
    arm = new TSyntaxTree(ctSubstatement, Token);
    *slot = arm;
    slot = &arm->Right;
    if (!ParseCaseLabels()) break;
    arm->Middle = Tree;
    if (!ParseStatement()) Error(msgStatementExpected);
    arm->Left = Tree;
  }
  if (AcceptWord(rwOther)) {
    if (!ParseStatement()) Error(msgStatementExpected);
    arm->Left = Tree;
  }
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  Tree = statement;
  return 1;
}

// labels: label {"," label}; label: expression [".." expression]
// Several labels nest to the left under "," nodes: ((a, b), c).
std::int32_t TStatements::ParseCaseLabels() {
  if (!ParseCaseLabel()) return 0;
  TSyntaxTree* list = Tree;
  while (AcceptSymbol(syComma)) {
    auto* comma = new TSyntaxTree(ctOperation, Token);
    comma->Left = list;
    list = comma;
    if (!ParseCaseLabel()) Error(msgExpressionError);
    comma->Right = Tree;
  }
  Tree = list;
  return 1;
}

std::int32_t TStatements::ParseCaseLabel() {
  if (!ParseExpression()) return 0;
  if (!AcceptSymbol(syRange)) return 1;
  auto* range = new TSyntaxTree(ctOperation, Token);
  range->Left = Tree;
  if (!ParseExpression()) Error(msgExpressionError);
  range->Right = Tree;
  Tree = range;
  return 1;
}

// del-statement: "del" expression
// Left: the expression; Definition: the destructor of its class, or null.
std::int32_t TStatements::ParseDel() {
  if (!AcceptWord(rwDel)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (!ParseExpression()) Error(msgExpressionError);
  statement->Left = Tree;
  Tree = statement;
  if (statement->Left->Type == tyObject) {
    TDefinition* classDefinition = FindClass(statement->Left->TypeName);
    if (classDefinition == nullptr) ErrorAtNode(statement, msgPointerTypeRequired);
    if (classDefinition->Subdef2) {
      statement->Definition = FindOverload(statement, classDefinition->Subdef2, 0, stMethod);
    }
  }
  return 1;
}

// do-statement: "do" statement "while" expression
std::int32_t TStatements::ParseDoWhile() {
  if (!AcceptWord(rwDo)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (!ParseStatement()) Error(msgStatementExpected);
  statement->Left = Tree;
  if (!AcceptWord(rwWhile)) Error(msgWhileExpected);
  if (!ParseExpression()) Error(msgExpressionError);
  statement->Middle = Tree;
  Tree = statement;
  return 1;
}

// null-statement: "null"
std::int32_t TStatements::ParseNull() {
  if (!AcceptWord(rwNull)) return 0;
  Tree = new TSyntaxTree(ctStatement, Token);
  return 1;
}

// loop-exit: "last" | "next"
std::int32_t TStatements::ParseLoopExit() {
  if (!AcceptWord(rwLast) && !AcceptWord(rwNext)) return 0;
  Tree = new TSyntaxTree(ctStatement, Token);
  return 1;
}

// for-statement: "for" name ["=" expression] ("to" | "downto") expression statement
//              | "for" "(" statement expression statement ")" statement
// Left: the body; Middle: a Substatement made from "to", "downto" or "(" holding the
// variable (Middle), start (Left) and limit (Right), or initialisation (Left), condition
// (Middle) and step (Right).
std::int32_t TStatements::ParseFor() {
  if (!AcceptWord(rwFor)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (AcceptSymbol(syLeftParen)) {
    auto* header = new TSyntaxTree(ctSubstatement, Token);
    statement->Middle = header;
    if (!ParseStatement()) Error(msgStatementExpected);
    header->Left = Tree;
    if (!ParseExpression()) Error(msgExpressionError);
    header->Middle = Tree;
    if (!ParseStatement()) Error(msgStatementExpected);
    header->Right = Tree;
    if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  } else {
    if (!ParseIdentifier()) Error(msgIdentifierExpected);
    TSyntaxTree* variable = Tree;
    ResolveLoopVariable(variable);
    if (variable->Type != tyInt) ErrorAtNode(variable, msgLoopVariableNotInt);
    TSyntaxTree* start = nullptr;
    if (AcceptSymbol(syAssign)) {
      if (!ParseExpression()) Error(msgExpressionError);
      start = Tree;
      // The "=" of a loop start is no declaration: a bare "new" gets no type from it.
      CheckBareNew(start);
    }
    if (!AcceptWord(rwTo) && !AcceptWord(rwDownto)) Error(msgToOrDowntoExpected);
    auto* range = new TSyntaxTree(ctSubstatement, Token);
    range->Middle = variable;
    range->Left = start;
    statement->Middle = range;
    if (!ParseExpression()) Error(msgExpressionError);
    range->Right = Tree;
  }
  if (!ParseStatement()) Error(msgStatementExpected);
  statement->Left = Tree;
  Tree = statement;
  return 1;
}

// The counted loop's variable is a local or an argument of CurrentProcedure; when it is
// neither, the loop declares it as a public int local.
void TStatements::ResolveLoopVariable(TSyntaxTree* variable) {
  if (CurrentProcedure == nullptr) InternalError();
  std::int32_t symType = stLocal;
  TDefinition* definition = FindLocal(variable->Value);
  if (definition == nullptr) {
    definition = FindArgument(variable->Value);
    symType = stArgument;
  }
  if (definition == nullptr) {
    definition = new TDefinition(ctVariable, 2, variable);
    definition->Type = tyInt;
    AppendLocals(definition);
    symType = stLocal;
  }
  variable->SymType = symType;
  variable->Definition = definition;
  variable->Type = definition->Type;
  variable->TypeName = definition->TypeName;
}

// if-statement: "if" expression statement {"elsif" expression statement} ["else" statement]
// Left: a Substatement "if" (Middle condition, Left statement, Right the next "elsif"
// Substatement, the else statement or null).
std::int32_t TStatements::ParseIf() {
  if (!AcceptWord(rwIf)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  auto* branch = new TSyntaxTree(ctSubstatement, Token);
  statement->Left = branch;
  ParseConditionAndStatement(branch);
  while (AcceptWord(rwElsif)) {
    auto* next = new TSyntaxTree(ctSubstatement, Token);
    branch->Right = next;
    branch = next;
    ParseConditionAndStatement(branch);
  }
  if (AcceptWord(rwElse)) {
    if (!ParseStatement()) Error(msgStatementExpected);
    branch->Right = Tree;
  }
  Tree = statement;
  return 1;
}

void TStatements::ParseConditionAndStatement(TSyntaxTree* branch) {
  if (!ParseExpression()) Error(msgExpressionError);
  branch->Middle = Tree;
  if (!ParseStatement()) Error(msgStatementExpected);
  branch->Left = Tree;
}

// ret-statement: "ret" [expression]
// The expression is read, and required, only when CurrentProcedure has a result type.
std::int32_t TStatements::ParseRet() {
  if (!AcceptWord(rwRet)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (CurrentProcedure == nullptr) InternalError();
  if (CurrentProcedure->Type != tyNone) {
    if (!ParseExpression()) Error(msgExpressionError);
    statement->Left = Tree;
  }
  Tree = statement;
  return 1;
}

// while-statement: "while" expression statement
std::int32_t TStatements::ParseWhile() {
  if (!AcceptWord(rwWhile)) return 0;
  auto* statement = new TSyntaxTree(ctStatement, Token);
  if (!ParseExpression()) Error(msgExpressionError);
  statement->Middle = Tree;
  if (!ParseStatement()) Error(msgStatementExpected);
  statement->Left = Tree;
  Tree = statement;
  return 1;
}
