// TCodeGenerator, values, calls and objects: literals, "null", "this", "super", "new",
// variables, arguments and fields, member selection, indexing, procedure and method calls
// with their arguments and the caller's clean-up, and the distinction between a node that
// leaves an address in EAX (IsReference) and one that leaves its value (LoadValue). Every
// expression leaves its result in EAX; a second operand waits on the stack. The operators
// themselves are in operators.cpp.
#include "codegen/code_generator.h"

namespace {

bool IsCommaNode(const TSyntaxTree* node) {
  return node != nullptr && node->Category == ctOperation && node->IsSymbol(syComma);
}

bool IsSuperValue(const TSyntaxTree* node) {
  return node != nullptr && node->Category == ctValue && node->IsWord(rwSuper);
}

}  // namespace

void TCodeGenerator::EmitExpression(TSyntaxTree* node) {
  if (node == nullptr) return;
  if (node->Category == ctValue) {
    EmitValue(node);
  } else {
    EmitOperation(node);
  }
}

// Value nodes by token kind; any other kind produces no code.
void TCodeGenerator::EmitValue(TSyntaxTree* node) {
  if (node == nullptr) return;
  switch (node->Kind) {
    case tkInteger:
    case tkCharacter:
      EmitWithNumber("\t\tMOV\tEAX, ", node->Number(), "\r\n");
      break;
    case tkString: EmitStringConstant(node); break;
    case tkReservedWord: EmitReservedWordValue(node); break;
    case tkIdentifier: EmitIdentifierValue(node); break;
    default: break;
  }
}

// Each occurrence of a string constant gets its own data block and label, placed in the
// data segment at this point of the code.
void TCodeGenerator::EmitStringConstant(const TSyntaxTree* node) {
  TLabel label = MakeDataLabel();
  EmitWithLabel("\t.DATA\r\n\t", label, "\tLABEL\tbyte\r\n");
  EmitStringLines(TTree::KeyOf(node->Entry()));
  EmitWithLabel("\t.CODE\r\n\t\tLEA\tEAX, ", label, "\r\n");
}

// "create" and "destroy" with a Definition call a constructor or destructor on the object
// in EAX: a constructor named on an existing object, or the parent's one through "super".
void TCodeGenerator::EmitReservedWordValue(TSyntaxTree* node) {
  switch (node->Value) {
    case rwNull: Emit("\t\tXOR\tEAX, EAX\t\t; null\r\n"); break;
    case rwThis:
    case rwSuper:
      Emit("\t\tMOV\tEAX, [?This]\r\n");
      SuperCall = node->Value == rwSuper ? 1 : 0;
      break;
    case rwNew: EmitNew(node); break;
    case rwCreate:
    case rwDestroy:
      if (node->Definition == nullptr) Error(node, msgInternalError);
      Emit("\t\tPUSH\tEAX\r\n");
      EmitDirectCall(node->Definition);
      SuperCall = 0;
      break;
    default: break;
  }
}

// An object: its block is the fields plus the class-pointer word before them; the
// reference points at the first field. The chosen constructor, if any, returns the object.
// Any other type: the call node has pushed the byte count already (SizedNew).
void TCodeGenerator::EmitNew(TSyntaxTree* node) {
  if (node->Type != tyObject) {
    if (node != SizedNew) Error(node, msgInternalError);
    Emit("\t\t; new statement (non-object type)\r\n\t\tCALL\tL_MALLOC\r\n");
    return;
  }
  if (node->TypeName == 0) Error(node, msgInternalError);
  std::string_view name = NameText(node->TypeName);
  Emit("\t\t; new statement (object type)\r\n\t\tMOV\tEAX, ");
  EmitText(name);
  EmitText(".");
  EmitText(name);
  Emit("?$SIZE - $VMT\r\n\t\tPUSH\tEAX\r\n\t\tCALL\tL_MALLOC\r\n\t\tSUB\tEAX, $VMT\r\n");
  EmitVmtSymbolLoad("EBX", node->TypeName);
  Emit("\t\tMOV\tdword ptr [EAX + $VMT], EBX\r\n");
  if (node->Definition == nullptr) return;
  Emit("\t\t; call constructor (returns this)\r\n\t\tPUSH\tEAX\r\n");
  EmitDirectCall(node->Definition);
}

// ExternTableIfSmart of the class's table symbol, then "LEA register, class?$VMT".
void TCodeGenerator::EmitVmtSymbolLoad(std::string_view registerName, TTokenValue className) {
  std::string_view name = NameText(className);
  ExternTableIfSmart(name);
  Emit("\t\tLEA\t");
  EmitText(registerName);
  EmitText(", ");
  EmitTableName(name);
  Emit("\r\n");
}

