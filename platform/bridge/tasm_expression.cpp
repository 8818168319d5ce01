// TTasmBridge, expressions: the operand grammar of MASM mode as the generated code and
// asm statements use it, from loosest to tightest binding:
//   expression := and {("OR" | "XOR") and}
//   and        := not {"AND" not}
//   not        := "NOT" not | compare
//   compare    := add [("EQ" | "NE" | "LT" | "LE" | "GT" | "GE") add]
//   add        := mul {("+" | "-") mul}
//   mul        := unary {("*" | "/" | "MOD" | "SHL" | "SHR") unary}
//   unary      := ("-" | "+") unary | type "PTR" unary | "OFFSET" unary | "SHORT" unary | dot
//   dot        := primary {"." primary | "[" expression "]"}
//   primary    := number | character constant | name | register | "(" expression ")" | "[" expression "]"
// A value is a sum of registers (with scale factors), at most one relocatable symbol and a
// number; brackets, typed data labels, ARG and LOCAL names make it a memory reference.
// A structure name counts 0 and a member its offset, so [EAX.TItem.TItem?Name$s] is
// [EAX + offset] with the member's type.
#include "platform/bridge/tasm_bridge.h"

namespace v02as {

namespace {

// Returns the width in bytes of a general register, or 0 for any other word, so ResolveName can
// use it as the test for a register too. The match is exact and the tables are lower case, so
// callers must pass a lower-cased name.
int RegisterSize(const std::string& name) {
  static const char* const regs32[] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp"};
  static const char* const regs16[] = {"ax", "bx", "cx", "dx", "si", "di", "bp", "sp"};
  static const char* const regs8[] = {"al", "ah", "bl", "bh", "cl", "ch", "dl", "dh"};
  for (const char* r : regs32)
    if (name == r) return 4;
  for (const char* r : regs16)
    if (name == r) return 2;
  for (const char* r : regs8)
    if (name == r) return 1;
  return 0;
}

// 0 means the token is no type word. NEAR has no data size but must still be recognised before
// PTR, hence -1, which ParseUnary turns back into size 0.
int TypeWordSize(const TasmToken& token) {
  if (IsWord(token, "byte")) return 1;
  if (IsWord(token, "word")) return 2;
  if (IsWord(token, "dword")) return 4;
  if (IsWord(token, "near")) return -1;
  return 0;
}

// The bounds check is part of the test, so the parsers can ask about t[i] at the end of the tokens
// and simply get false.
bool IsPunct(const std::vector<TasmToken>& t, std::size_t i, const char* text) {
  return i < t.size() && t[i].Kind == TokKind::Punct && t[i].Text == text;
}

}  // namespace

int BridgeRegisterSize(const std::string& lowerName) { return RegisterSize(lowerName); }

// Parses the tokens from start to the end of the line and accepts a plain number only: a token
// left over, a register, a symbol or a memory reference is an error. An Undefined result is let
// through, so in the first run value can be a placeholder.
bool TTasmBridge::ParseConstant(const std::vector<TasmToken>& t, std::size_t start, std::int64_t& value) {
  std::size_t i = start;
  TValue v;
  if (!ParseExpression(t, i, v)) return false;
  if (i != t.size()) return Error("unexpected '" + t[i].Text + "' after expression");
  if (v.Mem || !v.Regs.empty() || !v.Sym.empty()) return Error("constant expression required");
  value = v.K;
  return true;
}

// Entry point of the recursive descent. It moves i past what it could use and stops without an
// error at the first token that does not fit, so the caller must check what stands there:
// ParseConstant wants the end, SplitOperands a comma, ParsePrimary a closing bracket.
bool TTasmBridge::ParseExpression(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) { return ParseOr(t, i, v); }

// The guard of the operators that work on K alone and would silently drop registers or a symbol.
// An undefined operand passes, because its kind is not known until the symbol is defined in a
// later run.
bool TTasmBridge::ConstantOnly(const TValue& a, const TValue& b, const char* op) {
  if (a.Undefined || b.Undefined) return true;
  if (a.Mem || b.Mem || !a.Regs.empty() || !b.Regs.empty() || !a.Sym.empty() || !b.Sym.empty()) {
    return Error(std::string("operator ") + op + " needs constant operands");
  }
  return true;
}

// OR and XOR share one level and apply from left to right: 1 OR 2 XOR 3 is (1 OR 2) XOR 3 = 0.
bool TTasmBridge::ParseOr(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParseAnd(t, i, v)) return false;
  while (i < t.size() && (IsWord(t[i], "or") || IsWord(t[i], "xor"))) {
    bool isOr = IsWord(t[i], "or");
    ++i;
    TValue r;
    if (!ParseAnd(t, i, r) || !ConstantOnly(v, r, isOr ? "OR" : "XOR")) return false;
    v.K = isOr ? (v.K | r.K) : (v.K ^ r.K);
    v.Undefined |= r.Undefined;
  }
  return true;
}

