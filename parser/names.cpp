// TExpressionParser name resolution: a name used in an expression is looked up among the
// locals and arguments of CurrentProcedure, the members of CurrentClass (or of the class
// left in Qualifier by the left side of a "."), the unit's procedures, constants and
// classes, in that order. Members reached by their bare names become this.member; calls
// and typecasts take their argument lists here. The unit lists are searched through their
// name indexes, locals and arguments through the statement parser's name maps, long member
// lists through per-class indexes; each answers what the walk of its list would.
#include "parser/expression_parser.h"

TDefinition* TExpressionParser::LookUp(TDefinition* first, TTokenValue name,
                                       std::int32_t accessLevel) {
  if (first == nullptr || name == 0) return nullptr;
  if (TListIndex* index = IndexOf(first)) return index->Find(name, accessLevel);
  return first->Find(name, accessLevel);
}

TDefinition* TExpressionParser::LookUpLocal(TTokenValue name) {
  if (CurrentProcedure == nullptr || CurrentProcedure->Subdef2 == nullptr) return nullptr;
  return CurrentProcedure->Subdef2->Find(name, 0);
}

TDefinition* TExpressionParser::LookUpArgument(TTokenValue name) {
  if (CurrentProcedure == nullptr || CurrentProcedure->Subdef1 == nullptr) return nullptr;
  return CurrentProcedure->Subdef1->Find(name, 0);
}

TDefinition* TExpressionParser::LookUpMember(TDefinition* owner, std::int32_t list,
                                             TTokenValue name, std::int32_t accessLevel) {
  TDefinition* head = list == 1 ? owner->Subdef1 : owner->Subdef2;
  TDefinition* found = nullptr;
  if (head == nullptr || TFirstNames::FindShort(head, name, accessLevel, &found)) return found;
  TMemberNames& names = MemberNames[owner];
  return (list == 1 ? names.Data : names.Methods).Find(head, name, accessLevel);
}

TDefinition* TExpressionParser::FindClass(TTokenValue name) { return LookUp(Classes, name, 2); }

// name: identifier | "create" | "char" | "int" | "float" | "str", with an argument list
// where the name is a procedure, a method or a type.
// Returns 1 with the resolved tree in Tree, or 0 when no name starts here.
std::int32_t TExpressionParser::ParseName() {
  if (!ParseTypeName()) {
    if (!AcceptWord(rwCreate)) return 0;
    Tree = new TSyntaxTree(ctValue, Token);
  }
  TSyntaxTree* node = Tree;
  std::int32_t implicitThis = 0;
  std::int32_t accessLevel = 0;
  if (Qualifier == nullptr) {
    ResolveUnqualified(node, &implicitThis);
  } else {
    accessLevel = ResolveQualified(node);
  }
  if (node->SymType == stNone) ErrorAtNode(node, msgUnknownIdentifier);
  ParseCallOrCast(node, accessLevel, &implicitThis);
  if (implicitThis) Tree = WrapInThis(Tree);
  return 1;
}

// A reserved word as a name: "create" (a method of this) or a type word.
std::int32_t TExpressionParser::ResolveWord(TSyntaxTree* node, std::int32_t* implicitThis) {
  std::int32_t type;
  switch (node->Value) {
    case rwCreate:
      node->SymType = stMethod;
      node->Type = tyNone;
      node->TypeName = 0;
      *implicitThis = 1;
      return 1;
    case rwChar: type = tyChar; break;
    case rwInt: type = tyInt; break;
    case rwFloat: type = tyFloat; break;
    case rwStr: type = tyStr; break;
    default: ErrorAtNode(node, msgTypeNameExpected);
  }
  node->SymType = stType;
  node->Type = type;
  node->TypeName = 0;
  return 1;
}

// The lookups of an unqualified name; returns 1 when the name resolved.
std::int32_t TExpressionParser::ResolveUnqualified(TSyntaxTree* node,
                                                   std::int32_t* implicitThis) {
  if (node->Kind == tkReservedWord) return ResolveWord(node, implicitThis);
  TTokenValue name = node->Value;
  TDefinition* found = nullptr;
  std::int32_t symType = stNone;
  if (CurrentProcedure) {
    if ((found = LookUpLocal(name))) {
      symType = stLocal;
    } else if ((found = LookUpArgument(name))) {
      symType = stArgument;
    }
  }
  if (CurrentClass) {
    if (!found && (found = LookUpMember(CurrentClass, 1, name, 0))) {
      symType = stField;
      *implicitThis = 1;
    }
    if (!found && (found = LookUpMember(CurrentClass, 2, name, 0))) {
      symType = stMethod;
      *implicitThis = 1;
    }
    // Member lists hold inherited copies; an ancestor's private member stays hidden.
    if (found && found->Scope == 0 && found->Parent != CurrentClass) ErrorAtNode(node, msgPrivateMember);
  }
  if (!found && (found = LookUp(Procedures, name, 0))) symType = stProcedure;
  if (found) {
    node->SymType = symType;
    node->Definition = found;
    node->Type = found->Type;
    node->TypeName = found->TypeName;
    if (symType != stMethod && symType != stProcedure) Qualifier = found;
    return 1;
  }
  if (TDefinition* constant = LookUp(Constants, name, 0)) {
    ReplaceByConstant(node, constant);
    Qualifier = constant;
    return 1;
  }
  if (TDefinition* type = LookUp(Classes, name, 0)) {
    node->SymType = stType;
    node->Type = tyObject;
    node->TypeName = type->Value;
    Qualifier = type;
    return 1;
  }
  return 0;
}

