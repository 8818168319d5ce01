// TCodeGenerator, operators: EmitOperation and the code of unary operators, increments and
// decrements, assignments and compound assignments, the two-operand operators and the
// conditional "if" expression. Operands are computed into EAX, a first operand waits on the
// stack, the result ends in EAX; arithmetic is 32-bit and signed (IMUL, CDQ with IDIV, the
// signed SETcc), ">>" is a logical shift, and "&&" and "||" evaluate both operands. Member
// selection, indexing and calls are in expressions.cpp.
#include "codegen/code_generator.h"

namespace {

bool IsAssignmentOperator(std::int32_t symbol) {
  return symbol == syAssign || (symbol >= syShlAssign && symbol <= syXorAssign);
}

// The code of a two-operand operator once the left value is in EAX and the right in EBX;
// empty for symbols that are no such operator (".." or "," outside their constructs).
// The "MOV EAX, 0" before a SETcc keeps the flags and clears the upper bits, so comparisons
// and logical operators yield exactly 0 or 1.
std::string_view BinaryCode(std::int32_t symbol) {
  switch (symbol) {
    case syPlus: return "\t\tADD\tEAX, EBX\r\n";
    case syMinus: return "\t\tSUB\tEAX, EBX\r\n";
    case syStar: return "\t\tIMUL\tEBX\r\n";
    case sySlash: return "\t\tCDQ\r\n\t\tIDIV\tEBX\r\n";
    case syPercent: return "\t\tCDQ\r\n\t\tIDIV\tEBX\r\n\t\tMOV\tEAX, EDX\r\n";
    case syAmpersand: return "\t\tAND\tEAX, EBX\r\n";
    case syBar: return "\t\tOR\tEAX, EBX\r\n";
    case syCaret: return "\t\tXOR\tEAX, EBX\r\n";
    case syShl: return "\t\tMOV\tCL, BL\r\n\t\tSHL\tEAX, CL\r\n";
    case syShr: return "\t\tMOV\tCL, BL\r\n\t\tSHR\tEAX, CL\r\n";
    case syLogicalAnd:
      return "\t\tTEST\tEAX, EAX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETNZ\tAL\r\n"
             "\t\tTEST\tEBX, EBX\r\n\t\tMOV\tEBX, 0\r\n\t\tSETNZ\tBL\r\n\t\tAND\tAL, BL\r\n";
    case syLogicalOr:
      return "\t\tOR\tEAX, EBX\r\n\t\tTEST\tEAX, EAX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETNZ\tAL\r\n";
    case syEqual: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETE\tAL\r\n";
    case syNotEqual: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETNE\tAL\r\n";
    case syGreaterEqual: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETGE\tAL\r\n";
    case syLessEqual: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETLE\tAL\r\n";
    case syGreater: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETG\tAL\r\n";
    case syLess: return "\t\tCMP\tEAX, EBX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETL\tAL\r\n";
    default: return {};
  }
}

// The memory-operand forms of "=", "+=", "-=", "&=", "|=" and "^=": the byte form for a
// "char" target, the dword form otherwise; empty for the other assignment operators.
struct TStoreForm {
  std::string_view Byte;
  std::string_view Dword;
};

TStoreForm StoreCode(std::int32_t symbol) {
  switch (symbol) {
    case syAssign: return {"\t\tMOV\t[EAX], BL\r\n", "\t\tMOV\t[EAX], EBX\r\n"};
    case syAddAssign: return {"\t\tADD\t[EAX], BL\r\n", "\t\tADD\t[EAX], EBX\r\n"};
    case sySubAssign: return {"\t\tSUB\t[EAX], BL\r\n", "\t\tSUB\t[EAX], EBX\r\n"};
    case syBitAndAssign: return {"\t\tAND\t[EAX], BL\r\n", "\t\tAND\t[EAX], EBX\r\n"};
    case syBitOrAssign: return {"\t\tOR\t[EAX], BL\r\n", "\t\tOR\t[EAX], EBX\r\n"};
    case syXorAssign: return {"\t\tXOR\t[EAX], BL\r\n", "\t\tXOR\t[EAX], EBX\r\n"};
    default: return {};
  }
}

bool IsConditionalLink(const TSyntaxTree* node) {
  return node->Category == ctOperation && node->Kind == tkReservedWord &&
         (node->Value == rwIf || node->Value == rwElsif);
}

}  // namespace

