// TCompiler, declarations: type names, variables (locals, arguments and data members share
// them), constants, procedure headings with their modifiers, the Result variable, the
// registration of a procedure among its overloads and earlier headings (FindSameHeading,
// MergeHeading) and procedure bodies. Definitions made here are owned by the list they are
// linked into; a heading that merges into an earlier one is released here.
#include "compiler/compiler.h"

namespace {

std::int32_t TypeWordCode(TTokenValue word) {
  switch (word) {
    case rwInt:
      return tyInt;
    case rwChar:
      return tyChar;
    case rwStr:
      return tyStr;
    case rwFloat:
      return tyFloat;
    default:
      return tyNone;
  }
}

// Both without arguments, or argument chains of one length with equal types position by
// position (names too when withNames is set).
bool SameArguments(const TDefinition* a, const TDefinition* b, bool withNames) {
  for (; a && b; a = a->Next, b = b->Next) {
    if (a->Type != b->Type || a->TypeName != b->TypeName) return false;
    if (withNames && a->Value != b->Value) return false;
  }
  return a == nullptr && b == nullptr;
}

}  // namespace

// type-name: "int" | "char" | "str" | "float" | name
// Tree := a Value node with Type (and, for a class name, TypeName: the name itself, whether
// or not such a class exists). Every name in an expression starts here, so the name is
// taken as ParseIdentifier would take it, without a second look at the token.
std::int32_t TCompiler::ParseTypeName() {
  PeekToken();
  if (Token == nullptr) return 0;
  std::int32_t type;
  if (Token->Kind == tkReservedWord) {
    type = TypeWordCode(Token->Value);
    if (type == tyNone) return 0;
  } else if (Token->Kind == tkIdentifier) {
    type = tyObject;
  } else {
    return 0;
  }
  TakeToken();
  Tree = new TSyntaxTree(ctValue, Token);
  Tree->Type = type;
  if (type == tyObject) Tree->TypeName = Tree->Value;
  return 1;
}

// variable-group: type-name variable {"," variable}
// Declared := the chain of new variables, each with the group's type (keeping its array
// flag). A class type must be declared: "type name expected" for locals and arguments,
// "class member declaration expected" for data members.
std::int32_t TCompiler::ParseLocalDeclaration() {
  if (!ParseTypeName()) return 0;
  TSyntaxTree* typeNode = Tree;
  std::int32_t type = typeNode->Type;
  TTokenValue typeName = typeNode->TypeName;
  if (type == tyObject && FindClass(typeName) == nullptr) {
    ErrorAtNode(typeNode, CurrentProcedure ? msgTypeNameExpected : msgMemberExpected);
  }
  delete typeNode;
  Tree = nullptr;
  if (!ParseVariableList()) Error(msgIdentifierExpected);
  for (TDefinition* d = Declared; d; d = d->Next) {
    d->Type |= type;
    d->TypeName = typeName;
  }
  return 1;
}

// The name just parsed, as a token; its node is released before the definition that takes
// the name is made, so the node's memory is used again.
TToken TCompiler::TakeName() {
  TToken name;
  name.Assign(Tree);
  delete Tree;
  Tree = nullptr;
  return name;
}

// variable: name ["[" [expression] "]"] ["=" initial-value]
// Declared := the new variable (Scope the current Visibility), its initial value in Code.
std::int32_t TCompiler::ParseVariable() {
  if (!ParseIdentifier()) return 0;
  TToken name = TakeName();
  auto* variable = new TDefinition(ctVariable, Visibility, &name);
  Declared = variable;
  if (ParseArrayBounds()) variable->Type |= tyArray;
  if (AcceptSymbol(syAssign)) {
    if (variable->Type & tyArray) {
      // An initialisation list hangs from no callee: the bound's tree is gone already.
      Tree = nullptr;
      if (!ParseListOrExpression()) Error(msgLeftParenExpected);
    } else if (!ParseExpression()) {
      Error(msgExpressionError);
    }
    variable->Code = Tree;
    Tree = nullptr;
  }
  Declared = variable;
  return 1;
}

