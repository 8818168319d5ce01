// TTasmBridge, instructions: checks each instruction of the subset against its operand
// forms, infers the operand size as TASM does (a register fixes it, otherwise the type of
// a memory operand or a PTR override; a memory operand without any type where a size is
// needed is an error, as in TASM), and writes it in AT&T syntax with a size suffix.
// RET inside a PROC with a frame gets the exit sequence; RETN stays a bare return.
#include "platform/bridge/tasm_bridge.h"

#include <map>
#include <set>

namespace v02as {

int BridgeRegisterSize(const std::string& lowerName);

namespace {

// Label is a code label used without OFFSET. Only jumps and calls keep it as a target; the other
// instructions that take one turn it into Mem.
enum class OpKind { Reg, Imm, Mem, Label };

// One operand after classification. Size 0 means that the operand does not fix a size, as with a
// plain number or untyped memory; Reg is filled for OpKind::Reg only.
struct TOperand {
  OpKind Kind = OpKind::Imm;
  int Size = 0;
  std::string Text;
  std::string Reg;
};

// The condition part of SETcc and Jcc. AT&T syntax uses the same names, so these mnemonics are
// written unchanged.
const std::set<std::string>& ConditionCodes() {
  static const std::set<std::string> cc = {"a",  "ae", "b",  "be", "c",   "e",  "g",   "ge", "l",   "le", "na",
                                           "nae", "nb", "nbe", "nc", "ne", "ng", "nge", "nl", "nle", "no", "np",
                                           "ns", "nz", "o",  "p",  "pe", "po", "s",   "z"};
  return cc;
}

// Everything except 1 and 2 gives 'l', so an unknown size of 0 must be dealt with before the call.
char Suffix(int size) { return size == 1 ? 'b' : size == 2 ? 'w' : 'l'; }

// Instructions without operands and their AT&T spelling.
const std::map<std::string, std::string>& NoOperandInstructions() {
  // Keys are lower case. The REP handling takes its string instructions from this table as well,
  // so REP MOVSD becomes "rep movsl".
  static const std::map<std::string, std::string> table = {
      {"leave", "leave"},   {"cdq", "cltd"},      {"cwd", "cwtd"},      {"cwde", "cwtl"},    {"cbw", "cbtw"},
      {"nop", "nop"},       {"pushad", "pushal"}, {"popad", "popal"},   {"pushfd", "pushfl"}, {"popfd", "popfl"},
      {"pushf", "pushfl"},  {"popf", "popfl"},    {"cld", "cld"},       {"std", "std"},      {"clc", "clc"},
      {"stc", "stc"},       {"cmc", "cmc"},       {"lahf", "lahf"},     {"sahf", "sahf"},    {"int3", "int3"},
      {"movsb", "movsb"},   {"movsw", "movsw"},   {"movsd", "movsl"},   {"stosb", "stosb"},  {"stosw", "stosw"},
      {"stosd", "stosl"},   {"lodsb", "lodsb"},   {"lodsw", "lodsw"},   {"lodsd", "lodsl"},  {"scasb", "scasb"},
      {"scasw", "scasw"},   {"scasd", "scasl"},   {"cmpsb", "cmpsb"},   {"cmpsw", "cmpsw"},  {"cmpsd", "cmpsl"}};
  return table;
}

}  // namespace

// Writes the return for RET (bare is false) and RETN (bare is true). bytes stays -1 when no count
// is given, which keeps a missing count apart from an explicit RET 0.
bool TTasmBridge::EmitReturn(const std::vector<TasmToken>& t, std::size_t start, bool bare) {
  std::int64_t bytes = -1;
  if (start < t.size()) {
    if (!ParseConstant(t, start, bytes)) return false;
    if (bytes < 0 || bytes > 65535) return Error("return count out of range");
  }
  // A frame that only the debug information made has no LEAVE in the module before RETN.
  bool madeFrame = HasFrame() && ArgBytes == 0 && LocalBytes == 0;
  // RET takes down any frame itself. RETN does so only for a frame without arguments and locals,
  // and not after a LEAVE, which would otherwise be followed by a second pop of EBP.
  bool exit = !bare ? HasFrame() : madeFrame && !LeavePending;
  if (exit) {
    EmitExitSequence();
    // Under STDCALL a plain RET of a PROC with arguments removes them.
    if (!bare && bytes < 0 && ProcModel == Model::Stdcall && ArgBytes != 0) bytes = ArgBytes;
  }
  // In a STDCALL PROC with 8 argument bytes, RET gives "ret $8"; a written count takes precedence,
  // so RET 4 gives "ret $4".
  Emit(bytes < 0 ? "\tret\n" : "\tret $" + std::to_string(bytes) + "\n");
  // Code after a return inside the PROC runs in the frame again.
  if (Debug.Enabled() && InProc && (exit || LeavePending)) Emit("\t.cfi_restore_state\n");
  // The state saved at LEAVE has been used up, so the next return or LEAVE in this PROC starts
  // afresh.
  LeavePending = false;
  return true;
}

// Takes the frame down: restoring ESP from EBP drops the locals and anything still pushed, and
// only then is the saved EBP on top of the stack.
void TTasmBridge::EmitExitSequence() {
  if (!Debug.Enabled()) {
    Emit("\tmovl %ebp, %esp\n\tpopl %ebp\n");
    return;
  }
  // Same instructions, with the unwind rules kept in step. After the pop only the return address
  // is left, so the CFA is ESP + 4. The remembered state is popped by EmitReturn after the ret;
  // each remember needs its restore.
  Emit("\t.cfi_remember_state\n\tmovl %ebp, %esp\n\tpopl %ebp\n\t.cfi_def_cfa %esp, 4\n\t.cfi_restore %ebp\n");
}

// Handles one instruction whose mnemonic is at t[start]. Prefixes, returns and operand-free
// instructions are dealt with first; for the rest the operands are parsed, classified and then
// checked by instruction group. Returns false after an error.
bool TTasmBridge::ProcessInstruction(const std::vector<TasmToken>& t, std::size_t start) {
  std::string mnemonic = Lower(t[start].Text);
  if (t[start].Kind != TokKind::Name) return Error("instruction expected");
  if (CurrentSegment != Segment::Code) {
    return Error("instruction " + t[start].Text + " outside the code segment");
  }
  if (!StartBody()) return false;

  // Prefixed string instructions: REP MOVSB and the like.
  if (mnemonic == "rep" || mnemonic == "repe" || mnemonic == "repz" || mnemonic == "repne" || mnemonic == "repnz") {
    if (start + 2 != t.size()) return Error(t[start].Text + " needs one string instruction");
    std::string op = Lower(t[start + 1].Text);
    auto it = NoOperandInstructions().find(op);
    // Both tests are needed: NOP is in the table but is no string instruction, and MOVSX starts
    // like one but is not in the table.
    bool stringOp = op.rfind("movs", 0) == 0 || op.rfind("stos", 0) == 0 || op.rfind("lods", 0) == 0 ||
                    op.rfind("scas", 0) == 0 || op.rfind("cmps", 0) == 0;
    if (it == NoOperandInstructions().end() || !stringOp) return Error(t[start].Text + " needs a string instruction");
    Emit("\t" + mnemonic + " " + it->second + "\n");
    return true;
  }

  if (mnemonic == "ret") return EmitReturn(t, start + 1, false);
  if (mnemonic == "retn") return EmitReturn(t, start + 1, true);

  auto noOperand = NoOperandInstructions().find(mnemonic);
  if (noOperand != NoOperandInstructions().end()) {
    if (start + 1 != t.size()) return Error(t[start].Text + " takes no operand");
    // LEAVE takes the frame down ahead of the return. LeavePending tells EmitReturn that this has
    // happened, and keeps a second LEAVE from saving the unwind state again.
    bool leave = mnemonic == "leave" && Debug.Enabled() && HasFrame() && !LeavePending;
    // Must come before the instruction, while the rules still describe the intact frame that code
    // after the return goes back to.
    if (leave) Emit("\t.cfi_remember_state\n");
    Emit("\t" + noOperand->second + "\n");
    if (leave) {
      Emit("\t.cfi_def_cfa %esp, 4\n\t.cfi_restore %ebp\n");
      LeavePending = true;
    }
    return true;
  }

  std::vector<TValue> values;
  if (!SplitOperands(t, start + 1, values)) return false;
  bool undefined = false;
  for (const TValue& v : values) undefined |= v.Undefined;
  // In the first run a forward reference has no value yet; nothing is written then.
  if (undefined && Pass == 1) return true;

  std::vector<TOperand> ops;
  for (const TValue& v : values) {
    TOperand op;
    // The order of these tests matters: a lone register also has a non-empty Regs and would
    // otherwise be taken for memory.
    if (v.Regs.size() == 1 && v.Regs[0].second == 1 && !v.Mem && v.K == 0 && v.Sym.empty()) {
      op.Kind = OpKind::Reg;
      op.Reg = v.Regs[0].first;
      op.Size = BridgeRegisterSize(op.Reg);
      if (v.Size != 0 && v.Size != op.Size) return Error("PTR type does not match register " + op.Reg);
    } else if (v.Mem || !v.Regs.empty()) {
      op.Kind = OpKind::Mem;
      // An override beats the declared type: BYTE PTR X has size 1 even if X is a DWORD.
      op.Size = v.Size != 0 ? v.Size : v.TypeSize;
      int scaled = 0;
      for (const auto& [reg, scale] : v.Regs) {
        if (BridgeRegisterSize(reg) != 4) return Error("only 32-bit registers can address memory");
        if (scale != 1) ++scaled;
        if (scale != 1 && reg == "esp") return Error("ESP cannot be a scaled index");
      }
      // An address has room for one scaled index, and ESP cannot be the index, so two scaled
      // registers or ESP twice cannot be encoded.
      if (scaled > 1 || (v.Regs.size() == 2 && v.Regs[0].first == "esp" && v.Regs[1].first == "esp")) {
        return Error("invalid address");
      }
    } else if (v.CodeLabel && !v.Offset) {
      op.Kind = OpKind::Label;
    } else {
      op.Kind = OpKind::Imm;
      op.Size = v.Size;
      // A plain number keeps size 0 and adapts to the other operand, but an address takes 4 bytes.
      if (!v.Sym.empty() && op.Size == 0) op.Size = 4;
    }
    // FormatOperand would write a code label as an immediate with "$"; FormatMemory gives the bare
    // name that both a jump target and a memory operand need.
    op.Text = op.Kind == OpKind::Label ? FormatMemory(v) : FormatOperand(v);
    ops.push_back(op);
  }
  // Returns false after reporting the error, so each group can leave at once.
  auto need = [&](std::size_t n) {
    if (ops.size() != n) return Error(t[start].Text + " needs " + std::to_string(n) + " operand(s)");
    return true;
  };
  // Outside a jump, a code label stands for the memory at that label (MASM).
  auto labelAsMemory = [&](TOperand& op) {
    if (op.Kind == OpKind::Label) op.Kind = OpKind::Mem;
  };
  // Expects the operands in AT&T order, source first and destination last, the reverse of the
  // source text. It returns true so that a group can end with it.
  auto emit = [&](const std::string& name, const std::vector<std::string>& operands) {
    std::string line = "\t" + name;
    for (std::size_t k = 0; k < operands.size(); ++k) line += (k == 0 ? " " : ", ") + operands[k];
    Emit(line + "\n");
    return true;
  };

  static const std::set<std::string> alu2 = {"mov", "add", "sub", "and", "or", "xor", "cmp", "test", "adc", "sbb", "xchg"};
  if (alu2.count(mnemonic)) {
    if (!need(2)) return false;
    labelAsMemory(ops[0]);
    labelAsMemory(ops[1]);
    TOperand& dst = ops[0];
    TOperand& src = ops[1];
    if (dst.Kind == OpKind::Imm) return Error("the first operand of " + t[start].Text + " cannot be a constant");
    if (dst.Kind == OpKind::Mem && src.Kind == OpKind::Mem) return Error("two memory operands");
    if (mnemonic == "xchg" && src.Kind == OpKind::Imm) return Error("XCHG with a constant");
    // Either operand can fix the size: MOV [EAX], CL takes 1 from CL and gives "movb %cl, (%eax)".
    // In MOV [EAX], 5 neither does, and the size must be written.
    int size = dst.Size;
    if (src.Size != 0) {
      if (size != 0 && size != src.Size) return Error("operand types do not match");
      size = src.Size;
    }
    if (size == 0) return Error("operand size unknown: use BYTE PTR or DWORD PTR");
    // An address counts 4 bytes, so this is reached when a PTR override has narrowed it, as in MOV
    // AL, BYTE PTR OFFSET X.
    if (src.Kind == OpKind::Imm && (size == 1 || size == 2) && !values[1].Sym.empty()) {
      return Error("an address does not fit in " + std::to_string(size) + " byte(s)");
    }
    return emit(mnemonic + Suffix(size), {src.Text, dst.Text});
  }

  static const std::set<std::string> unary = {"inc", "dec", "neg", "not", "mul", "div", "idiv"};
  // IMUL with one operand has the same form as MUL; with two or three it goes on to the next
  // group.
  if (unary.count(mnemonic) || (mnemonic == "imul" && ops.size() == 1)) {
    if (!need(1)) return false;
    labelAsMemory(ops[0]);
    if (ops[0].Kind == OpKind::Imm) return Error(t[start].Text + " of a constant");
    if (ops[0].Size == 0) return Error("operand size unknown: use BYTE PTR or DWORD PTR");
    return emit(mnemonic + Suffix(ops[0].Size), {ops[0].Text});
  }

  if (mnemonic == "imul") {
    if (ops.size() != 2 && ops.size() != 3) return Error("IMUL needs 1, 2 or 3 operands");
    if (ops[0].Kind != OpKind::Reg || ops[0].Size == 1) return Error("IMUL needs a 16- or 32-bit register first");
    labelAsMemory(ops[1]);
    // The second operand may be a constant here: IMUL ECX, 10 gives "imull $10, %ecx".
    if (ops.size() == 2) {
      if (ops[1].Size != 0 && ops[1].Size != ops[0].Size) return Error("operand types do not match");
      return emit("imul" + std::string(1, Suffix(ops[0].Size)), {ops[1].Text, ops[0].Text});
    }
    if (ops[2].Kind != OpKind::Imm) return Error("the third operand of IMUL must be a constant");
    if (ops[1].Kind == OpKind::Imm) return Error("the second operand of IMUL cannot be a constant");
    // All three operands are reversed: IMUL EAX, [EBX], 10 gives "imull $10, (%ebx), %eax".
    return emit("imul" + std::string(1, Suffix(ops[0].Size)), {ops[2].Text, ops[1].Text, ops[0].Text});
  }

  if (mnemonic == "push" || mnemonic == "pop") {
    if (!need(1)) return false;
    labelAsMemory(ops[0]);
    if (mnemonic == "pop" && ops[0].Kind == OpKind::Imm) return Error("POP into a constant");
    // The stack works in 32-bit units by default, so a constant or untyped memory counts as 4
    // bytes: PUSH 5 gives "pushl $5", while PUSH AX gives "pushw %ax".
    int size = ops[0].Size == 0 ? 4 : ops[0].Size;
    if (size == 1) return Error(t[start].Text + " of a byte");
    return emit(mnemonic + Suffix(size), {ops[0].Text});
  }

  if (mnemonic == "lea") {
    if (!need(2)) return false;
    labelAsMemory(ops[1]);
    if (ops[0].Kind != OpKind::Reg || ops[0].Size == 1) return Error("LEA needs a 16- or 32-bit register first");
    if (ops[1].Kind != OpKind::Mem) return Error("LEA needs a memory operand");
    // LEA computes an address and reads nothing, so the type of the memory operand is not checked
    // and the register alone sets the suffix.
    return emit(std::string("lea") + Suffix(ops[0].Size), {ops[1].Text, ops[0].Text});
  }

  if (mnemonic == "movzx" || mnemonic == "movsx") {
    if (!need(2)) return false;
    labelAsMemory(ops[1]);
    if (ops[0].Kind != OpKind::Reg || ops[0].Size == 1) return Error(t[start].Text + " needs a 16- or 32-bit register first");
    if (ops[1].Kind == OpKind::Imm) return Error(t[start].Text + " of a constant");
    int from = ops[1].Size;
    if (from == 0) return Error("operand size unknown: use BYTE PTR or WORD PTR");
    if (from >= ops[0].Size) return Error(t[start].Text + " needs a smaller source operand");
    // The AT&T name holds both sizes, source first: MOVZX EAX, BYTE PTR [ESI] gives "movzbl
    // (%esi), %eax".
    std::string name = std::string(mnemonic == "movzx" ? "movz" : "movs") + Suffix(from) + Suffix(ops[0].Size);
    return emit(name, {ops[1].Text, ops[0].Text});
  }

  static const std::set<std::string> shifts = {"shl", "shr", "sal", "sar", "rol", "ror", "rcl", "rcr"};
  if (shifts.count(mnemonic)) {
    if (!need(2)) return false;
    labelAsMemory(ops[0]);
    if (ops[0].Kind == OpKind::Imm) return Error(t[start].Text + " of a constant");
    if (ops[0].Size == 0) return Error("operand size unknown: use BYTE PTR or DWORD PTR");
    // The count has no part in the operand size: SHL DWORD PTR [EAX], CL is a 4-byte shift. A
    // constant with a symbol is an address and is refused.
    bool count = (ops[1].Kind == OpKind::Reg && ops[1].Reg == "cl") || (ops[1].Kind == OpKind::Imm && values[1].Sym.empty());
    if (!count) return Error("shift count must be CL or a constant");
    return emit(mnemonic + Suffix(ops[0].Size), {ops[1].Text, ops[0].Text});
  }

  if (mnemonic.size() > 3 && mnemonic.rfind("set", 0) == 0 && ConditionCodes().count(mnemonic.substr(3))) {
    if (!need(1)) return false;
    labelAsMemory(ops[0]);
    // SETcc writes exactly one byte, so untyped memory is accepted and no size suffix is needed.
    if (ops[0].Kind == OpKind::Imm || (ops[0].Size != 0 && ops[0].Size != 1)) {
      return Error(t[start].Text + " needs a byte register or byte memory");
    }
    return emit(mnemonic, {ops[0].Text});
  }

  bool conditionalJump = mnemonic.size() > 1 && mnemonic[0] == 'j' && ConditionCodes().count(mnemonic.substr(1));
  // JECXZ and the LOOP forms are listed by name because what follows their first letter is not a
  // condition code. They share the rule that the target must be a code label.
  if (conditionalJump || mnemonic == "jecxz" || mnemonic == "loop" || mnemonic == "loope" || mnemonic == "loopne" ||
      mnemonic == "loopz" || mnemonic == "loopnz") {
    if (!need(1)) return false;
    if (ops[0].Kind != OpKind::Label) return Error(t[start].Text + " needs a code label");
    return emit(mnemonic, {ops[0].Text});
  }

  if (mnemonic == "jmp" || mnemonic == "call") {
    if (!need(1)) return false;
    // AT&T marks an indirect target with "*": CALL EAX gives "call *%eax", while a label is
    // written bare. Untyped memory is accepted, since a near target in memory is a DWORD. Each
    // case returns, so control does not run on into the checks below.
    switch (ops[0].Kind) {
      case OpKind::Label:
        return emit(mnemonic, {ops[0].Text});
      case OpKind::Reg:
        if (ops[0].Size != 4) return Error(t[start].Text + " through a register needs a 32-bit register");
        return emit(mnemonic, {"*" + ops[0].Text});
      case OpKind::Mem:
        if (ops[0].Size != 0 && ops[0].Size != 4) return Error(t[start].Text + " through memory needs a DWORD");
        return emit(mnemonic, {"*" + ops[0].Text});
      case OpKind::Imm:
        return Error(t[start].Text + " to a constant");
    }
  }

  if (mnemonic == "int") {
    if (!need(1)) return false;
    // An address is an Imm as well, so the symbol has to be excluded separately. INT 3 gives "int
    // $3".
    if (ops[0].Kind != OpKind::Imm || !values[0].Sym.empty()) return Error("INT needs a constant");
    return emit("int", {ops[0].Text});
  }

  // Reached by mnemonics that no group took. Their operands have been parsed by then, so a mistake
  // in an operand is reported before the unknown name.
  return Error("instruction or directive '" + t[start].Text + "' is outside the supported subset");
}

}  // namespace v02as
