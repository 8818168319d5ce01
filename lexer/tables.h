// The constant tables of reserved words and symbols, numbered from 1 (entry 0 is the empty
// text), with exact-match lookups that the scanner inlines: a reserved word through a small
// open-addressed hash table built at compile time, a symbol through its bytes packed into
// one number. No text occurs twice, so both find the same number as a linear search from
// entry 0. The numbers are the values of tkReservedWord and tkSymbol tokens and reach
// compiled unit files and operator nodes: keep both arrays in step with TReservedWord and
// TSymbol in token_stream.h. Internal to the lexer; other folders use token_stream.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace LexerTables {

// clang-format off
constexpr std::string_view ReservedWordTexts[] = {
    "",
    "args",    "asm",     "case",     "cdecl",   "char",     "class",    "const",  "create",
    "del",     "destroy", "downto",   "do",      "each",     "else",     "elsif",  "emit",
    "except",  "extern",  "final",    "float",   "for",      "if",       "import", "in",
    "init",    "inline",  "int",      "inter",   "last",     "name",     "new",    "next",
    "null",    "other",   "pascal",   "pragma",  "private",  "proc",     "protect", "public",
    "register", "ret",    "rule",     "sizeof",  "stdcall",  "str",      "super",  "this",
    "to",      "unless",  "until",    "var",     "virtual",  "when",     "while",
};

constexpr std::string_view SymbolTexts[] = {
    "",
    "<<=", ">>=", "&&=", "||=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
    "++",  "--",  "&&",  "||",  "<<", ">>", "..", "==", "!=", ">=", "<=",
    ">",   "<",   "+",   "-",   "*",  "/",  "%",  "&",  "|",  "^",  "~",  "!",  "=",
    "[",   "]",   "(",   ")",   ";",  ",",  ".",  "@",  ":",  "#",  "?",  "\\", "`",
};
// clang-format on

constexpr std::int32_t ReservedWordCount = std::size(ReservedWordTexts);
constexpr std::int32_t SymbolCount = std::size(SymbolTexts);

constexpr std::uint32_t HashText(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Exact-match index over a constant table: slot holds the entry number, 0 for empty.
template <std::size_t N>
class TExactIndex {
 public:
  static constexpr std::uint32_t Slots = 128;
  static_assert(N < Slots / 2);

  constexpr explicit TExactIndex(const std::string_view (&texts)[N]) : Texts(texts) {
    for (std::uint32_t i = 1; i < N; ++i) {
      std::uint32_t at = HashText(texts[i]) & (Slots - 1);
      while (Slot[at] != 0) at = (at + 1) & (Slots - 1);
      Slot[at] = static_cast<std::uint8_t>(i);
    }
  }

  constexpr std::int32_t Find(std::string_view text) const {
    if (text.empty()) return 0;
    std::uint32_t at = HashText(text) & (Slots - 1);
    while (Slot[at] != 0) {
      if (Texts[Slot[at]] == text) return Slot[at];
      at = (at + 1) & (Slots - 1);
    }
    return -1;
  }

 private:
  const std::string_view (&Texts)[N];
  std::array<std::uint8_t, Slots> Slot{};
};

constexpr TExactIndex<ReservedWordCount> ReservedWordIndex(ReservedWordTexts);

// Most names are no reserved word; they are turned away by their length and first letter.
constexpr std::size_t LongestWord = 8;
constexpr std::array<std::uint32_t, LongestWord + 1> WordStarts = [] {
  std::array<std::uint32_t, LongestWord + 1> starts{};
  for (std::int32_t i = 1; i < ReservedWordCount; ++i) {
    std::string_view word = ReservedWordTexts[i];
    if (word.size() > LongestWord || word[0] < 'a' || word[0] > 'z') throw "word out of range";
    starts[word.size()] |= 1u << (word[0] - 'a');
  }
  return starts;
}();

constexpr bool MayBeReservedWord(std::string_view text) {
  return text.size() <= LongestWord && text[0] >= 'a' && text[0] <= 'z' &&
         (WordStarts[text.size()] >> (text[0] - 'a') & 1u) != 0;
}

// Symbols are at most three bytes: a symbol is known by its bytes packed into one number,
// and a one-byte symbol straight from a table.
constexpr std::size_t LongestSymbol = 3;
constexpr std::uint32_t PackSymbol(std::string_view text) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    key |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return key;
}
constexpr std::uint32_t SymbolSlot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 25; }

struct TSymbolSlot {
  std::uint32_t Key;
  std::int32_t Number;
};

constexpr std::array<TSymbolSlot, 128> SymbolSlots = [] {
  std::array<TSymbolSlot, 128> slots{};
  for (std::int32_t i = 1; i < SymbolCount; ++i) {
    if (SymbolTexts[i].size() > LongestSymbol) throw "symbol too long";
    std::uint32_t key = PackSymbol(SymbolTexts[i]);
    std::uint32_t at = SymbolSlot(key);
    while (slots[at].Number != 0) at = (at + 1) & 127;
    slots[at] = TSymbolSlot{key, i};
  }
  return slots;
}();

constexpr std::array<std::int8_t, 256> SingleSymbols = [] {
  std::array<std::int8_t, 256> single{};
  single.fill(-1);
  for (std::int32_t i = 1; i < SymbolCount; ++i)
    if (SymbolTexts[i].size() == 1)
      single[static_cast<unsigned char>(SymbolTexts[i][0])] = static_cast<std::int8_t>(i);
  return single;
}();

constexpr std::int32_t FindSymbol(std::string_view text) {
  if (text.size() == 1) return SingleSymbols[static_cast<unsigned char>(text[0])];
  if (text.empty()) return 0;
  if (text.size() > LongestSymbol) return -1;
  std::uint32_t key = PackSymbol(text);
  for (std::uint32_t at = SymbolSlot(key); SymbolSlots[at].Number != 0; at = (at + 1) & 127)
    if (SymbolSlots[at].Key == key) return SymbolSlots[at].Number;
  return -1;
}

constexpr std::int32_t FindReservedWord(std::string_view text) {
  if (text.empty()) return 0;
  return MayBeReservedWord(text) ? ReservedWordIndex.Find(text) : -1;
}

}  // namespace LexerTables