// Called for each operand of OR, so AND is done first: 1 OR 6 AND 3 takes 6 AND 3 = 2 and then 1
// OR 2 = 3.
bool TTasmBridge::ParseAnd(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParseNot(t, i, v)) return false;
  while (i < t.size() && IsWord(t[i], "and")) {
    ++i;
    TValue r;
    if (!ParseNot(t, i, r) || !ConstantOnly(v, r, "AND")) return false;
    v.K &= r.K;
    v.Undefined |= r.Undefined;
  }
  return true;
}

bool TTasmBridge::ParseNot(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (i < t.size() && IsWord(t[i], "not")) {
    ++i;
    // The recursion allows NOT NOT x. Passing v twice fits the two-operand check to a single
    // operand.
    if (!ParseNot(t, i, v) || !ConstantOnly(v, v, "NOT")) return false;
    // The mask keeps the result a non-negative 32-bit number: NOT 0 is 4294967295, where the
    // 64-bit complement alone would be -1.
    v.K = ~v.K & 0xFFFFFFFFll;
    return true;
  }
  return ParseCompare(t, i, v);
}

// Takes one comparison at most; in A EQ B EQ C the second EQ is left at t[i] for the caller.
bool TTasmBridge::ParseCompare(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParseAdd(t, i, v)) return false;
  static const char* const ops[] = {"eq", "ne", "lt", "le", "gt", "ge"};
  for (int k = 0; k < 6; ++k) {
    if (i < t.size() && IsWord(t[i], ops[k])) {
      ++i;
      TValue r;
      if (!ParseAdd(t, i, r) || !ConstantOnly(v, r, ops[k])) return false;
      // k is the index into ops, so the order of that list and of this chain must agree. The
      // comparison is signed, so -1 LT 0 is true.
      bool result = k == 0 ? v.K == r.K : k == 1 ? v.K != r.K : k == 2 ? v.K < r.K : k == 3 ? v.K <= r.K
                                                                    : k == 4 ? v.K > r.K
                                                                             : v.K >= r.K;
      // MASM's true is all bits set.
      v.K = result ? -1 : 0;
      v.Undefined |= r.Undefined;
      return true;
    }
  }
  return true;
}

// Adds b to a, or subtracts it, and merges the address parts. The rules keep the sum within what
// one operand can hold: one symbol and two registers. On an error a may be half changed, so
// callers must drop it.
bool TTasmBridge::AddValues(TValue& a, const TValue& b, int sign) {
  a.Undefined |= b.Undefined;
  a.K += sign * b.K;
  if (!b.Sym.empty()) {
    if (sign < 0) {
      // Two addresses with the same symbol cancel to a plain distance: OFFSET T + 12 - OFFSET T
      // leaves K = 12 and no symbol.
      if (a.Sym == b.Sym) {
        a.Sym.clear();
        a.CodeLabel = false;
      } else {
        return Error("cannot subtract the address of " + b.Sym);
      }
    } else {
      if (!a.Sym.empty()) return Error("cannot add two addresses");
      a.Sym = b.Sym;
      a.CodeLabel = b.CodeLabel;
    }
  }
  if (!b.Regs.empty()) {
    if (sign < 0) return Error("cannot subtract a register");
    for (const auto& reg : b.Regs) a.Regs.push_back(reg);
    if (a.Regs.size() > 2) return Error("too many registers in one address");
  }
  a.Mem |= b.Mem;
  // The first known size wins, so the left operand decides when both have one. ParseDot overrides
  // this for structure members.
  if (b.Size != 0 && a.Size == 0) a.Size = b.Size;
  if (b.TypeSize != 0 && a.TypeSize == 0) a.TypeSize = b.TypeSize;
  a.Offset |= b.Offset;
  // A sum is no longer a bare structure name; ParseDot sets the flag again after a "." where it
  // still applies.
  a.StructName = false;
  return true;
}