// array-bounds: "[" [expression] "]"
// The bound only marks an array: its tree is released and no size is recorded.
std::int32_t TCompiler::ParseArrayBounds() {
  if (!AcceptSymbol(syLeftBracket)) return 0;
  if (ParseExpression()) delete Tree;
  Tree = nullptr;
  if (!AcceptSymbol(syRightBracket)) Error(msgRightBracketExpected);
  return 1;
}

// variable-list: variable {"," variable}
std::int32_t TCompiler::ParseVariableList() {
  if (!ParseVariable()) return 0;
  TDefinition* first = Declared;
  TDefinition* last = first;
  while (AcceptSymbol(syComma)) {
    if (!ParseVariable()) Error(msgIdentifierExpected);
    last->Next = Declared;
    last = Declared;
  }
  Declared = first;
  return 1;
}

// constant: name "=" expression
// Declared := the new public constant, typed like its value tree, which it keeps in Code.
std::int32_t TCompiler::ParseConstant() {
  if (!ParseIdentifier()) return 0;
  TToken name = TakeName();
  auto* constant = new TDefinition(ctConstant, 2, &name);
  Declared = constant;
  if (!AcceptSymbol(syAssign)) Error(msgAssignExpected);
  if (!ParseExpression()) Error(msgExpressionError);
  constant->Code = Tree;
  constant->Type = Tree->Type;
  constant->TypeName = Tree->TypeName;
  Tree = nullptr;
  Declared = constant;
  return 1;
}

// constant-declaration: "const" constant {constant}
// Each constant is appended to Constants; a name Constants holds already (imported ones
// included) is "this identifier is already used".
std::int32_t TCompiler::ParseConstantDeclaration() {
  if (!AcceptWord(rwConst)) return 0;
  if (!ParseConstant()) Error(msgIdentifierExpected);
  do {
    TDefinition* constant = Declared;
    if (LookUp(Constants, constant->Value, 0)) ErrorAtNode(constant, msgAlreadyUsed);
    ConstantIndex->Append(constant);
  } while (ParseConstant());
  return 1;
}

// argument-list: "(" {variable-group} ")"
// CurrentProcedure's Subdef1 := the public arguments of all groups in order.
std::int32_t TCompiler::ParseArgumentList() {
  if (!AcceptSymbol(syLeftParen)) return 0;
  std::int32_t savedVisibility = Visibility;
  Visibility = 2;
  TDefinition* first = nullptr;
  TDefinition* last = nullptr;
  while (ParseLocalDeclaration()) {
    if (last)
      last->Next = Declared;
    else
      first = Declared;
    last = Declared->Last();
  }
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  Visibility = savedVisibility;
  CurrentProcedure->Subdef1 = first;
  return 1;
}

// heading: "proc" name [argument-list] | "create" [argument-list] | "destroy"
// CurrentProcedure := the new procedure (Scope the current Visibility, Flags cdecl).
std::int32_t TCompiler::ParseProcedureHeading() {
  TDefinition* procedure = nullptr;
  if (AcceptWord(rwProc)) {
    if (!ParseIdentifier()) Error(msgIdentifierExpected);
    TToken name = TakeName();
    procedure = new TDefinition(ctProcedure, Visibility, &name);
    procedure->Parent = CurrentClass;
  } else if (AcceptWord(rwCreate) || AcceptWord(rwDestroy)) {
    procedure = new TDefinition(ctProcedure, Visibility, Token);
  } else {
    return 0;
  }
  procedure->Flags = ccCdecl;
  CurrentProcedure = procedure;
  ForgetLocals();
  // A destructor has no arguments: a "(" after "destroy" belongs to what follows.
  if (procedure->Kind != tkReservedWord || procedure->Value != rwDestroy) ParseArgumentList();
  return 1;
}