// Locals and arguments are ARG and LOCAL names of the current procedure, which the assembler
// makes EBP-relative; a field is an offset in its declaring class's STRUC from the object
// pointer in EAX. Constants and type names were replaced by the parser and give no code.
void TCodeGenerator::EmitIdentifierValue(TSyntaxTree* node) {
  const TDefinition* definition = node->Definition;
  switch (node->SymType) {
    case stLocal:
    case stArgument:
      if (definition == nullptr) Error(node, msgInternalError);
      EmitWithVariable("\t\tLEA\tEAX, [", definition, "]\r\n");
      break;
    case stField:
      if (definition == nullptr || definition->Parent == nullptr) Error(node, msgInternalError);
      Emit("\t\tLEA\tEAX, [EAX.");
      EmitText(NameText(definition->Parent->Value));
      EmitText(".");
      EmitVariableName(definition);
      Emit("]\r\n");
      break;
    case stMethod: EmitMethodValue(node); break;
    case stProcedure:
      if (definition == nullptr) Error(node, msgInternalError);
      EmitDirectCall(definition);
      break;
    default: break;
  }
}

// The object pointer in EAX becomes the last pushed argument ("?This" in the callee). A
// virtual method is called through the class pointer's table; through "super" the table is
// the parent's of the class whose method is being generated (not of the object's class,
// which may derive further and would lead back into the calling method). The flag is spent
// by this call.
void TCodeGenerator::EmitMethodValue(TSyntaxTree* node) {
  const TDefinition* method = node->Definition;
  if (method == nullptr) Error(node, msgInternalError);
  Emit("\t\tPUSH\tEAX\r\n");
  if (method->Flags & dfVirtual) {
    if (SuperCall == 1) {
      const TDefinition* owner = CurrentClass;
      if (owner == nullptr && CurrentProcedure != nullptr) owner = CurrentProcedure->Parent;
      if (owner == nullptr || owner->Value == 0) Error(node, msgInternalError);
      EmitVmtSymbolLoad("EAX", owner->Value);
      Emit("\t\t; get parent VMT\r\n\t\tMOV\tEAX, [EAX]\r\n");
    } else {
      Emit("\t\tMOV\tEAX, [EAX + $VMT]\r\n");
    }
    ExternIfSmart(method);
    EmitWithProcedure("\t\tCALL\t[EAX + ?", method, "]\r\n");
    EmitCallCleanup(method);
  } else {
    EmitDirectCall(method);
  }
  SuperCall = 0;
}

void TCodeGenerator::EmitDirectCall(const TDefinition* procedure) {
  ExternIfSmart(procedure);
  EmitWithProcedure("\t\tCALL\t", procedure, "\r\n");
  EmitCallCleanup(procedure);
}

// A call node: Left the callee, Right the argument chain. A method call keeps its object
// in EDI while the arguments are computed (saved around the call, so calls nest). "new"
// with arguments but no chosen constructor: for a text or an array the argument is the
// size; an object's size is its class's, so its arguments are not pushed at all.
void TCodeGenerator::EmitCall(TSyntaxTree* node) {
  Emit("\t\t; procedure call\r\n");
  TSyntaxTree* callee = node->Left;
  if (callee == nullptr) Error(node, msgInternalError);
  if (const TDefinition* procedure = callee->Definition) {
    bool method = callee->SymType == stMethod;
    if (method) Emit("\t\tPUSH\tEDI\t\t; save current object\r\n\t\tMOV\tEDI, EAX\r\n");
    std::int32_t savedSuperCall = SuperCall;
    EmitArguments(node->Right, procedure->Flags & ccMask);
    SuperCall = savedSuperCall;
    if (method) Emit("\t\tMOV\tEAX, EDI\t; pass object pointer\r\n");
    EmitExpression(callee);
    if (method) Emit("\t\tPOP\tEDI\t\t; restore prior object\r\n");
    return;
  }
  if (!callee->IsWord(rwNew)) Error(node, msgInternalError);
  if (callee->Type != tyObject && node->Right != nullptr) {
    EmitAllocationSize(node->Right, callee->Type);
    SizedNew = callee;
  }
  EmitExpression(callee);
  SizedNew = nullptr;
}

