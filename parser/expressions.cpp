// TExpressionParser expressions: the four binary levels, prefix operators, primaries with
// their selectors and one postfix operator, "null", "this", "new", "super", parenthesised
// and conditional expressions, argument lists and array initialisation lists. Each
// operation leaves its tree in Tree; ParseExpression types the whole tree at the end.
//
// Tree shapes (Left / Right / Middle):
//   binary, assignment   the operator symbol   left operand / right operand / -
//   prefix operator      the operator symbol   - / operand / -
//   postfix ++ --        the operator symbol   operand / - / -
//   x.m                  "."                   x / m (name or call node) / -
//   x[i, j]              "["                   x / i, or a "," chain of the indexes / -
//   f(a, b)              "("                   callee (null for a list) / a, or a "," chain / -
//   if p x elsif q y else z   "if"             x / "elsif" node of the same shape, or z / p
// Recursion into nested constructs goes through EnterNesting, which bounds its depth; the
// binary levels and the "," chains are loops.
#include "parser/expression_parser.h"

// expression: assignment, typed as a whole.
std::int32_t TExpressionParser::ParseExpression() {
  std::int32_t initialValue = AssignTaken;
  if (!ParseTypedExpression()) return 0;
  if (!initialValue) CheckBareNew(Tree);
  return 1;
}

std::int32_t TExpressionParser::ParseTypedExpression() {
  if (!ParseAssignment()) return 0;
  TSyntaxTree* tree = Tree;
  TypeTree(tree, 1);
  Tree = tree;
  return 1;
}

// Only the right side of an "=" gives a "new" without arguments its type; anywhere else
// the code generator would have neither a class nor a size to allocate.
void TExpressionParser::CheckBareNew(const TSyntaxTree* node) {
  if (node && node->Category == ctValue && node->IsWord(rwNew) && node->Type != tyObject) {
    ErrorAtNode(node, msgInvalidNew);
  }
}

// initial value of an array: argument-list | expression
// The list has no callee: it is an array initialisation list, typed by the "=" that the
// declaration builds around it.
std::int32_t TExpressionParser::ParseListOrExpression() {
  Tree = nullptr;
  if (ParseArguments()) return 1;
  return ParseExpression();
}

// assignment: relational [assignment-operator assignment]   (right associative)
std::int32_t TExpressionParser::ParseAssignment() {
  if (!ParseBinary(4)) return 0;
  if (BinaryLevel() != 5) return 1;
  TSyntaxTree* left = Tree;
  TSyntaxTree* op = TakeOperator();
  op->Left = left;
  EnterNesting();
  if (!ParseAssignment()) Error(msgExpressionError);
  LeaveNesting();
  op->Right = Tree;
  Tree = op;
  return 1;
}

// relational: additive {relational-operator additive}
// additive: multiplicative {additive-operator multiplicative}
// multiplicative: unary {multiplicative-operator unary}
// The level number is the operator group; every level is left associative. The operator
// after each operand is classified once by its level (BinaryLevelOf) instead of being
// offered to each level in turn; the trees are those of one loop per level.
std::int32_t TExpressionParser::ParseBinary(std::int32_t level) {
  if (!ParseUnary()) return 0;
  ParseOperatorsUpTo(level);
  return 1;
}

// With the left operand in Tree: the operators of levels 2 to `level` that follow, each
// with its right operand made of a unary and the operators that bind tighter than it.
// Recurses at most once per level. Returns the binary level of the lookahead token it
// stops at, so that each operator is classified once.
std::int32_t TExpressionParser::ParseOperatorsUpTo(std::int32_t level) {
  TSyntaxTree* tree = Tree;
  std::int32_t next = BinaryLevel();
  while (next >= 2 && next <= level) {
    const std::int32_t found = next;
    TSyntaxTree* op = TakeOperator();
    op->Left = tree;
    if (!ParseUnary()) Error(msgExpressionError);
    next = ParseOperatorsUpTo(found - 1);
    op->Right = Tree;
    tree = op;
  }
  Tree = tree;
  return next;
}