// modifier: "stdcall" | "cdecl" | "pascal" | "register" | "virtual" | "inline"
//         | "extern" [expression] | "ret" type-name
// Applies one modifier to CurrentProcedure; returns 0 when none follows.
std::int32_t TCompiler::ParseProcedureModifier() {
  PeekToken();
  if (Token == nullptr || Token->Kind != tkReservedWord) return 0;
  TDefinition* procedure = CurrentProcedure;
  switch (Token->Value) {
    case rwStdcall:
      return SetConvention(ccStdcall);
    case rwCdecl:
      return SetConvention(ccCdecl);
    case rwPascal:
      return SetConvention(ccPascal);
    case rwRegister:
      return SetConvention(ccRegister);
    case rwVirtual:
      procedure->Flags |= dfVirtual;
      return TakeToken();
    case rwInline:
      procedure->Flags |= dfInline;
      return TakeToken();
    case rwExtern:
      TakeToken();
      ParseExternalName();
      return 1;
    case rwRet:
      TakeToken();
      ParseResultType();
      return 1;
    default:
      return 0;
  }
}

// Takes the convention word; the other bits of Flags stay.
std::int32_t TCompiler::SetConvention(std::int32_t convention) {
  CurrentProcedure->Flags = (CurrentProcedure->Flags & ~ccMask) | convention;
  return TakeToken();
}

// After "extern": an expression, when one follows, must be a string constant, the
// procedure's ExternalName.
void TCompiler::ParseExternalName() {
  CurrentProcedure->Flags |= dfExtern;
  if (!ParseExpression()) return;
  if (Tree->Kind != tkString) ErrorAtNode(Tree, msgStringExpected);
  CurrentProcedure->ExternalName = Tree->Value;
  delete Tree;
  Tree = nullptr;
}

// After "ret": the result type, not looked up in Classes.
void TCompiler::ParseResultType() {
  if (!ParseTypeName()) Error(msgTypeNameExpected);
  CurrentProcedure->Type = Tree->Type;
  CurrentProcedure->TypeName = Tree->TypeName;
  delete Tree;
  Tree = nullptr;
}

// The variable Result, first local of a procedure with a result type. Its name is the first
// entry of Identifiers, the table object itself, so it is taken without a lookup (which a
// read-ahead would not allow).
void TCompiler::MakeResult(TDefinition* procedure) {
  TTree* name = Tokens->Identifiers;
  auto* result = new TDefinition(ctVariable, 2, tkIdentifier, TToken::EntryValue(name),
                                 procedure->Line, procedure->Position);
  result->Type = procedure->Type;
  result->TypeName = procedure->TypeName;
  procedure->Subdef2 = result;
}

// procedure-declaration: heading {modifier} ["=" statement]
// Registers the procedure before its body, so the body can call it; CurrentProcedure is
// the declaration from the heading to the end and null afterwards.
std::int32_t TCompiler::ParseProcedureDeclaration() {
  if (!ParseProcedureHeading()) return 0;
  while (ParseProcedureModifier()) {
  }
  if (CurrentProcedure->Type != tyNone) {
    // When a body follows (the "=" is the token the modifiers left peeked) and the listener
    // takes it, Result is one of the body's locals: it goes into BodyArena with them, and
    // is released with them.
    bool bodyFollows = Listener && !TokenTaken && Token != nullptr && Token->Kind == tkSymbol &&
                       Token->Value == syAssign;
    TArenaScope result(bodyFollows ? &BodyArena : TArena::Current());
    MakeResult(CurrentProcedure);
  }
  RegisterProcedure();
  ForgetLocals();
  if (AcceptSymbol(syAssign)) ParseBody();
  CurrentProcedure = nullptr;
  ForgetLocals();
  return 1;
}

// The body and its locals go into BodyArena while a listener takes the bodies, so that
// they are released as soon as it has had them; otherwise into the unit's arena.
void TCompiler::ParseBody() {
  TArenaScope body(Listener ? &BodyArena : TArena::Current());
  if (!ParseStatement()) Error(msgStatementExpected);
  CurrentProcedure->Code = Tree;
  Tree = nullptr;
  if (Listener) ParsedBodies.push_back(CurrentProcedure);
}

