// TReservedWords and TSymbols over the constant tables of tables.h, the public lookups, and
// the compile-time checks that tie the tables to their enumerations and to the linear search.
#include "lexer/tables.h"

#include "lexer/token_stream.h"

using namespace LexerTables;

namespace {

// Word numbers are stored in one byte each in WordSlots, so the list can grow to 255 words before
// that type has to change.
static_assert(ReservedWordCount == 55 + 1, "55 reserved words and the empty entry 0");
// FindSymbol probes until it meets an empty slot; 49 symbols in 128 slots leave plenty, and a full
// table would make a failed lookup loop forever. SingleSymbols also keeps numbers in a signed
// byte, so 127 is its limit.
static_assert(SymbolCount == 49 + 1, "49 symbols and the empty entry 0");

// Compares each pair once, entry 0 included, so a second empty text fails too. With a duplicate,
// one of its two numbers could never come back from a lookup.
template <std::size_t N>
constexpr bool AllDistinct(const std::string_view (&texts)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (texts[i] == texts[j]) return false;
  return true;
}
static_assert(AllDistinct(ReservedWordTexts));
static_assert(AllDistinct(SymbolTexts));

// The longest-match scanner relies on every prefix of a symbol being a symbol.
constexpr bool PrefixesAreSymbols() {
  // Lengths run from 1 to one less than the symbol's own: "<<=" asks for "<" and "<<", while
  // one-byte symbols and the empty entry ask for nothing.
  for (std::string_view symbol : SymbolTexts)
    for (std::size_t n = 1; n < symbol.size(); ++n) {
      bool found = false;
      // A plain comparison with every text, so this check does not depend on the hashed tables
      // being right.
      for (std::string_view other : SymbolTexts) found = found || other == symbol.substr(0, n);
      if (!found) return false;
    }
  return true;
}
static_assert(PrefixesAreSymbols());

// Both fast forms give the linear search's number for every entry.
constexpr bool FastFormsAgree() {
  // Starts at 0 because the empty text must give 0, not -1. The entries exercise both the one-byte
  // table and the probed slots.
  for (std::int32_t i = 0; i < SymbolCount; ++i)
    if (FindSymbol(SymbolTexts[i]) != i) return false;
  for (std::int32_t i = 0; i < ReservedWordCount; ++i)
    if (FindReservedWord(ReservedWordTexts[i]) != i) return false;
  // A name with capitals, folded, finds the word it spells ignoring case, and nothing else.
  for (std::int32_t i = 1; i < ReservedWordCount; ++i) {
    // Entry 0 is left out of this loop: a length of 0 would make FoldWord shift by 64, which is
    // undefined and not allowed in a constant expression.
    std::string_view word = ReservedWordTexts[i];
    // The first byte is packed lowest, so clearing bit 5 of the key capitalizes the first letter
    // alone: "while" becomes "While", 0x77 turning into 0x57. FoldWord must set that bit again.
    std::uint64_t capital = PackWord(word) & ~std::uint64_t{0x20};
    if (FindWordKey(FoldWord(capital, word.size())) != i) return false;
  }
  // The underscore folds from 0x5F to 0x7F and stays in the key as a sixth byte, so the name must
  // not pass for "while".
  if (FindWordKey(FoldWord(PackWord("While_"), 6)) != -1) return false;
  // Three kinds of miss: a text over three bytes, a two-byte text that is no symbol, and a capital
  // that was not folded, since FindReservedWord itself respects case.
  return FindSymbol("<<=>") == -1 && FindSymbol("+a") == -1 && FindReservedWord("While") == -1;
}
static_assert(FastFormsAgree());

// Every enumerator names the entry of its own spelling.
struct TNamedEntry {
  std::int32_t Number;
  std::string_view Text;
};
// clang-format off
constexpr TNamedEntry NamedReservedWords[] = {
    {rwArgs, "args"},
    {rwAsm, "asm"},
    {rwCase, "case"},
    {rwCdecl, "cdecl"},
    {rwChar, "char"},
    {rwClass, "class"},
    {rwConst, "const"},
    {rwCreate, "create"},
    {rwDel, "del"},
    {rwDestroy, "destroy"},
    {rwDownto, "downto"},
    {rwDo, "do"},
    {rwEach, "each"},
    {rwElse, "else"},
    {rwElsif, "elsif"},
    {rwEmit, "emit"},
    {rwExcept, "except"},
    {rwExtern, "extern"},
    {rwFinal, "final"},
    {rwFloat, "float"},
    {rwFor, "for"},
    {rwIf, "if"},
    {rwImport, "import"},
    {rwIn, "in"},
    {rwInit, "init"},
    {rwInline, "inline"},
    {rwInt, "int"},
    {rwInter, "inter"},
    {rwLast, "last"},
    {rwName, "name"},
    {rwNew, "new"},
    {rwNext, "next"},
    {rwNull, "null"},
    {rwOther, "other"},
    {rwPascal, "pascal"},
    {rwPragma, "pragma"},
    {rwPrivate, "private"},
    {rwProc, "proc"},
    {rwProtect, "protect"},
    {rwPublic, "public"},
    {rwRegister, "register"},
    {rwRet, "ret"},
    {rwRule, "rule"},
    {rwSizeof, "sizeof"},
    {rwStdcall, "stdcall"},
    {rwStr, "str"},
    {rwSuper, "super"},
    {rwThis, "this"},
    {rwTo, "to"},
    {rwUnless, "unless"},
    {rwUntil, "until"},
    {rwVar, "var"},
    {rwVirtual, "virtual"},
    {rwWhen, "when"},
    {rwWhile, "while"},
};
// Position matters as much as spelling: NamesMatch expects the entry at index i to carry number i
// + 1, so syShl, the 17th line, must be 17.
constexpr TNamedEntry NamedSymbols[] = {
    {syShlAssign, "<<="},
    {syShrAssign, ">>="},
    {syAndAssign, "&&="},
    {syOrAssign, "||="},
    {syAddAssign, "+="},
    {sySubAssign, "-="},
    {syMulAssign, "*="},
    {syDivAssign, "/="},
    {syModAssign, "%="},
    {syBitAndAssign, "&="},
    {syBitOrAssign, "|="},
    {syXorAssign, "^="},
    {syIncrement, "++"},
    {syDecrement, "--"},
    {syLogicalAnd, "&&"},
    {syLogicalOr, "||"},
    {syShl, "<<"},
    {syShr, ">>"},
    {syRange, ".."},
    {syEqual, "=="},
    {syNotEqual, "!="},
    {syGreaterEqual, ">="},
    {syLessEqual, "<="},
    {syGreater, ">"},
    {syLess, "<"},
    {syPlus, "+"},
    {syMinus, "-"},
    {syStar, "*"},
    {sySlash, "/"},
    {syPercent, "%"},
    {syAmpersand, "&"},
    {syBar, "|"},
    {syCaret, "^"},
    {syTilde, "~"},
    {syExclamation, "!"},
    {syAssign, "="},
    {syLeftBracket, "["},
    {syRightBracket, "]"},
    {syLeftParen, "("},
    {syRightParen, ")"},
    {sySemicolon, ";"},
    {syComma, ","},
    {syDot, "."},
    {syAt, "@"},
    {syColon, ":"},
    {syHash, "#"},
    {syQuestion, "?"},
    {syBackslash, "\\"},
    {syGrave, "`"},
};
// clang-format on

template <std::size_t N, std::size_t M>
constexpr bool NamesMatch(const TNamedEntry (&named)[N], const std::string_view (&texts)[M]) {
  // The named list has no line for the empty entry 0, hence 55 against 56. Testing this first also
  // keeps texts[i + 1] inside the array.
  if (N + 1 != M) return false;
  // Both halves are needed: the first catches a reordered enumeration, the second a reordered text
  // table. For i = 10, rwDownto must be 11 and texts[11] must be "downto".
  for (std::size_t i = 0; i < N; ++i)
    if (named[i].Number != static_cast<std::int32_t>(i + 1) || texts[i + 1] != named[i].Text)
      return false;
  return true;
}
static_assert(NamesMatch(NamedReservedWords, ReservedWordTexts));
static_assert(NamesMatch(NamedSymbols, SymbolTexts));

}  // namespace