// Symbols: ".", "[" and "(" (expressions.cpp), then one-operand forms, assignments and the
// two-operand operators; the operands of the last two see SuperCall cleared. Reserved
// words: the conditional expression; any other node gives no code.
void TCodeGenerator::EmitOperation(TSyntaxTree* node) {
  if (node == nullptr) return;
  if (node->Kind != tkSymbol) {
    if (node->IsWord(rwIf)) EmitConditional(node);
    return;
  }
  switch (node->Value) {
    case syDot: EmitMemberSelection(node); return;
    case syLeftBracket: EmitIndexing(node); return;
    case syLeftParen:
      if (node->Type & tyArray) {
        EmitConstantArray(node);
      } else {
        EmitCall(node);
      }
      return;
    default: break;
  }
  if (node->Left == nullptr || node->Right == nullptr) {
    EmitOneOperand(node);
    return;
  }
  std::int32_t savedSuperCall = SuperCall;
  SuperCall = 0;
  if (IsAssignmentOperator(node->Number())) {
    EmitAssignment(node);
  } else {
    EmitBinary(node);
  }
  SuperCall = savedSuperCall;
}

// A prefix operator (operand in Right), an increment or decrement, or "=" without a value.
void TCodeGenerator::EmitOneOperand(TSyntaxTree* node) {
  std::int32_t symbol = node->Number();
  if (symbol == syIncrement || symbol == syDecrement) {
    EmitIncrement(node);
    return;
  }
  if (node->Right == nullptr) {
    if (symbol != syAssign) Error(node, msgInternalError);
    Emit("\t\t; empty assignment: no code generated\r\n");
    return;
  }
  EmitExpression(node->Right);
  LoadValue(node->Right);
  Emit("\t\t; unary operation\r\n");
  switch (symbol) {
    case syTilde: Emit("\t\tNOT\tEAX\r\n"); break;
    case syMinus: Emit("\t\tNEG\tEAX\r\n"); break;
    case syPlus: break;
    case syExclamation: Emit("\t\tTEST\tEAX, EAX\r\n\t\tMOV\tEAX, 0\r\n\t\tSETE\tAL\r\n"); break;
    default: Error(node, msgInternalError);
  }
}

// Postfix (operand in Left) yields the old value, prefix (operand in Right) the new one.
// The node's own type chooses the byte or dword form.
void TCodeGenerator::EmitIncrement(TSyntaxTree* node) {
  std::string_view instruction = node->IsSymbol(syIncrement) ? "\t\tINC\t" : "\t\tDEC\t";
  bool postfix = node->Left != nullptr;
  TSyntaxTree* operand = postfix ? node->Left : node->Right;
  if (!IsReference(operand)) Error(node, msgLvalueRequired);
  EmitExpression(operand);
  if (postfix) {
    Emit("\t\t; postfix inc/dec operation\r\n\t\tMOV\tEBX, [EAX]\r\n");
  } else {
    Emit("\t\t; prefix inc/dec operation\r\n");
  }
  Emit(instruction);
  EmitText(SizeName(node->Type));
  EmitText(" ptr [EAX]\r\n");
  Emit(postfix ? "\t\tMOV\tEAX, EBX\r\n" : "\t\tMOV\tEAX, [EAX]\r\n");
}