// In a class: a new method or overload is appended, a heading declared earlier by this
// class is completed, an inherited virtual method is overridden in its place. Outside: a
// procedure completes an earlier heading or is appended to Procedures.
void TCompiler::RegisterProcedure() {
  TDefinition* procedure = CurrentProcedure;
  TDefinition* classDefinition = CurrentClass;
  if (classDefinition == nullptr) {
    TDefinition* earlier = FindSameHeading(procedure, Procedures, 0);
    if (earlier)
      MergeHeading(earlier, 0);
    else
      ProcedureIndex->Append(procedure);
    return;
  }
  TDefinition* earlier =
      classDefinition->Subdef2 ? FindSameHeading(procedure, classDefinition->Subdef2, 0) : nullptr;
  if (earlier == nullptr) {
    AppendMethod(procedure);
  } else if (earlier->Parent == classDefinition) {
    MergeHeading(earlier, 0);
  } else if ((earlier->Flags & dfVirtual) && (procedure->Flags & dfVirtual)) {
    MergeHeading(earlier, 1);
  } else {
    AppendMethod(procedure);
  }
  CurrentProcedure->SetParent(classDefinition);
}

TDefinition* TCompiler::FindSameHeading(TDefinition* heading, TDefinition* list,
                                        std::int32_t accessLevel) {
  TDefinition* match = nullptr;
  TNameChains::TNamed named;
  if (MethodsNamed(list, heading->Value, &named)) {
    for (TDefinition* candidate : named) {
      if (candidate->Scope < accessLevel) break;
      if (SameArguments(candidate->Subdef1, heading->Subdef1, false)) match = candidate;
    }
    return match;
  }
  for (TDefinition* candidate = list; candidate; candidate = candidate->Next) {
    if (candidate->Value != heading->Value) continue;
    if (candidate->Scope < accessLevel) break;
    if (SameArguments(candidate->Subdef1, heading->Subdef1, false)) match = candidate;
  }
  return match;
}

std::int32_t TCompiler::SameArgumentNames(const TDefinition* p, const TDefinition* e) {
  return SameArguments(p->Subdef1, e->Subdef1, true) ? 1 : 0;
}

// P (CurrentProcedure) meets the earlier heading E of the same name and argument types.
// Depending on flags, result type, argument names and E's body, P is refused, discarded in
// favour of E, or takes E's place (see ReplaceHeading). Failures are reported at P.
void TCompiler::MergeHeading(TDefinition* earlier, std::int32_t override) {
  TDefinition* procedure = CurrentProcedure;
  if (earlier->Flags != procedure->Flags) {
    if (earlier->Flags & dfImported) {
      bool differsMore = ((earlier->Flags ^ procedure->Flags) & ~dfImported) != 0;
      if (override && differsMore) ErrorAtNode(procedure, msgVirtualMismatch);
      ReplaceHeading(earlier);
      return;
    }
    ErrorAtNode(procedure, override ? msgVirtualMismatch : msgHeadingMismatch);
  }
  if (earlier->Type != procedure->Type ||
      (earlier->Type == tyObject && earlier->TypeName != procedure->TypeName)) {
    ErrorAtNode(procedure, msgHeadingMismatch);
  }
  if (!SameArgumentNames(procedure, earlier)) ErrorAtNode(procedure, msgArgumentNames);
  if (override) {
    ReplaceHeading(earlier);
    return;
  }
  if (earlier->Code) ErrorAtNode(procedure, msgAlreadyDefined);
  delete procedure;
  CurrentProcedure = earlier;
  ForgetLocals();
}

// E keeps its place in its list (its Next, and so every index entry naming it stays
// valid); its own sub-lists and trees are released and every other field is taken from P,
// which is released.
void TCompiler::ReplaceHeading(TDefinition* earlier) {
  if (Listener && CurrentClass == nullptr) Listener->ProcedureReplaced(earlier);
  TDefinition* procedure = CurrentProcedure;
  TDefinition* next = earlier->Next;
  earlier->Next = nullptr;
  earlier->ReleaseLinks();
  earlier->ReleaseStubParent();
  *earlier = *procedure;
  earlier->Next = next;
  procedure->Next = procedure->Subdef1 = procedure->Subdef2 = nullptr;
  procedure->Code = nullptr;
  procedure->Parent = nullptr;
  delete procedure;
  CurrentProcedure = earlier;
  ForgetLocals();
}