TReservedWords::TReservedWords() : TStrVector(ReservedWordTexts, ReservedWordCount, 1) {}

TSymbols::TSymbols() : TStrVector(SymbolTexts, SymbolCount, 0) {}

// Gives 1 to 55 for a word, 0 for the empty text and -1 for anything else, so a caller looking for
// a real word has to test for more than 0. Case counts here: "while" is 55, "While" is -1.
std::int32_t ReservedWordNumber(std::string_view text) { return FindReservedWord(text); }

// Same results as for words, with 1 to 49 for symbols. The text must be the whole symbol; nothing
// is cut off to find a shorter match.
std::int32_t SymbolNumber(std::string_view text) { return FindSymbol(text); }

// The way back from a number to its spelling. The -1 of a failed lookup may be passed straight in
// and yields an empty view, unlike MessageText, which answers "(null)".
std::string_view ReservedWordText(std::int32_t number) {
  return (number > 0 && number < ReservedWordCount) ? ReservedWordTexts[number]
                                                    : std::string_view();
}

// Symbol numbers overlap word numbers, so the caller must know from the token's kind which
// function to ask: 1 is "<<=" here and "args" above.
std::string_view SymbolText(std::int32_t number) {
  return (number > 0 && number < SymbolCount) ? SymbolTexts[number] : std::string_view();
}
