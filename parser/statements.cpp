// TStatements, statement lists: ParseStatement and the choice between a local declaration
// and an expression, blocks, expression statements, and the merge of local declarations
// into the locals of CurrentProcedure. The single statement forms are in
// statements_forms.cpp. Statement lists are parsed with loops; only statements nested in
// statements recurse, and each such level is counted by EnterNesting.
#include "parser/statements.h"

namespace {

bool IsValueToken(std::int32_t kind) {
  return kind == tkSymbol || kind == tkInteger || kind == tkCharacter || kind == tkString ||
         kind == tkReservedWord;
}

}  // namespace

std::int32_t TStatements::ParseLocalDeclaration() { return 0; }

// statement: asm | case | block | del | do | null | last | next | for | if | ret | while
//            | local-declaration | expression
// Returns 1 with the statement (or chain) in Tree and its last statement in LastStatement;
// Tree is null for a declaration that initialises nothing. Returns 0 when none starts here.
std::int32_t TStatements::ParseStatement() {
  EnterNesting();
  std::int32_t found = ParseStatementForm();
  LeaveNesting();
  return found;
}

// The form is chosen by the lookahead token: only a reserved word or "(" can start one of
// the statement forms; anything else is a declaration or an expression. The switch takes
// the branch that the chain of tries below would take.
std::int32_t TStatements::ParseStatementForm() {
  PeekToken();
  if (Token && Token->Kind == tkReservedWord) {
    switch (Token->Value) {
      case rwAsm: return ParseAsm() ? Single() : 0;
      case rwCase: return ParseCase() ? Single() : 0;
      case rwDel: return ParseDel() ? Single() : 0;
      case rwDo: return ParseDoWhile() ? Single() : 0;
      case rwNull: return ParseNull() ? Single() : 0;
      case rwLast:
      case rwNext: return ParseLoopExit() ? Single() : 0;
      case rwFor: return ParseFor() ? Single() : 0;
      case rwIf: return ParseIf() ? Single() : 0;
      case rwRet: return ParseRet() ? Single() : 0;
      case rwWhile: return ParseWhile() ? Single() : 0;
      default: return ParseDeclarationOrExpression();
    }
  }
  if (Token == nullptr || Token->Kind != tkSymbol || Token->Value != syLeftParen) {
    return ParseDeclarationOrExpression();
  }
  if (ParseAsm() || ParseCase()) return Single();
  if (ParseBlock()) return 1;
  if (ParseDel() || ParseDoWhile() || ParseNull() || ParseLoopExit() || ParseFor() || ParseIf() ||
      ParseRet() || ParseWhile()) {
    return Single();
  }
  return ParseDeclarationOrExpression();
}

std::int32_t TStatements::Single() {
  LastStatement = Tree;
  return 1;
}

// No statement word starts here: a declaration or an expression. Two tokens of look-ahead
// choose which is tried first; the other is the fall-back.
std::int32_t TStatements::ParseDeclarationOrExpression() {
  Tree = nullptr;
  LastStatement = nullptr;
  PeekToken();
  if (Token == nullptr) return 0;
  if (ExpressionFirst()) {
    if (ParseExpressionStatement()) return 1;
    return ParseDeclarationStatement();
  }
  if (ParseDeclarationStatement()) return 1;
  return ParseExpressionStatement();
}

// Reads the token after the lookahead and hands both back in their order, so nothing is
// consumed. Expression first: an identifier alone, or followed by a symbol, literal or
// word, or by an identifier when it names no class; "create"; a word followed by a symbol.
std::int32_t TStatements::ExpressionFirst() {
  TToken first = *Token;
  TakeToken();
  PeekToken();
  TToken second;
  bool hasSecond = Token != nullptr;
  if (hasSecond) {
    second = *Token;
    Tokens->PushBack(&second);
  }
  Tokens->PushBack(&first);
  TokenTaken = 1;
  if (first.Kind == tkIdentifier) {
    if (!hasSecond || IsValueToken(second.Kind)) return 1;
    return second.Kind == tkIdentifier && FindClass(first.Value) == nullptr;
  }
  if (first.Kind == tkReservedWord) {
    if (first.Value == rwCreate) return 1;
    return hasSecond && second.Kind == tkSymbol;
  }
  return 0;
}

std::int32_t TStatements::ParseExpressionStatement() {
  if (!ParseExpression()) return 0;
  Tree = MakeExpressionStatement(Tree);
  LastStatement = Tree;
  return 1;
}

// A local declaration inside a body: its variables join the locals of CurrentProcedure
// (public, named unlike every argument and earlier local), and each initialised variable
// becomes an expression statement "variable = initialiser", chained in declaration order.
std::int32_t TStatements::ParseDeclarationStatement() {
  if (!ParseLocalDeclaration()) return 0;
  TDefinition* declared = Declared;
  if (declared == nullptr) InternalError();
  if (CurrentProcedure == nullptr) ErrorAtNode(declared, msgInternalError);
  for (TDefinition* d = declared; d; d = d->Next) d->Scope = 2;
  CheckDeclaredNames(declared);
  AppendLocals(declared);
  TSyntaxTree* first = nullptr;
  TSyntaxTree* last = nullptr;
  for (TDefinition* d = declared; d; d = d->Next) {
    if (d->Code == nullptr) continue;
    TSyntaxTree* statement = MakeInitialisation(d);
    if (last)
      last->Right = statement;
    else
      first = statement;
    last = statement;
  }
  Tree = first;
  LastStatement = last;
  return 1;
}