// The value goes to EBX, the target's address to EAX; the node's own type chooses the byte
// form ("char") or the dword form. For a "char" target the right-hand value is cut to a byte
// (the EBX mask of "/=" and "%=", the BL test of "&&=" and "||=") only when the right
// operand is itself a "char": an "int" value takes part whole, as in c = c % v. "*=" masks
// both always; the low byte of a product does not depend on the upper bits of its factors.
void TCodeGenerator::EmitAssignment(TSyntaxTree* node) {
  std::int32_t symbol = node->Number();
  bool byteForm = node->Type == tyChar;
  bool byteValue = byteForm && node->Right->Type == tyChar;
  EmitExpression(node->Right);
  LoadValue(node->Right);
  Emit("\t\tPUSH\tEAX\r\n");
  if (!IsReference(node->Left)) Error(node, msgLvalueRequired);
  EmitExpression(node->Left);
  Emit("\t\tPOP\tEBX\r\n\t\t; assignment\r\n");
  switch (symbol) {
    case syShlAssign:
    case syShrAssign:
      Emit(symbol == syShlAssign ? "\t\tMOV\tCL, BL\r\n\t\tSHL\t" : "\t\tMOV\tCL, BL\r\n\t\tSHR\t");
      EmitText(SizeName(node->Type));
      EmitText(" ptr [EAX], CL\r\n");
      break;
    case syAndAssign:
    case syOrAssign:
      Emit(byteForm ? "\t\tMOV\tECX, [EAX]\r\n\t\tTEST\tCL, CL\r\n"
                    : "\t\tMOV\tECX, [EAX]\r\n\t\tTEST\tECX, ECX\r\n");
      Emit("\t\tMOV\tECX, 0\r\n\t\tSETNZ\tCL\r\n");
      Emit(byteValue ? "\t\tTEST\tBL, BL\r\n" : "\t\tTEST\tEBX, EBX\r\n");
      Emit("\t\tMOV\tEBX, 0\r\n\t\tSETNZ\tBL\r\n");
      Emit(symbol == syAndAssign ? "\t\tAND\tCL, BL\r\n" : "\t\tOR\tCL, BL\r\n");
      Emit(byteForm ? "\t\tMOV\t[EAX], CL\r\n" : "\t\tMOV\t[EAX], ECX\r\n");
      break;
    case syMulAssign:
    case syDivAssign:
    case syModAssign:
      Emit("\t\tPUSH\tEDI\r\n\t\tMOV\tEDI, EAX\r\n\t\tMOV\tEAX, [EAX]\r\n");
      if (byteForm) Emit("\t\tAND\tEAX, 0FFh\r\n");
      if (byteForm && (symbol == syMulAssign || byteValue)) Emit("\t\tAND\tEBX, 0FFh\r\n");
      Emit(symbol == syMulAssign ? "\t\tIMUL\tEBX\r\n" : "\t\tCDQ\r\n\t\tIDIV\tEBX\r\n");
      if (symbol == syModAssign) Emit("\t\tMOV\tEAX, EDX\r\n");
      Emit(byteForm ? "\t\tMOV\t[EDI], AL\r\n" : "\t\tMOV\t[EDI], EAX\r\n");
      Emit("\t\tMOV\tEAX, EDI\r\n\t\tPOP\tEDI\r\n");
      break;
    default: {
      TStoreForm store = StoreCode(symbol);
      Emit(byteForm ? store.Byte : store.Dword);
      break;
    }
  }
  Emit(byteForm ? "\t\tMOV\tAL, [EAX]\r\n" : "\t\tMOV\tEAX, [EAX]\r\n");
}

// Left value in EAX, right value in EBX; a "char" operand is masked to its byte.
void TCodeGenerator::EmitBinary(TSyntaxTree* node) {
  EmitExpression(node->Left);
  LoadValue(node->Left);
  Emit("\t\tPUSH\tEAX\r\n");
  EmitExpression(node->Right);
  LoadValue(node->Right);
  Emit("\t\tMOV\tEBX, EAX\r\n\t\tPOP\tEAX\r\n");
  if (node->Left->Type == tyChar) Emit("\t\tAND\tEAX, 0FFh\r\n");
  if (node->Right->Type == tyChar) Emit("\t\tAND\tEBX, 0FFh\r\n");
  Emit(BinaryCode(node->Number()));
}

// if p x elsif q y else z: Middle the condition, Left its value, Right the next link or the
// final value. The N taken after the last test is numbered but never written.
void TCodeGenerator::EmitConditional(TSyntaxTree* node) {
  TLabel end = MakeLabel();
  TLabel next = MakeLabel();
  for (TSyntaxTree* link = node; link != nullptr;) {
    if (!IsConditionalLink(link)) {
      Emit("\t\t; \"if\" operation: negative branch\r\n");
      EmitExpression(link);
      LoadValue(link);
      break;
    }
    Emit("\t\t; \"if\" operation: positive branch\r\n");
    EmitExpression(link->Middle);
    LoadValue(link->Middle);
    Emit("\t\tTEST\tEAX, EAX\r\n");
    EmitJump("\t\tJZ\t", next);
    EmitExpression(link->Left);
    LoadValue(link->Left);
    EmitJump("\t\tJMP\t", end);
    EmitLabel(next);
    next = MakeLabel();
    link = link->Right;
  }
  EmitLabel(end);
}
