// TToken and TTokenStack: copying a token, its debug line, and the push-back stack. The
// stack is released cell by cell in a loop, so its depth never reaches the call stack.
#include "lexer/token.h"

#include "support/services.h"

namespace {

constexpr std::string_view KindTexts[] = {
    "Unknown kind of token",     "Integer number = ", "Character, code = ",
    "String constant, index = ", "Symbol, index = ",  "Reserved word, index = ",
    "Identifier, index = ",
};
constexpr std::int32_t KindCount = sizeof(KindTexts) / sizeof(KindTexts[0]);
static_assert(KindCount == tkIdentifier + 1);

// Signed decimal of a full-width value (an entry's address does not fit 32 bits).
void WriteWide(TTokenValue value) {
  char digits[24];
  char* end = digits + sizeof(digits);
  char* p = end;
  std::uintptr_t magnitude =
      value < 0 ? 0 - static_cast<std::uintptr_t>(value) : static_cast<std::uintptr_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  Console::Write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

}  // namespace

std::string_view TokenKindText(std::int32_t kind) {
  return (kind > tkNone && kind < KindCount) ? KindTexts[kind] : KindTexts[tkNone];
}

void TToken::Print() const {
  Console::Write("Line = ");
  Console::WriteInt(Line);
  Console::Write(", Position = ");
  Console::WriteInt(Position);
  Console::Write(": ");
  Console::Write(TokenKindText(Kind));
  switch (Kind) {
    case tkInteger:
    case tkCharacter:
    case tkSymbol:
    case tkReservedWord:
      Console::WriteInt(Number());
      break;
    case tkString:
    case tkIdentifier:
      WriteWide(Value);
      break;
    default:
      break;
  }
  Console::WriteNewLine();
}

namespace {

void ReleaseCells(TTokenStack* cell) {
  while (cell) {
    TTokenStack* below = cell->Next;
    cell->Next = nullptr;
    delete cell;
    cell = below;
  }
}

}  // namespace

TTokenStack::~TTokenStack() {
  delete Token;
  ReleaseCells(Next);
  Next = nullptr;
  ReleaseCells(Spare);
  Spare = nullptr;
}

void TTokenStack::PushNew(const TToken* token) {
  auto* cell = new TTokenStack;
  cell->Token = new TToken(*token);
  cell->Next = Next;
  Next = cell;
}

TToken* TTokenStack::Pop() {
  TTokenStack* cell = Next;
  if (!cell) return nullptr;
  Next = cell->Next;
  cell->Next = nullptr;
  TToken* token = cell->Token;
  cell->Token = nullptr;
  delete cell;
  return token;
}