bool TTasmBridge::ParseAdd(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParseMul(t, i, v)) return false;
  while (IsPunct(t, i, "+") || IsPunct(t, i, "-")) {
    int sign = t[i].Text == "+" ? 1 : -1;
    ++i;
    TValue r;
    if (!ParseMul(t, i, r) || !AddValues(v, r, sign)) return false;
  }
  return true;
}

// Applies its operators from left to right until a token is none of them. Words are lower-cased
// into op, so the tests below need one spelling only.
bool TTasmBridge::ParseMul(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParseUnary(t, i, v)) return false;
  for (;;) {
    std::string op;
    if (IsPunct(t, i, "*") || IsPunct(t, i, "/")) {
      op = t[i].Text;
    } else if (i < t.size() && (IsWord(t[i], "mod") || IsWord(t[i], "shl") || IsWord(t[i], "shr"))) {
      op = Lower(t[i].Text);
    } else {
      return true;
    }
    ++i;
    TValue r;
    if (!ParseUnary(t, i, r)) return false;
    if (op == "*" && (v.Regs.size() == 1 || r.Regs.size() == 1)) {
      // A register times a number is an index with a scale factor.
      TValue& reg = v.Regs.size() == 1 ? v : r;
      TValue& num = v.Regs.size() == 1 ? r : v;
      if (!num.Regs.empty() || !num.Sym.empty() || num.Mem || !reg.Sym.empty() || reg.K != 0 ||
          reg.Regs[0].second != 1) {
        return Error("invalid scaled index");
      }
      std::int64_t scale = num.K;
      if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return Error("scale factor must be 1, 2, 4 or 8");
      // A copy is built first because reg and num refer to v and r, and v is about to be
      // overwritten.
      TValue result = reg;
      result.Regs[0].second = static_cast<int>(scale);
      result.Undefined |= num.Undefined;
      v = result;
      continue;
    }
    if (!ConstantOnly(v, r, op.c_str())) return false;
    // A divisor that is not yet defined reads as 0 in the first run, which must not be reported as
    // a division by zero.
    if ((op == "/" || op == "mod") && r.K == 0) {
      if (v.Undefined || r.Undefined) {
        v.K = 0;
        continue;
      }
      return Error("division by zero in expression");
    }
    if (op == "*") v.K *= r.K;
    if (op == "/") v.K /= r.K;
    if (op == "mod") v.K %= r.K;
    // C++ leaves shifts by a negative count or by 64 and more undefined, so those give 0 here. SHR
    // goes through an unsigned type to fill with zero bits.
    if (op == "shl") v.K = (r.K >= 64 || r.K < 0) ? 0 : (v.K << r.K);
    if (op == "shr") v.K = (r.K >= 64 || r.K < 0) ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(v.K) >> r.K);
    v.Undefined |= r.Undefined;
  }
}

// The prefix forms recurse, so they can be stacked, and they bind tighter than the binary
// operators: OFFSET T + 4 is (OFFSET T) + 4.
bool TTasmBridge::ParseUnary(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (IsPunct(t, i, "-") || IsPunct(t, i, "+")) {
    bool negate = t[i].Text == "-";
    ++i;
    if (!ParseUnary(t, i, v)) return false;
    if (negate) {
      if (!v.Regs.empty() || !v.Sym.empty() || v.Mem) return Error("cannot negate an address");
      v.K = -v.K;
    }
    return true;
  }
  // PTR sets Size, the explicit override, and leaves TypeSize, the declared type, as it was. The
  // operand code prefers Size when it is not 0.
  if (i + 1 < t.size() && TypeWordSize(t[i]) != 0 && IsWord(t[i + 1], "ptr")) {
    int size = TypeWordSize(t[i]);
    i += 2;
    if (!ParseUnary(t, i, v)) return false;
    v.Size = size < 0 ? 0 : size;
    return true;
  }
  if (i < t.size() && IsWord(t[i], "offset")) {
    ++i;
    if (!ParseUnary(t, i, v)) return false;
    if (!v.Regs.empty()) return Error("OFFSET of a register expression");
    // OFFSET turns the reference into the address itself, so the memory mark and both sizes go.
    // Sym and K stay: OFFSET T[4] is the address of T plus 4.
    v.Mem = false;
    v.Size = v.TypeSize = 0;
    v.Offset = true;
    v.CodeLabel = false;
    return true;
  }
  // SHORT is accepted and has no effect on the value.
  if (i < t.size() && IsWord(t[i], "short")) {
    ++i;
    return ParseUnary(t, i, v);
  }
  return ParseDot(t, i, v);
}