// unary: "null" | "(" expression ")" | conditional | literal | prefix-operator unary
//      | primary
// The lookahead token decides the alternative; a token that starts none of the first five
// is left to primary.
std::int32_t TExpressionParser::ParseUnary() {
  PeekToken();
  if (Token == nullptr) return ParsePrimary();
  switch (Token->Kind) {
    case tkReservedWord:
      if (Token->Value == rwNull) return ParseNullValue();
      if (Token->Value == rwIf) return ParseConditional();
      break;
    case tkSymbol:
      if (Token->Value == syLeftParen) return ParseParenthesised();
      if (IsOperatorOf(0, Token)) return ParsePrefixOperation();
      break;
    case tkInteger:
    case tkCharacter:
    case tkString:
      return ParseLiteral();
    default:
      break;
  }
  return ParsePrimary();
}

// "null"
std::int32_t TExpressionParser::ParseNullValue() {
  if (!AcceptWord(rwNull)) return 0;
  Tree = new TSyntaxTree(ctValue, Token);
  return 1;
}

// "(" expression ")"
std::int32_t TExpressionParser::ParseParenthesised() {
  if (!AcceptSymbol(syLeftParen)) return 0;
  EnterNesting();
  if (!ParseTypedExpression()) Error(msgExpressionError);
  TSyntaxTree* inner = Tree;
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  LeaveNesting();
  Tree = inner;
  return 1;
}

// prefix-operator unary
std::int32_t TExpressionParser::ParsePrefixOperation() {
  if (!ParseOperator(0)) return 0;
  TSyntaxTree* op = Tree;
  EnterNesting();
  if (!ParseUnary()) Error(msgExpressionError);
  LeaveNesting();
  op->Right = Tree;
  Tree = op;
  return 1;
}

// conditional: "if" expression expression {"elsif" expression expression}
//              "else" expression
// Every "elsif" deepens the tree by one level and is counted as nesting.
std::int32_t TExpressionParser::ParseConditional() {
  if (!AcceptWord(rwIf)) return 0;
  auto* root = new TSyntaxTree(ctOperation, Token);
  EnterNesting();
  std::int32_t levels = 1;
  TSyntaxTree* node = root;
  ParseConditionalPart(&node->Middle, 1);
  ParseConditionalPart(&node->Left, 0);
  while (AcceptWord(rwElsif)) {
    auto* next = new TSyntaxTree(ctOperation, Token);
    node->Right = next;
    node = next;
    EnterNesting();
    ++levels;
    ParseConditionalPart(&node->Middle, 1);
    ParseConditionalPart(&node->Left, 0);
  }
  if (!AcceptWord(rwElse)) Error(msgElseExpected);
  ParseConditionalPart(&node->Right, 0);
  NestingDepth -= levels;
  Tree = root;
  return 1;
}

// A condition is a complete expression; the two values are typed with the "if" node,
// which may give a "new" on its right the type of the value on its left.
void TExpressionParser::ParseConditionalPart(TSyntaxTree** slot, std::int32_t checked) {
  if (!(checked ? ParseExpression() : ParseTypedExpression())) Error(msgExpressionError);
  *slot = Tree;
}

// argument-list: "(" [expression {"," expression}] ")"
// Applied to the callee in Tree (null for an array initialisation list).
std::int32_t TExpressionParser::ParseArguments() {
  TSyntaxTree* callee = Tree;
  if (!AcceptSymbol(syLeftParen)) return 0;
  auto* call = new TSyntaxTree(ctOperation, Token);
  call->Left = callee;
  EnterNesting();
  if (ParseExpression()) {
    TSyntaxTree** slot = &call->Right;
    TSyntaxTree* argument = Tree;
    while (AcceptSymbol(syComma)) {
      auto* link = new TSyntaxTree(ctOperation, Token);
      link->Left = argument;
      *slot = link;
      slot = &link->Right;
      Tree = call;
      if (!ParseExpression()) Error(msgExpressionError);
      argument = Tree;
    }
    *slot = argument;
  }
  Tree = call;
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  LeaveNesting();
  Tree = call;
  return 1;
}

// new-or-super: "new" [argument-list] | "super" ["." ... | argument-list]
std::int32_t TExpressionParser::ParseNewOrSuper() {
  if (AcceptWord(rwNew)) {
    Tree = new TSyntaxTree(ctValue, Token);
    ParseArguments();
    return 1;
  }
  return ParseSuper();
}

