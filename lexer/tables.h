// The constant tables of reserved words and symbols, numbered from 1 (entry 0 is the empty
// text), with exact-match lookups that the scanner inlines: a reserved word through a
// perfect hash of its bytes packed into one number, a symbol through an open-addressed table
// of its packed bytes, both built at compile time. No text occurs twice, so both find the
// same number as a linear search from entry 0. The numbers are the values of
// tkReservedWord and tkSymbol tokens and reach compiled unit files and operator nodes: keep
// both arrays in step with TReservedWord and TSymbol in token_stream.h. Internal to the
// lexer; other folders use token_stream.h.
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

// A name of up to eight bytes is known by its bytes packed into one number, the first byte
// lowest; names hold no zero byte, so the number stands for the text.
constexpr std::size_t LongestWord = 8;
constexpr std::uint64_t PackWord(std::string_view text) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return key;
}

// The packed key of a name of 1 to 8 bytes with every capital letter lowered. Setting bit 5
// of each byte lowers A to Z and leaves small letters and digits alone; it turns "_" into
// 127, which no reserved word holds, so a folded name matches a word exactly when it
// matches ignoring case.
constexpr std::uint64_t FoldWord(std::uint64_t key, std::size_t length) {
  return key | (0x2020202020202020u >> (64 - 8 * length));
}

// Reserved words by a perfect hash of their packed keys: the multiplier is the first one,
// tried in a fixed order at compile time, that gives every word a slot of its own.
constexpr std::uint32_t WordSlotBits = 9;
constexpr std::uint32_t WordSlot(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::uint32_t>((key * multiplier) >> (64 - WordSlotBits));
}

constexpr bool SpreadsWords(std::uint64_t multiplier) {
  std::array<bool, 1u << WordSlotBits> used{};
  for (std::int32_t i = 1; i < ReservedWordCount; ++i) {
    std::uint32_t at = WordSlot(PackWord(ReservedWordTexts[i]), multiplier);
    if (used[at]) return false;
    used[at] = true;
  }
  return true;
}

constexpr std::uint64_t WordMultiplier = [] {
  std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  for (std::int32_t tries = 0; tries < 100000; ++tries) {
    if (SpreadsWords(multiplier)) return multiplier;
    multiplier = multiplier * 6364136223846793005u + 1442695040888963407u;
    multiplier |= 1;
  }
  throw "no perfect hash for the reserved words";
}();

struct TWordSlots {
  std::array<std::uint8_t, 1u << WordSlotBits> Number{};
  // By word number; entry 0 is 0, which no name's key equals.
  std::array<std::uint64_t, ReservedWordCount> Key{};
};

constexpr TWordSlots WordSlots = [] {
  TWordSlots slots;
  for (std::int32_t i = 1; i < ReservedWordCount; ++i) {
    if (ReservedWordTexts[i].size() > LongestWord) throw "reserved word too long";
    slots.Key[i] = PackWord(ReservedWordTexts[i]);
    slots.Number[WordSlot(slots.Key[i], WordMultiplier)] = static_cast<std::uint8_t>(i);
  }
  return slots;
}();

// The number of the reserved word with this packed key of a name, or -1.
constexpr std::int32_t FindWordKey(std::uint64_t key) {
  std::int32_t number = WordSlots.Number[WordSlot(key, WordMultiplier)];
  return number != 0 && WordSlots.Key[number] == key ? number : -1;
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

// Bytes that can stand after the first byte of a symbol text that FindSymbol knows: the
// later bytes of the symbols, and the zero byte, which packs like the end of the text. A
// symbol is only looked up longer when its next byte is one of them.
constexpr std::array<bool, 256> SymbolFollowers = [] {
  std::array<bool, 256> followers{};
  followers[0] = true;
  for (std::int32_t i = 1; i < SymbolCount; ++i)
    for (std::size_t k = 1; k < SymbolTexts[i].size(); ++k)
      followers[static_cast<unsigned char>(SymbolTexts[i][k])] = true;
  return followers;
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
  if (text.size() > LongestWord) return -1;
  std::int32_t number = FindWordKey(PackWord(text));
  // A zero byte packs like the end of the text.
  return number > 0 && ReservedWordTexts[number].size() == text.size() ? number : -1;
}

}  // namespace LexerTables