bool TTasmBridge::ParseDot(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  if (!ParsePrimary(t, i, v)) return false;
  for (;;) {
    if (IsPunct(t, i, ".")) {
      ++i;
      TValue member;
      if (!ParsePrimary(t, i, member)) return false;
      // AddValues clears StructName and keeps the first type size, so both facts are saved before
      // the sum.
      bool wasStruct = v.StructName;
      int memberSize = member.TypeSize;
      // After the dot only a structure name, a member or a plain number may follow. An undefined
      // name is let through, as its kind is not known yet.
      if (!member.StructName && !member.Undefined && (member.Mem || !member.Regs.empty() || !member.Sym.empty())) {
        return Error("structure member expected after '.'");
      }
      member.Mem = false;
      if (!AddValues(v, member, 1)) return false;
      // The last member decides the type: an ARG of size 4 followed by a member of size 1 gives a
      // byte operand.
      if (memberSize != 0) v.TypeSize = memberSize;
      // "Struct.member" alone is the member's offset, a plain number.
      if (wasStruct && v.Regs.empty() && v.Sym.empty()) v.Mem = false;
      // Keeps the mark alive through [EBX].TItem, so that a following member is still seen as
      // belonging to a structure name.
      v.StructName = member.StructName;
      continue;
    }
    if (IsPunct(t, i, "[")) {
      ++i;
      TValue inner;
      if (!ParseExpression(t, i, inner)) return false;
      if (!IsPunct(t, i, "]")) return Error("']' expected");
      ++i;
      // An index in brackets is simply added: T[EBX][4] has symbol T, register EBX and K = 4, and
      // is a memory reference.
      if (!AddValues(v, inner, 1)) return false;
      v.Mem = true;
      continue;
    }
    return true;
  }
}

// Starts from a fresh TValue, so whatever the caller passed in v is lost.
bool TTasmBridge::ParsePrimary(const std::vector<TasmToken>& t, std::size_t& i, TValue& v) {
  v = TValue();
  if (i >= t.size()) return Error("operand expected");
  const TasmToken& tok = t[i];
  if (tok.Kind == TokKind::Number) {
    v.K = tok.Number;
    ++i;
    return true;
  }
  if (tok.Kind == TokKind::String) {
    if (tok.Text.empty() || tok.Text.size() > 4) return Error("character constant of 1 to 4 characters expected");
    std::int64_t value = 0;
    // The first character ends up in the highest byte: 'AB' is 41h * 256 + 42h = 4142h. The
    // unsigned loop variable keeps characters above 7Fh from being sign-extended.
    for (unsigned char c : tok.Text) value = (value << 8) | c;
    v.K = value;
    ++i;
    return true;
  }
  if (IsPunct(t, i, "(")) {
    ++i;
    if (!ParseExpression(t, i, v)) return false;
    if (!IsPunct(t, i, ")")) return Error("')' expected");
    ++i;
    return true;
  }
  if (IsPunct(t, i, "[")) {
    ++i;
    if (!ParseExpression(t, i, v)) return false;
    if (!IsPunct(t, i, "]")) return Error("']' expected");
    ++i;
    v.Mem = true;
    return true;
  }
  if (tok.Kind == TokKind::Name) {
    ++i;
    return ResolveName(tok.Text, v);
  }
  return Error("unexpected '" + tok.Text + "' in expression");
}