// "super" before a "." selects from the parent class; otherwise it calls the parent's
// method of the name of the method being compiled, as super.method(arguments).
std::int32_t TExpressionParser::ParseSuper() {
  if (!AcceptWord(rwSuper)) return 0;
  auto* node = new TSyntaxTree(ctValue, Token);
  Tree = node;
  if (CurrentClass == nullptr || CurrentClass->Parent == nullptr) ErrorAtNode(node, msgInvalidSuper);
  TDefinition* parent = CurrentClass->Parent;
  node->Type = tyObject;
  node->TypeName = parent->Value;
  Qualifier = parent;
  PeekToken();
  if (Token == nullptr || (Token->Kind == tkSymbol && Token->Value == syDot)) return 1;
  if (CurrentProcedure == nullptr) ErrorAtNode(node, msgInvalidSuper);
  node->Kind = CurrentProcedure->Kind;
  node->Value = CurrentProcedure->Value;
  node->SymType = stMethod;
  ParseArguments();
  TSyntaxTree* call = Tree;
  TDefinition* found = FindOverload(call, parent->Subdef2, 1, stMethod);
  if (found == nullptr) ErrorAtNode(call, msgSuperNotFound);
  Qualifier = found;
  auto* dot = new TSyntaxTree(ctOperation, tkSymbol, syDot, call->Line, call->Position);
  auto* self = new TSyntaxTree(ctValue, tkReservedWord, rwSuper, call->Line, call->Position);
  self->Type = tyObject;
  self->TypeName = CurrentClass->Value;
  dot->Left = self;
  dot->Right = call;
  Tree = dot;
  return 1;
}

// selector: "." name | "[" expression {"," expression} "]"
std::int32_t TExpressionParser::ParseSelector() {
  TSyntaxTree* tree = Tree;
  if (AcceptSymbol(syDot)) {
    auto* op = new TSyntaxTree(ctOperation, Token);
    op->Left = tree;
    Tree = op;
    if (!ParseName()) Error(msgMemberReferenceExpected);
    op->Right = Tree;
    Tree = op;
    return 1;
  }
  if (AcceptSymbol(syLeftBracket)) {
    auto* op = new TSyntaxTree(ctOperation, Token);
    op->Left = tree;
    Tree = op;
    EnterNesting();
    ParseIndexList(op);
    if (!AcceptSymbol(syRightBracket)) Error(msgRightBracketExpected);
    LeaveNesting();
    Tree = op;
    return 1;
  }
  return 0;
}

// The indexes of a "[" node: one stands alone in Right, several form a "," chain.
void TExpressionParser::ParseIndexList(TSyntaxTree* bracket) {
  if (!ParseExpression()) Error(msgExpressionError);
  TSyntaxTree** slot = &bracket->Right;
  TSyntaxTree* index = Tree;
  while (AcceptSymbol(syComma)) {
    auto* link = new TSyntaxTree(ctOperation, Token);
    link->Left = index;
    *slot = link;
    slot = &link->Right;
    Tree = bracket;
    if (!ParseExpression()) Error(msgExpressionError);
    index = Tree;
  }
  *slot = index;
}

// primary: ("this" | new-or-super | name) {selector} [postfix-operator]
// Starts and ends with the Qualifier of its surroundings. Only a reserved word can start
// new-or-super, so any other token goes straight to name.
std::int32_t TExpressionParser::ParsePrimary() {
  TDefinition* saved = Qualifier;
  Qualifier = nullptr;
  if (AcceptWord(rwThis)) {
    auto* node = new TSyntaxTree(ctValue, Token);
    Tree = node;
    if (CurrentClass == nullptr) ErrorAtNode(node, msgInvalidThis);
    node->Type = tyObject;
    node->TypeName = CurrentClass->Value;
    Qualifier = CurrentClass;
  } else if (!(Token && Token->Kind == tkReservedWord && ParseNewOrSuper()) && !ParseName()) {
    Qualifier = saved;
    return 0;
  }
  while (ParseSelector()) {
  }
  TSyntaxTree* tree = Tree;
  PeekToken();
  if (IsOperatorOf(1, Token)) TakeOperator()->Left = tree;
  Qualifier = saved;
  return 1;
}
