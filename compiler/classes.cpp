// TCompiler, classes: the class heading with its parent, forward declarations, the copies of
// the parent's members that a class body starts from, and the body's sections, member
// groups and members. Methods are registered by the procedure declaration; this file keeps
// the member lists of the class being declared (tails and methods by name) so that long
// classes are built in linear time.
#include "compiler/compiler.h"

// class-declaration: "class" name ["super" name] ["=" class-body]
// A class is in Classes before its body is read; a later declaration with the same parent
// gives a forward-declared class its body. Afterwards CurrentClass is null and Visibility 2.
std::int32_t TCompiler::ParseClassDeclaration() {
  if (!AcceptWord(rwClass)) return 0;
  if (!ParseIdentifier()) Error(msgIdentifierExpected);
  TToken name = TakeName();
  auto* classDefinition = new TDefinition(ctClass, 2, &name);
  CurrentClass = classDefinition;
  Members = TMemberLists();
  ParseParentClause();
  if (TDefinition* earlier = FindClass(classDefinition->Value)) {
    if (earlier->Subdef1 || earlier->Subdef2) ErrorAtNode(classDefinition, msgClassAlreadyDefined);
    if (earlier->Parent != classDefinition->Parent)
      ErrorAtNode(classDefinition, msgHeadingMismatch);
    delete classDefinition;
    CurrentClass = classDefinition = earlier;
  } else {
    ClassIndex->Append(classDefinition);
  }
  if (AcceptSymbol(syAssign)) {
    if (const TDefinition* parent = classDefinition->Parent) {
      if (parent->Subdef1) classDefinition->Subdef1 = parent->Subdef1->Clone();
      if (parent->Subdef2) classDefinition->Subdef2 = parent->Subdef2->Clone();
    }
    if (!ParseClassBody()) Error(msgClassBodyExpected);
  }
  CurrentClass = nullptr;
  Visibility = 2;
  Members = TMemberLists();
  return 1;
}

// parent-clause: "super" name
// The parent must be a public class of Classes already.
std::int32_t TCompiler::ParseParentClause() {
  if (!AcceptWord(rwSuper)) return 0;
  if (!ParseIdentifier()) Error(msgIdentifierExpected);
  TDefinition* parent = FindClass(Tree->Value);
  if (parent == nullptr) ErrorAtNode(Tree, msgParentNotDefined);
  CurrentClass->Parent = parent;
  delete Tree;
  Tree = nullptr;
  return 1;
}

// class-body: "(" section {section} ")" | section
std::int32_t TCompiler::ParseClassBody() {
  if (!AcceptSymbol(syLeftParen)) return ParseAccessSection();
  if (!ParseAccessSection()) Error(msgMemberExpected);
  while (ParseAccessSection()) {
  }
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  return 1;
}

// section: ["public" | "private" | "protect"] member-group
// Without a word the section is private.
std::int32_t TCompiler::ParseAccessSection() {
  if (AcceptWord(rwPublic))
    Visibility = 2;
  else if (AcceptWord(rwProtect))
    Visibility = 1;
  else if (AcceptWord(rwPrivate))
    Visibility = 0;
  else
    Visibility = 0;
  return ParseMemberGroup();
}

// member-group: "(" member {member} ")" | member
std::int32_t TCompiler::ParseMemberGroup() {
  if (!AcceptSymbol(syLeftParen)) return ParseMember();
  if (!ParseMember()) Error(msgMemberExpected);
  while (ParseMember()) {
  }
  if (!AcceptSymbol(syRightParen)) Error(msgRightParenExpected);
  return 1;
}

// member: "null" | variable-group | procedure-declaration
// Data members are appended to the class's Subdef1 with the class as their Parent.
std::int32_t TCompiler::ParseMember() {
  if (AcceptWord(rwNull)) return 1;
  if (ParseLocalDeclaration()) {
    for (TDefinition* d = Declared; d; d = d->Next) d->SetParent(CurrentClass);
    AppendDataMembers(Declared);
    return 1;
  }
  return ParseProcedureDeclaration();
}

// Rebuilds the member lists when they describe another class or lists changed behind them.
void TCompiler::PrepareMembers() {
  TDefinition* classDefinition = CurrentClass;
  TMemberLists& members = Members;
  bool current = members.Owner == classDefinition &&
                 members.FirstData == classDefinition->Subdef1 &&
                 members.FirstMethod == classDefinition->Subdef2 &&
                 (members.LastData == nullptr || members.LastData->Next == nullptr) &&
                 (members.LastMethod == nullptr || members.LastMethod->Next == nullptr);
  if (current) return;
  members = TMemberLists();
  members.Owner = classDefinition;
  members.FirstData = classDefinition->Subdef1;
  members.FirstMethod = classDefinition->Subdef2;
  for (TDefinition* d = classDefinition->Subdef1; d; d = d->Next) members.LastData = d;
  for (TDefinition* d = classDefinition->Subdef2; d; d = d->Next) {
    if (d->Value) members.Methods.Add(d->Value, d);
    members.LastMethod = d;
  }
}

void TCompiler::AppendDataMembers(TDefinition* chain) {
  if (chain == nullptr) return;
  PrepareMembers();
  if (Members.LastData)
    Members.LastData->Next = chain;
  else
    CurrentClass->Subdef1 = Members.FirstData = chain;
  for (TDefinition* d = chain; d; d = d->Next) Members.LastData = d;
}

void TCompiler::AppendMethod(TDefinition* method) {
  PrepareMembers();
  if (Members.LastMethod)
    Members.LastMethod->Next = method;
  else
    CurrentClass->Subdef2 = Members.FirstMethod = method;
  for (TDefinition* d = method; d; d = d->Next) {
    if (d->Value) Members.Methods.Add(d->Value, d);
    Members.LastMethod = d;
  }
}

bool TCompiler::MethodsNamed(const TDefinition* list, TTokenValue name,
                             TNameChains::TNamed* named) {
  if (TListIndex* index = IndexOf(list)) {
    *named = index->Named(name);
    return true;
  }
  if (CurrentClass == nullptr || list == nullptr || list != CurrentClass->Subdef2) return false;
  PrepareMembers();
  *named = Members.Methods.Named(name);
  return true;
}
