// TExpressionParser typing and folding: one pass over an expression tree gives every
// operation its result type, checks the operands against the operator, turns typecasts
// into retyped operands, gives "new" its type and constructor, types array initialisation
// lists and folds operations on integer constants. The pass walks the tree with a work
// list instead of recursion, so a left-deep chain of a million operators types in constant
// stack. Folding is 32-bit two's complement arithmetic done in unsigned integers.
#include <climits>
#include <cstdint>

#include "parser/expression_parser.h"

namespace {

std::int32_t TypeOf(const TSyntaxTree* node) { return node ? node->Type : tyNone; }
TTokenValue TypeNameOf(const TSyntaxTree* node) { return node ? node->TypeName : 0; }

bool IsComma(const TSyntaxTree* node) { return node->Kind == tkSymbol && node->Value == syComma; }

bool IsIntegerConstant(const TSyntaxTree* node) {
  return node && (node->Kind == tkInteger || node->Kind == tkCharacter);
}

bool IsBareNew(const TSyntaxTree* node) {
  return node && node->Category == ctValue && node->IsWord(rwNew);
}

bool IsCall(const TSyntaxTree* node) {
  return node && node->Category == ctOperation && node->IsSymbol(syLeftParen);
}

std::int32_t Larger(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

}  // namespace

// Value nodes are only refreshed from their definitions at the top level; an operation is
// typed once, after its subtrees, left before right. A "," chain is not entered: its
// elements are arguments or indexes, typed when they were parsed. Only operations that
// still need their rule go on the work list; everything else is settled as it is met. An
// operation whose operands need no rule, the most common tree, is typed without the list.
void TExpressionParser::TypeTree(TSyntaxTree* root, std::int32_t topLevel) {
  if (!NeedsRule(root, topLevel)) return;
  if (!NeedsRule(root->Left, topLevel)) {
    if (!NeedsRule(root->Right, topLevel)) {
      TypeNode(root, topLevel);
      return;
    }
    TypeSubtrees(root, 2, topLevel);
    return;
  }
  TypeSubtrees(root, 1, topLevel);
}

// The work list from `root`, whose operands before `stage` are settled (1: the left, 2:
// both) and whose next operand needs its rule. A frame's stage is the operand that its
// node looks at next; a node is typed when both are settled.
void TExpressionParser::TypeSubtrees(TSyntaxTree* root, std::int32_t stage,
                                     std::int32_t topLevel) {
  const std::size_t base = TypingStack.size();
  TypingStack.push_back({root, stage});
  TypingStack.push_back({stage == 1 ? root->Left : root->Right, 0});
  while (TypingStack.size() > base) {
    TTypingFrame& frame = TypingStack.back();
    TSyntaxTree* node = frame.Node;
    if (frame.Stage == 0) {
      frame.Stage = 1;
      if (NeedsRule(node->Left, topLevel)) {
        TypingStack.push_back({node->Left, 0});
        continue;
      }
    }
    if (frame.Stage == 1) {
      frame.Stage = 2;
      if (NeedsRule(node->Right, topLevel)) {
        TypingStack.push_back({node->Right, 0});
        continue;
      }
    }
    TypingStack.pop_back();
    TypeNode(node, topLevel);
  }
}

// A value node is refreshed here (at the top level) and needs no rule; neither does an
// operation typed already nor a "," chain.
bool TExpressionParser::NeedsRule(TSyntaxTree* node, std::int32_t topLevel) {
  if (node == nullptr) return false;
  if (node->Category == ctValue) {
    if (topLevel && node->Definition) {
      node->Type = node->Definition->Type;
      node->TypeName = node->Definition->TypeName;
    }
    return false;
  }
  return node->Type == tyNone && !node->Typed && !IsComma(node);
}

// "new" on the right, then the operator rule chosen by the node's token.
void TExpressionParser::TypeNode(TSyntaxTree* node, std::int32_t) {
  if (node->Category == ctOperation) {
    TypeNewOnRight(node);
    // Only a call gives a "new" on its left a size; elsewhere there is nothing to allocate.
    if (IsBareNew(node->Left) && !IsCall(node) && node->Left->Type != tyObject) {
      ErrorAtNode(node->Left, msgInvalidNew);
    }
  }
  TypeOperator(node);
  node->Typed = 1;
}

// "new" as the right operand takes the type of the left one; an object type looks for a
// constructor among the methods of its class.
void TExpressionParser::TypeNewOnRight(TSyntaxTree* node) {
  TSyntaxTree* right = node->Right;
  if (right == nullptr) return;
  std::int32_t l = TypeOf(node->Left);
  TTokenValue ln = TypeNameOf(node->Left);
  TSyntaxTree* newNode;
  TSyntaxTree* call = nullptr;
  if (IsBareNew(right)) {
    newNode = right;
  } else if (IsCall(right) && IsBareNew(right->Left)) {
    newNode = right->Left;
    call = right;
  } else {
    return;
  }
  newNode->Type = l;
  newNode->TypeName = ln;
  TDefinition* type = nullptr;
  if (call == nullptr) {
    if (l != tyObject) ErrorAtNode(newNode, msgInvalidNew);
    type = FindClass(ln);
  } else {
    if ((l & tyBaseMask) != tyObject && (l & tyBaseMask) != tyStr && !(l & tyArray)) {
      ErrorAtNode(call, msgInvalidNew);
    }
    if ((l == tyStr || (l & tyArray)) && CountArguments(call) != 1) ErrorAtNode(call, msgOneArgumentOnly);
    if (l == tyObject) type = FindClass(ln);
  }
  // A class without methods is created without a constructor call.
  if (type == nullptr || type->Subdef2 == nullptr) return;
  TSyntaxTree* target = call ? call : newNode;
  if (FindOverload(target, type->Subdef2, 2, stMethod) == nullptr && call && call->Right) {
    ErrorAtNode(call, msgNoConstructor);
  }
}

// The operator rules. L and R are the types of Left and Right (0 when absent).
void TExpressionParser::TypeOperator(TSyntaxTree* node) {
  std::int32_t l = TypeOf(node->Left);
  std::int32_t r = TypeOf(node->Right);
  if (node->Kind == tkReservedWord && (node->Value == rwIf || node->Value == rwElsif)) {
    if (l == r) {
      node->Type = l;
      node->TypeName = TypeNameOf(node->Left);
    } else if (l == tyNone || r == tyNone || (l < tyStr && r < tyStr)) {
      node->Type = Larger(l, r);
      node->TypeName = l > r ? TypeNameOf(node->Left) : TypeNameOf(node->Right);
    } else {
      ErrorAtNode(node->Right, msgTypeMismatch);
    }
    return;
  }
  auto limit = [&](std::int32_t highest) {
    if (l > highest || r > highest) ErrorAtNode(node, msgOperatorNotApplicable);
  };
  switch (node->Value) {
    case syPlus: case syMinus: case syStar: case sySlash:
      limit(tyFloat);
      node->Type = Larger(l, r);
      FoldConstant(node);
      return;
    case syPercent: case syLogicalAnd: case syLogicalOr: case syAmpersand: case syBar:
    case syCaret:
      limit(tyInt);
      node->Type = Larger(l, r);
      FoldConstant(node);
      return;
    case syShl: case syShr:
      limit(tyInt);
      node->Type = l;
      FoldConstant(node);
      return;
    case syGreater: case syLess: case syGreaterEqual: case syLessEqual: case syEqual:
    case syNotEqual:
      if (l && r && (l > tyFloat || r > tyFloat) && (l < tyStr || r < tyStr)) {
        ErrorAtNode(node, msgTypeMismatch);
      }
      node->Type = tyInt;
      FoldConstant(node);
      return;
    case syExclamation:
      node->Type = tyInt;
      return;
    case syTilde: case syIncrement: case syDecrement:
      limit(tyInt);
      node->Type = Larger(l, r);
      return;
    case syLeftBracket:
      if (!(l & tyArray) && l != tyStr) ErrorAtNode(node->Left ? node->Left : node, msgArrayTypeExpected);
      if (r > tyInt) ErrorAtNode(node->Right, msgIntegerTypeExpected);
      node->Type = l == tyStr ? tyChar : (l & ~tyArray);
      node->TypeName = TypeNameOf(node->Left);
      return;
    case syDot:
      if (l != tyObject) ErrorAtNode(node->Left ? node->Left : node, msgObjectTypeExpected);
      node->Type = r;
      node->TypeName = TypeNameOf(node->Right);
      return;
    case syLeftParen:
      TypeCall(node);
      return;
    case syAssign:
      TypeAssignment(node);
      return;
    case syAddAssign: case sySubAssign: case syMulAssign: case syDivAssign:
      limit(tyFloat);
      if (l < r) ErrorAtNode(node, msgTypeMismatch);
      node->Type = l;
      return;
    case syModAssign: case syAndAssign: case syOrAssign: case syBitAndAssign:
    case syBitOrAssign: case syXorAssign: case syShlAssign: case syShrAssign:
      limit(tyInt);
      node->Type = l;
      return;
    default:
      return;
  }
}

// A call has the type of its callee; a list its array type; a typecast is replaced by
// its argument carrying the cast's type.
void TExpressionParser::TypeCall(TSyntaxTree* node) {
  TSyntaxTree* callee = node->Left;
  std::int32_t type;
  TTokenValue typeName;
  if (callee == nullptr) {
    if (!TypeInitList(node)) Error(msgInvalidInitList);
    type = node->Type;
    typeName = 0;
  } else if (callee->SymType == stType) {
    type = callee->Type;
    typeName = callee->TypeName;
    TSyntaxTree* argument = node->Right;
    if (argument == nullptr || IsComma(argument)) ErrorAtNode(node, msgOneArgumentOnly);
    const bool fromChar = argument->Type == tyChar;
    node->Left = node->Right = nullptr;
    *node = *argument;
    argument->Left = argument->Right = argument->Middle = nullptr;
    delete argument;
    delete callee;
    // The code generator cuts the loaded value of a char to one byte.
    if (fromChar && (type == tyInt || type == tyFloat)) node->CharOperand = 1;
  } else {
    type = callee->Type;
    typeName = callee->TypeName;
  }
  node->Type = type;
  node->TypeName = typeName;
}

// Assignment compatibility: objects by class descent, otherwise equal types, a string
// into an array of char, or a widening among char, int and float.
void TExpressionParser::TypeAssignment(TSyntaxTree* node) {
  std::int32_t l = TypeOf(node->Left);
  std::int32_t r = TypeOf(node->Right);
  if (r != tyNone) {
    if (l == tyObject && r == tyObject) {
      if (!IsDerivedClass(TypeNameOf(node->Right), TypeNameOf(node->Left))) {
        ErrorAtNode(node, msgTypeMismatch);
      }
    } else if (!(l == r || (l == (tyArray | tyChar) && r == tyStr) || (l > r && l <= tyFloat))) {
      ErrorAtNode(node->Right, msgTypeMismatch);
    }
  }
  node->Type = l;
  node->TypeName = TypeNameOf(node->Left);
}

// Folds an operation on two integer constants into one integer constant of the type the
// rule gave. Returns 2 when folded, else 0.
std::int32_t TExpressionParser::FoldConstant(TSyntaxTree* node) {
  if (node == nullptr || node->Category != ctOperation || node->Kind != tkSymbol) return 0;
  if (!IsIntegerConstant(node->Left) || !IsIntegerConstant(node->Right)) return 0;
  const std::int32_t l = node->Left->Number();
  const std::int32_t r = node->Right->Number();
  const std::uint32_t ul = static_cast<std::uint32_t>(l);
  const std::uint32_t ur = static_cast<std::uint32_t>(r);
  std::uint32_t result;
  switch (node->Value) {
    case syLogicalAnd: result = (l != 0 && r != 0) ? 1 : 0; break;
    case syLogicalOr: result = (l != 0 || r != 0) ? 1 : 0; break;
    case syShl: result = ul << (ur & 31); break;
    case syShr: result = ul >> (ur & 31); break;
    case syEqual: result = l == r; break;
    case syNotEqual: result = l != r; break;
    case syGreaterEqual: result = l >= r; break;
    case syLessEqual: result = l <= r; break;
    case syGreater: result = l > r; break;
    case syLess: result = l < r; break;
    case syPlus: result = ul + ur; break;
    case syMinus: result = ul - ur; break;
    case syStar: result = ul * ur; break;
    case sySlash:
    case syPercent:
      if (r == 0) ErrorAtNode(node, msgDivisionByZero);
      // The one quotient that does not fit wraps to itself, with remainder 0.
      if (l == INT32_MIN && r == -1) {
        result = node->Value == sySlash ? ul : 0;
      } else {
        result = static_cast<std::uint32_t>(node->Value == sySlash ? l / r : l % r);
      }
      break;
    case syAmpersand: result = ul & ur; break;
    case syBar: result = ul | ur; break;
    case syCaret: result = ul ^ ur; break;
    default: ErrorAtNode(node, msgInternalError);
  }
  delete node->Left;
  delete node->Right;
  node->Left = node->Right = nullptr;
  node->Category = ctValue;
  node->Kind = tkInteger;
  node->Value = static_cast<TTokenValue>(static_cast<std::int32_t>(result));
  return 2;
}

// The elements of a list are the "," chain of its Right; the element type is the largest
// numeric one, a string only among strings, an object only alone.
std::int32_t TExpressionParser::TypeInitList(TSyntaxTree* node) {
  TSyntaxTree* rest = node->Right;
  if (rest == nullptr) return 0;
  std::int32_t type = tyNone;
  while (rest) {
    TSyntaxTree* element = rest;
    rest = nullptr;
    if (element->Category == ctOperation && IsComma(element)) {
      rest = element->Right;
      element = element->Left;
    }
    if (element == nullptr) continue;
    TypeTree(element, 0);
    std::int32_t t = element->Type;
    if (type == tyNone) {
      type = t;
      continue;
    }
    if (t == tyObject) ErrorAtNode(element, msgFeatureNotImplemented);
    if (t == tyStr && type != tyStr) ErrorAtNode(element, msgTypeMismatch);
    type = Larger(type, t);
  }
  node->Type = type | tyArray;
  node->TypeName = 0;
  return 1;
}