// Argument lists are right-leaning "," chains: Left one argument, Right the rest. "stdcall"
// and "cdecl" push the last argument first, "register" and "pascal" the first. The chain is
// gathered into WorkList and pushed from there, so a long list costs no recursion.
void TCodeGenerator::EmitArguments(TSyntaxTree* arguments, std::int32_t convention) {
  if (arguments == nullptr) return;
  std::size_t base = WorkList.size();
  TSyntaxTree* link = arguments;
  while (IsCommaNode(link)) {
    WorkList.push_back(link->Left);
    link = link->Right;
  }
  if (link != nullptr) WorkList.push_back(link);
  std::size_t count = WorkList.size() - base;
  bool lastFirst = convention == ccStdcall || convention == ccCdecl;
  for (std::size_t i = 0; i < count; ++i) {
    EmitArgument(WorkList[base + (lastFirst ? count - 1 - i : i)]);
  }
  WorkList.resize(base);
}

// One argument word; a "," link without its Left pushes EAX as it is.
void TCodeGenerator::EmitArgument(TSyntaxTree* argument) {
  if (argument != nullptr) {
    EmitExpression(argument);
    LoadValue(argument);
  }
  Emit("\t\tPUSH\tEAX\r\n");
}

// Every array element takes 4 bytes, "char" elements too; a text needs one more byte for
// its terminating zero.
void TCodeGenerator::EmitAllocationSize(TSyntaxTree* size, std::int32_t type) {
  if (size == nullptr) return;
  EmitExpression(size);
  LoadValue(size);
  if (type & tyArray) {
    Emit("\t\t; array type: size *= 4\r\n\t\tSHL\tEAX, 2\r\n");
  } else if (type == tyStr) {
    Emit("\t\t; string type: size += 1 for asciiz\r\n\t\tINC\tEAX\r\n");
  }
  Emit("\t\tPUSH\tEAX\r\n");
}

// Variables, arguments, fields and elements leave their address; everything else its value.
bool TCodeGenerator::IsReference(const TSyntaxTree* node) const {
  if (node == nullptr) return false;
  if (node->Category == ctValue) {
    return node->Kind == tkIdentifier && node->SymType != stMethod &&
           node->SymType != stProcedure;
  }
  if (node->IsSymbol(syDot)) {
    const TSyntaxTree* member = node->Right;
    if (member == nullptr) return false;
    return member->SymType != stMethod && !member->IsSymbol(syLeftParen);
  }
  return node->IsSymbol(syLeftBracket);
}

// A "char" is read as a word and cut to its low byte, and so is a char operand that a
// typecast widened to "int" or "float".
void TCodeGenerator::LoadValue(const TSyntaxTree* node) {
  if (IsReference(node)) Emit("\t\t; get value\r\n\t\tMOV\tEAX, [EAX]\r\n");
  if (node != nullptr && (node->Type == tyChar || node->CharOperand != 0)) {
    Emit("\t\tMOVZX\tEAX, AL\r\n");
  }
}

// Only "cdecl" leaves the arguments to the caller.
void TCodeGenerator::EmitCallCleanup(const TDefinition* procedure) {
  if (procedure == nullptr || (procedure->Flags & ccMask) != ccCdecl) return;
  std::int32_t words = ArgumentWords(procedure);
  if (words == 0) return;
  EmitWithNumber("\t\tADD\tESP, ", words * 4, "\r\n");
}

// x.m: the object pointer of x in EAX, then the field's address or the method's result.
// Only a "super" object selects the parent's table for the virtual call that follows.
void TCodeGenerator::EmitMemberSelection(TSyntaxTree* node) {
  TSyntaxTree* object = node->Left;
  EmitExpression(object);
  LoadValue(object);
  TSyntaxTree* member = node->Right;
  if (member == nullptr) Error(node, msgInternalError);
  if (member->Category == ctValue) {
    if (member->SymType != stField && member->SymType != stMethod) Error(member, msgInternalError);
  } else if (member->Left == nullptr) {
    Error(member, msgInternalError);
  } else if (member->Left->SymType != stMethod) {
    Error(member->Left, msgInternalError);
  }
  SuperCall = IsSuperValue(object) ? 1 : 0;
  EmitExpression(member);
}

// x[i]: texts and "char" arrays by byte, all other arrays by 4-byte element.
void TCodeGenerator::EmitIndexing(TSyntaxTree* node) {
  TSyntaxTree* array = node->Left;
  if (array == nullptr) Error(node, msgInternalError);
  EmitExpression(node->Right);
  LoadValue(node->Right);
  Emit("\t\tPUSH\tEAX\r\n\t\t; [] operation\r\n");
  EmitExpression(array);
  LoadValue(array);
  Emit("\t\tPOP\tEBX\r\n");
  if (array->Type == tyStr || array->Type == (tyArray | tyChar)) {
    Emit("\t\tADD\tEAX, EBX\r\n");
  } else {
    Emit("\t\tLEA\tEAX, [EAX + EBX * 4]\r\n");
  }
}