// A constant's name becomes a copy of its value tree, so folding sees the value itself.
void TExpressionParser::ReplaceByConstant(TSyntaxTree* node, TDefinition* constant) {
  if (constant->Code == nullptr) ErrorAtNode(constant, msgInternalError);
  TSyntaxTree* copy = constant->Code->Clone();
  node->ReleaseLinks();
  *node = *copy;
  copy->Left = copy->Right = copy->Middle = nullptr;
  delete copy;
  node->SymType = stConstant;
  node->Definition = nullptr;
}

// The lookup of a member name to the right of a "."; returns the access level used.
std::int32_t TExpressionParser::ResolveQualified(TSyntaxTree* node) {
  if (Qualifier->Category != ctClass) {
    if ((Qualifier->Type & tyBaseMask) != tyObject) ErrorAtNode(node, msgObjectTypeExpected);
    TDefinition* type = FindClass(Qualifier->TypeName);
    if (type == nullptr) ErrorAtNode(node, msgClassNotDefined);
    Qualifier = type;
  }
  TDefinition* owner = Qualifier;
  std::int32_t accessLevel = 2;
  if (owner == CurrentClass) {
    accessLevel = 0;
  } else if (CurrentClass && CurrentClass->IsDescendantOf(owner)) {
    accessLevel = 1;
  }
  if (TDefinition* field = LookUpMember(owner, 1, node->Value, accessLevel)) {
    node->SymType = stField;
    node->Definition = field;
    node->Type = field->Type;
    node->TypeName = field->TypeName;
    Qualifier = field;
  } else if (TDefinition* method = LookUpMember(owner, 2, node->Value, accessLevel)) {
    node->SymType = stMethod;
    node->Definition = method;
    node->Type = method->Type;
    node->TypeName = method->TypeName;
  }
  return accessLevel;
}

// A type name takes exactly one parenthesised argument (a typecast); a method or
// procedure takes an optional argument list, and overload resolution picks the
// definition it calls. Leaves the name or call tree in Tree. Most names are variables,
// which take neither, so the two cases are tested here and parsed out of line.
void TExpressionParser::ParseCallOrCast(TSyntaxTree* node, std::int32_t accessLevel,
                                        std::int32_t* implicitThis) {
  if (node->SymType == stType) {
    ParseTypecast();
  } else if (node->SymType == stMethod || node->SymType == stProcedure) {
    ParseCall(node, accessLevel, implicitThis);
  }
}

void TExpressionParser::ParseTypecast() {
  if (!ParseArguments()) Error(msgNoTypecastArgument);
  if (CountArguments(Tree) != 1) ErrorAtNode(Tree, msgOneArgumentOnly);
}

void TExpressionParser::ParseCall(TSyntaxTree* node, std::int32_t accessLevel,
                                  std::int32_t* implicitThis) {
  TDefinition* qualifier = Qualifier;
  TDefinition* currentClass = CurrentClass;
  ParseArguments();
  CurrentClass = currentClass;
  Qualifier = qualifier;
  TDefinition* chosen = nullptr;
  if (qualifier) {
    chosen = FindOverload(Tree, qualifier->Subdef2, accessLevel, stMethod);
  } else {
    if (CurrentClass) chosen = FindOverload(Tree, CurrentClass->Subdef2, 0, stMethod);
    if (chosen == nullptr) {
      chosen = FindOverload(Tree, Procedures, 0, stProcedure);
      if (chosen) *implicitThis = 0;
    }
  }
  if (chosen == nullptr) ErrorAtNode(node, msgNoOverload);
  Qualifier = chosen;
}

// member  =>  "." ("this", member)
TSyntaxTree* TExpressionParser::WrapInThis(TSyntaxTree* tree) {
  auto* dot = new TSyntaxTree(ctOperation, tkSymbol, syDot, tree->Line, tree->Position);
  auto* self = new TSyntaxTree(ctValue, tkReservedWord, rwThis, tree->Line, tree->Position);
  if (CurrentClass) {
    self->Type = tyObject;
    self->TypeName = CurrentClass->Value;
  }
  dot->Left = self;
  dot->Right = tree;
  return dot;
}

// A null name counts as related to every class; a name without a class to none.
std::int32_t TExpressionParser::IsDerivedClass(TTokenValue a, TTokenValue b) {
  if (a == 0 || b == 0) return 1;
  TDefinition* derived = FindClass(a);
  TDefinition* ancestor = FindClass(b);
  if (derived == nullptr || ancestor == nullptr) return 0;
  // The step bound only guards against a parent cycle read from a corrupt unit file.
  std::int32_t steps = 0;
  for (TDefinition* c = derived; c && steps < (1 << 24); c = c->Parent, ++steps) {
    if (c == ancestor) return 1;
  }
  return 0;
}

// Actual arguments of a call node ("," chain in Right), plus one for the object of a
// method; for another node, 1 when it names a member.
std::int32_t TExpressionParser::CountArguments(const TSyntaxTree* node) {
  if (node == nullptr) return 0;
  if (node->Category != ctOperation || !node->IsSymbol(syLeftParen)) {
    return node->Definition && node->Definition->Parent ? 1 : 0;
  }
  std::int32_t count = 0;
  const TSyntaxTree* rest = node->Right;
  while (rest && rest->Category == ctOperation && rest->IsSymbol(syComma)) {
    ++count;
    rest = rest->Right;
  }
  if (rest) ++count;
  const TSyntaxTree* callee = node->Left;
  if (callee && callee->Definition && callee->Definition->Parent) ++count;
  return count;
}
