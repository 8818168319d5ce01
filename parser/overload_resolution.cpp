// Overload resolution, the rule behind TCompiler::FindOverload: picks the procedure or
// method that a call invokes among the same-named candidates visible at an access level,
// by the types of the actual arguments. No widening applies; an argument of type 0
// ("null") fits any parameter, and the candidate with the most exact matches wins, later
// ones on ties. Candidates from a unit list come from its name index; a member list is
// walked.
#include "parser/expression_parser.h"

#include <vector>

namespace {

bool IsCommaLink(const TSyntaxTree* node) {
  return node->Category == ctOperation && node->IsSymbol(syComma);
}

}  // namespace

// Whether the arguments fit the parameters, and how many pairs match exactly.
static bool FitArguments(TExpressionParser* compiler, const TDefinition* parameters,
                         const TSyntaxTree* arguments, std::int32_t* exact) {
  *exact = 0;
  if (parameters == nullptr || arguments == nullptr) return parameters == nullptr && arguments == nullptr;
  const TSyntaxTree* rest = arguments;
  for (const TDefinition* p = parameters; p; p = p->Next) {
    if (rest == nullptr) return false;
    const TSyntaxTree* argument = rest;
    rest = nullptr;
    if (IsCommaLink(argument)) {
      rest = argument->Right;
      argument = argument->Left;
    }
    if (argument == nullptr) return false;
    if (p->Type == argument->Type) {
      if (p->TypeName == argument->TypeName) {
        ++*exact;
      } else if (!compiler->IsDerivedClass(argument->TypeName, p->TypeName)) {
        return false;
      }
    } else if (argument->Type != tyNone) {
      return false;
    }
  }
  return rest == nullptr;
}

TDefinition* TExpressionParser::ChooseOverload(TSyntaxTree* call, TDefinition* candidates,
                                              std::int32_t accessLevel, std::int32_t symType) {
  if (call == nullptr) return nullptr;
  TSyntaxTree* nameNode = call;
  TSyntaxTree* arguments = nullptr;
  if (call->Category == ctOperation) {
    nameNode = call->Left;
    arguments = call->Right;
  }
  if (nameNode == nullptr) return nullptr;
  TTokenValue name = nameNode->Value;
  if (nameNode->Kind == tkReservedWord) {
    if (name == rwNew) name = rwCreate;
    if (name == rwDel) name = rwDestroy;
  }
  const bool constructor = nameNode->Kind == tkReservedWord && name == rwCreate;
  if (name == 0) return nullptr;

  TDefinition* taken = nullptr;
  std::int32_t best = -1;
  // Visits one candidate; returns false when the walk must end (an invisible definition
  // ends it, as a repeated list lookup would).
  auto visit = [&](TDefinition* candidate) {
    if (candidate->Scope < accessLevel) return false;
    std::int32_t exact = 0;
    if (!FitArguments(this, candidate->Subdef1, arguments, &exact)) return true;
    if (arguments == nullptr || exact >= best) {
      best = exact;
      taken = candidate;
    }
    return true;
  };
  if (TListIndex* index = IndexOf(candidates)) {
    for (TDefinition* candidate : index->Named(name)) {
      if (!visit(candidate)) break;
    }
  } else {
    for (TDefinition* d = candidates; d; d = d->Next) {
      if (d->Value == name && !visit(d)) break;
    }
  }
  if (taken) {
    nameNode->Definition = taken;
    nameNode->SymType = symType;
    if (!constructor) {
      nameNode->Type = taken->Type;
      nameNode->TypeName = taken->TypeName;
    }
  }
  return taken;
}