void TStatements::CheckDeclaredNames(TDefinition* declared) {
  for (TDefinition* d = declared; d; d = d->Next) {
    if (FindArgument(d->Value)) ErrorAtNode(d, msgUsedForArgument);
  }
  if (CurrentProcedure->Subdef2 == nullptr) return;
  for (TDefinition* d = declared; d; d = d->Next) {
    if (FindLocal(d->Value)) ErrorAtNode(d, msgAlreadyUsed);
  }
}

// "variable = initialiser" at the variable's position; the initialiser leaves the
// definition. Typing the "=" checks the assignment and types an initialisation list.
TSyntaxTree* TStatements::MakeInitialisation(TDefinition* variable) {
  auto* assignment =
      new TSyntaxTree(ctOperation, tkSymbol, syAssign, variable->Line, variable->Position);
  auto* name = new TSyntaxTree(ctValue, tkIdentifier, variable->Value, variable->Line,
                               variable->Position, stLocal, variable);
  assignment->Left = name;
  assignment->Right = variable->Code;
  variable->Code = nullptr;
  TypeTree(name, 1);
  TypeTree(assignment, 0);
  return MakeExpressionStatement(assignment);
}

// The Statement node "=" at the position of the expression's leftmost operand.
TSyntaxTree* TStatements::MakeExpressionStatement(TSyntaxTree* expression) {
  const TSyntaxTree* leftmost = expression;
  while (leftmost->Left) leftmost = leftmost->Left;
  auto* statement =
      new TSyntaxTree(ctStatement, tkSymbol, syAssign, leftmost->Line, leftmost->Position);
  statement->Left = expression;
  return statement;
}

// block: "(" statement {statement} ")"
// Tree := the first statement of the joined chain (null when only declarations without
// initialisers were inside), LastStatement := its last.
std::int32_t TStatements::ParseBlock() {
  if (!AcceptSymbol(syLeftParen)) return 0;
  if (!ParseStatement()) Error(msgStatementExpected);
  TSyntaxTree* first = nullptr;
  TSyntaxTree* last = nullptr;
  do {
    if (Tree == nullptr) continue;
    if (last)
      last->Right = Tree;
    else
      first = Tree;
    last = LastStatement ? LastStatement : Tree;
  } while (ParseStatement());
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  Tree = first;
  LastStatement = last;
  return 1;
}

void TStatements::ForgetLocals() {
  LocalNames.Owner = nullptr;
  LocalNames.FirstLocal = LocalNames.LastLocal = LocalNames.FirstArgument = nullptr;
  if (!LocalNames.Mapped) return;
  LocalNames.Mapped = false;
  LocalNames.Locals.clear();
  LocalNames.Arguments.clear();
}

// Starts a new record when the one kept describes another procedure or lists that have
// changed behind it; appends through AppendLocals keep it current.
void TStatements::PrepareLocalNames() {
  TDefinition* procedure = CurrentProcedure;
  TLocalNames& names = LocalNames;
  bool current = names.Owner == procedure && names.FirstLocal == procedure->Subdef2 &&
                 names.FirstArgument == procedure->Subdef1 &&
                 (names.LastLocal == nullptr || names.LastLocal->Next == nullptr);
  if (current) return;
  ForgetLocals();
  names.Owner = procedure;
  names.FirstLocal = procedure->Subdef2;
  names.FirstArgument = procedure->Subdef1;
  for (TDefinition* d = procedure->Subdef2; d; d = d->Next) names.LastLocal = d;
}

// The maps keep the first definition of each name, as a walk from the head finds it.
void TStatements::MapLocalNames() {
  PrepareLocalNames();
  TLocalNames& names = LocalNames;
  if (names.Mapped) return;
  names.Mapped = true;
  for (TDefinition* d = names.FirstLocal; d; d = d->Next) names.Locals.try_emplace(d->Value, d);
  for (TDefinition* d = names.FirstArgument; d; d = d->Next)
    names.Arguments.try_emplace(d->Value, d);
}

TDefinition* TStatements::FindLocal(TTokenValue name) {
  if (CurrentProcedure == nullptr || name == 0) return nullptr;
  TDefinition* found = nullptr;
  if (TFirstNames::FindShort(CurrentProcedure->Subdef2, name, INT32_MIN, &found)) return found;
  MapLocalNames();
  auto named = LocalNames.Locals.find(name);
  return named == LocalNames.Locals.end() ? nullptr : named->second;
}

TDefinition* TStatements::FindArgument(TTokenValue name) {
  if (CurrentProcedure == nullptr || name == 0) return nullptr;
  TDefinition* found = nullptr;
  if (TFirstNames::FindShort(CurrentProcedure->Subdef1, name, INT32_MIN, &found)) return found;
  MapLocalNames();
  auto named = LocalNames.Arguments.find(name);
  return named == LocalNames.Arguments.end() ? nullptr : named->second;
}

// Find over a list applies the scope test to the first definition of the name.
TDefinition* TStatements::LookUpLocal(TTokenValue name) {
  TDefinition* found = FindLocal(name);
  return found && found->Scope >= 0 ? found : nullptr;
}

TDefinition* TStatements::LookUpArgument(TTokenValue name) {
  TDefinition* found = FindArgument(name);
  return found && found->Scope >= 0 ? found : nullptr;
}

void TStatements::AppendLocals(TDefinition* chain) {
  if (CurrentProcedure == nullptr || chain == nullptr) return;
  PrepareLocalNames();
  TLocalNames& names = LocalNames;
  if (names.LastLocal)
    names.LastLocal->Next = chain;
  else
    CurrentProcedure->Subdef2 = names.FirstLocal = chain;
  for (TDefinition* d = chain; d; d = d->Next) {
    if (names.Mapped && d->Value) names.Locals.try_emplace(d->Value, d);
    names.LastLocal = d;
  }
}