// Looks a name up in a fixed order: register, then ARG or LOCAL name of the current PROC, then
// symbol of the module. A frame name therefore hides a module symbol with the same spelling.
bool TTasmBridge::ResolveName(const std::string& spelling, TValue& v) {
  std::string lower = Lower(spelling);
  if (lower == "$") return Error("the location counter $ is outside the subset");
  if (RegisterSize(lower) != 0) {
    v.Regs.push_back({lower, 1});
    return true;
  }
  if (InProc) {
    auto slot = FrameSlots.find(lower);
    if (slot != FrameSlots.end()) {
      // A frame name is [EBP + Offset]. It already uses one of the two registers an address can
      // have, so it can take just one more as an index.
      v.Regs.push_back({"ebp", 1});
      v.K = slot->second.Offset;
      v.Mem = true;
      v.TypeSize = slot->second.Size;
      return true;
    }
  }
  std::string key = KeyOf(spelling);
  const TSymbol* symbol = FindSymbol(key);
  if (!symbol) {
    // A forward reference is normal in the first run and yields a marked placeholder with K = 0;
    // in a later run the name has to exist.
    if (Pass == 1) {
      v.Undefined = true;
      return true;
    }
    return Error("undefined symbol " + spelling);
  }
  switch (symbol->Kind) {
    case SymKind::Equate:
    case SymKind::Redefinable:
      v.K = symbol->Value;
      // An equate can stand for an address, so its symbol and code mark are passed on along with
      // the number.
      v.Sym = symbol->RelocSym;
      v.CodeLabel = symbol->Code;
      return true;
    case SymKind::Member:
      v.K = symbol->Value;
      v.TypeSize = symbol->Size;
      return true;
    case SymKind::Struct:
      v.StructName = true;
      return true;
    case SymKind::Label:
    case SymKind::DataLabel:
    case SymKind::Extern:
      v.Sym = OutputName(key);
      // Code labels are not marked as memory, so that jumps can tell a target from a data
      // reference.
      if (symbol->Code) {
        v.CodeLabel = true;
      } else {
        v.Mem = true;
        v.TypeSize = symbol->Size;
      }
      return true;
  }
  return Error("internal error: symbol kind");
}

// ---------------------------------------------------------------------------------
// Operand text in AT&T syntax

std::string TTasmBridge::FormatMemory(const TValue& v) const {
  // Builds displacement(base,index,scale). Symbol T with K = 8, EBX and ESI*4 gives
  // T+8(%ebx,%esi,4). The number is left out when it is 0, unless nothing else would remain.
  std::string text;
  if (!v.Sym.empty()) {
    text = Quote(v.Sym);
    if (v.K != 0) text += (v.K > 0 ? "+" : "") + std::to_string(v.K);
  } else if (v.K != 0 || v.Regs.empty()) {
    text = std::to_string(v.K);
  }
  if (!v.Regs.empty()) {
    // A scaled register is the index; of two plain ones the first is the base (ESP can
    // only be a base).
    std::string base, index;
    int scale = 1;
    // The scaled register is looked for first, since it must be the index wherever it stands:
    // [ESI*4 + EBX] and [EBX + ESI*4] give the same text.
    for (const auto& [reg, s] : v.Regs) {
      if (s != 1) {
        index = reg;
        scale = s;
      }
    }
    for (const auto& [reg, s] : v.Regs) {
      if (s != 1) continue;
      if (base.empty()) {
        base = reg;
      } else if (index.empty()) {
        index = reg;
      }
    }
    // The encoding has no ESP index, so [ESI + ESP] is written with ESP as the base. At scale 1
    // the swap does not change the address.
    if (index == "esp" && scale == 1) std::swap(base, index);
    text += "(";
    if (!base.empty()) text += "%" + base;
    // Without a base the comma still comes first: [EAX*4] becomes (,%eax,4).
    if (!index.empty()) text += ",%" + index + "," + std::to_string(scale);
    text += ")";
  }
  return text;
}

std::string TTasmBridge::FormatOperand(const TValue& v) const {
  // ProcessInstruction uses the same condition to choose OpKind::Reg. The two must stay equal, or
  // an operand would be checked as one kind and written as another.
  if (v.Regs.size() == 1 && v.Regs[0].second == 1 && !v.Mem && v.K == 0 && v.Sym.empty()) return "%" + v.Regs[0].first;
  // A register with a number is an address even without brackets: EBX+4 is written 4(%ebx).
  if (v.Mem || !v.Regs.empty()) return FormatMemory(v);
  if (!v.Sym.empty()) {
    std::string text = "$" + Quote(v.Sym);
    if (v.K != 0) text += (v.K > 0 ? "+" : "") + std::to_string(v.K);
    return text;
  }
  return "$" + std::to_string(v.K);
}

// Splits a comma-separated list into values. No tokens after start gives an empty list and
// success; the number of operands is checked by the caller.
bool TTasmBridge::SplitOperands(const std::vector<TasmToken>& t, std::size_t start, std::vector<TValue>& operands) {
  operands.clear();
  std::size_t i = start;
  while (i < t.size()) {
    TValue v;
    if (!ParseExpression(t, i, v)) return false;
    operands.push_back(v);
    if (i < t.size()) {
      if (!IsPunct(t, i, ",")) return Error("unexpected '" + t[i].Text + "' in operand");
      ++i;
      // Without this check the loop would end here and accept a trailing comma.
      if (i >= t.size()) return Error("operand expected after ','");
    }
  }
  return true;
}

}  // namespace v02as
