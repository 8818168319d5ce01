// TTokenStream scanning: table tests of source text in and tokens out for every kind of
// token, escape, comment and blank; token positions around every form of line end; the
// stream's fields after each token against reading byte by byte; interning; push-back
// order; the raw text of "asm"; letter case; and the fast table lookups against the linear
// search.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lexer/token_stream.h"
#include "tests/common/test_directory.h"
#include "tests/lexer/lexer_support.h"

namespace {

// Feeds short source texts to the tokenizer and compares the tokens, their places and the state of
// the source with what is expected. Most cases are rows of tables: a parameterized test turns
// Source into the compact spelling of its tokens and compares it with Expected. The other tests
// drive a tokenizer directly, where the order of calls matters: the case switch is set before the
// first token, raw text is read right after its "asm", and a token is copied before the next one
// is fetched, since one object is used again for each.
struct TTokenCase {
  const char* Name;
  std::string_view Source;
  std::string_view Expected;
};

// Makes a test name that gtest accepts by replacing everything but letters and digits with an
// underscore. Names within one table must still differ after that, because gtest refuses
// duplicates.
std::string CaseName(const char* text) {
  std::string name = text;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The whole literal, zero bytes included.
template <std::size_t N>
constexpr std::string_view Bytes(const char (&text)[N]) {
  // N counts the closing zero of the literal, hence N - 1. A view made from a plain pointer would
  // stop at the first zero byte: of the six bytes in " \r\n\t\0\xfe" only four would be left.
  return std::string_view(text, N - 1);
}

// Serves the six tables that follow, which ignore positions. In the first, a reserved word has to
// match the whole name in the same case, so `dox`, `whil` and `If` are identifiers.
class TokenTableTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(TokenTableTest, SourceGivesTokens) {
  EXPECT_EQ(TokensOf(GetParam().Source), GetParam().Expected) << GetParam().Source;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, TokenTableTest, testing::Values(
    TTokenCase{"downto_do_dox", "downto do dox", "rw downto rw do id dox"},
    TTokenCase{"case_of_words", "If if While while", "id If rw if id While rw while"},
    TTokenCase{"first_and_last_words", "args while", "rw args rw while"},
    TTokenCase{"underscore_and_digits", "a_1 b2_ z__9", "id a_1 id b2_ id z__9"},
    TTokenCase{"word_glued_to_symbols", "x.y(z)", "id x sym . id y sym ( id z sym )"},
    TTokenCase{"prefix_of_reserved_word", "whil whiles protected", "id whil id whiles id protected"}),
    [](const auto& info) { return CaseName(info.param.Name); });

// An underscore may start a number and adds nothing to it, so `_a` is 0 followed by the name a,
// and `0x_` is a valid zero. A leading zero does not mean octal: 0123 is 123. Values wrap at 32
// bits and are read as signed, so 4294967297, which is 2^32 + 1, gives 1 and 2147483648 gives
// -2147483648. A number ends at the first byte that cannot belong to it: `$ag` is 10 and then the
// name g.
INSTANTIATE_TEST_SUITE_P(Numbers, TokenTableTest, testing::Values(
    TTokenCase{"underscores", "_a 1_000 _ __1_", "int 0 id a int 1000 int 0 int 1"},
    TTokenCase{"digits_then_letters", "12ab 0123", "int 12 id ab int 123"},
    TTokenCase{"hexadecimal_forms", "0x1F 0X1f $1f $_1 0x_ $FfFf", "int 31 int 31 int 31 int 1 int 0 int 65535"},
    TTokenCase{"hex_then_name", "0x1fg $ag", "int 31 id g int 10 id g"},
    TTokenCase{"wrapping", "0xFFFFFFFF 4294967296 2147483648 4294967297", "int -1 int 0 int -2147483648 int 1"},
    TTokenCase{"zero_at_the_end", "0", "int 0"},
    TTokenCase{"zero_then_name", "0y", "int 0 id y"},
    TTokenCase{"dot_before_digits", ".5 1.5", "sym . int 5 int 1 sym . int 5"}),
    [](const auto& info) { return CaseName(info.param.Name); });

// A decimal escape keeps the low eight bits, so `\256` gives 0. The control letters count in lower
// case only: `\n` is 10, but `\N` is the letter N, 78, as any other escaped letter stands for
// itself. `\s` adds no character, so `'a\s'` still holds one and is not too long, and `'\s'`
// equals the empty constant, 0.
INSTANTIATE_TEST_SUITE_P(Characters, TokenTableTest, testing::Values(
    TTokenCase{"plain_and_empty", "'A' '' ' '", "char 65 char 0 char 32"},
    TTokenCase{"hex_decimal_letter", R"s('\x41' '\65' '\X41' '\q' '\N')s", "char 65 char 65 char 65 char 113 char 78"},
    TTokenCase{"control_letters", R"s('\a' '\b' '\f' '\n' '\r' '\t' '\v')s", "char 7 char 8 char 12 char 10 char 13 char 9 char 11"},
    TTokenCase{"quotes_and_backslash", R"s('\\' '\'' '\"' '"')s", "char 92 char 39 char 34 char 34"},
    TTokenCase{"decimal_low_eight_bits", R"s('\255' '\256' '\0' '\9' '\x0' '\xff')s", "char 255 char 0 char 0 char 9 char 0 char 255"},
    TTokenCase{"raw_bytes", "'\xe9' '\t'", "char 233 char 9"},
    TTokenCase{"s_escape_is_nothing", R"s('\s' 'a\s')s", "char 0 char 97"}),
    [](const auto& info) { return CaseName(info.param.Name); });

// Hexadecimal escapes take at most two digits and decimal ones three: `\x414` is A and then 4,
// `\1234` is character 123, `{`, and then 4. `\s` removes the spaces back to the last line break,
// so a string can be continued on an indented line. It does so only if nothing but spaces lies
// between; a tab or other text keeps the indentation. A break written as the escape `\n` counts
// like a real one.
INSTANTIATE_TEST_SUITE_P(Strings, TokenTableTest, testing::Values(
    TTokenCase{"plain_and_empty", R"s("text" "")s", "str 'text' str ''"},
    TTokenCase{"hex_takes_two_digits", R"s("\x414")s", "str 'A4'"},
    TTokenCase{"decimal_takes_three_digits", R"s("\1234")s", "str '{4'"},
    TTokenCase{"escapes", R"s("a\tb\\c\"d\'e")s", "str 'a\tb\\c\"d'e'"},
    TTokenCase{"symbols_inside", R"s("{<<=}//x/*")s", "str '{<<=}//x/*'"},
    TTokenCase{"single_quote_inside", R"s("it's")s", "str 'it's'"},
    TTokenCase{"keeps_line_break", "\"ab\r\n  cd\"", "str 'ab\r\n  cd'"},
    TTokenCase{"s_drops_indentation", "\"ab\r\n    \\scd\"", "str 'ab\r\ncd'"},
    TTokenCase{"s_after_lone_lf", "\"ab\n  \\scd\"", "str 'ab\ncd'"},
    TTokenCase{"s_after_text_does_nothing", "\"ab\r\n  x\\s y\"", "str 'ab\r\n  x y'"},
    TTokenCase{"s_without_break_does_nothing", R"s("a  \sb")s", "str 'a  b'"},
    TTokenCase{"tab_ends_the_indentation", "\"a\n \t\\sb\"", "str 'a\n \tb'"},
    TTokenCase{"escaped_break_sets_the_mark", R"s("x\n   \s!")s", "str 'x\n!'"},
    TTokenCase{"s_right_after_break", "\"a\n\\sb\"", "str 'a\nb'"}),
    [](const auto& info) { return CaseName(info.param.Name); });

// The scanner takes the longest symbol at each point without regard to what is left over: `<<=>`
// is `<<=` and `>`, and `!==` is `!=` and `=`. `->` is not in the table, so it falls apart into
// `-` and `>`.
INSTANTIATE_TEST_SUITE_P(Symbols, TokenTableTest, testing::Values(
    TTokenCase{"longest_match", "<<= <<=> ... ->", "sym <<= sym <<= sym > sym .. sym . sym - sym >"},
    TTokenCase{"glued", "a-->b", "id a sym -- sym > id b"},
    TTokenCase{"pairs", "+++= ||||= &&=& !==", "sym ++ sym += sym || sym ||= sym &&= sym & sym != sym ="},
    TTokenCase{"single", "[]();,@:#?~^%\\`", "sym [ sym ] sym ( sym ) sym ; sym , sym @ sym : sym # sym ? sym ~ sym ^ sym % sym \\ sym `"},
    TTokenCase{"symbol_at_the_end", "a<=", "id a sym <="}),
    [](const auto& info) { return CaseName(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(SpaceAndComments, TokenTableTest, testing::Values(
    TTokenCase{"line_comment", "x//c\ny", "id x id y"},
    TTokenCase{"line_comment_at_the_end", "x // last", "id x"},
    TTokenCase{"line_comment_ends_at_cr", "x//c\ry", "id x id y"},
    TTokenCase{"block_comment_does_not_nest", "x/* a /* b */y*/", "id x id y sym * sym /"},
    TTokenCase{"block_comment_forms", "a/**/b/***/c/*/ */d/* * / **/e", "id a id b id c id d id e"},
    TTokenCase{"multi_line_block", "a/*\r\n\n*/b", "id a id b"},
    TTokenCase{"slash_alone", "a/b / c", "id a sym / id b sym / id c"},
    TTokenCase{"comments_in_a_row", "//1\n/*2*/ //3\r\n/*4*/x", "id x"},
    TTokenCase{"control_and_high_bytes_are_blank", Bytes("\x01" "a\x7f" "b\xff\x80" "c\0d\t\f\v e"), "id a id b id c id d id e"},
    TTokenCase{"only_blanks", Bytes(" \r\n\t\0\xfe"), ""},
    TTokenCase{"empty", "", ""}),
    [](const auto& info) { return CaseName(info.param.Name); });
// clang-format on

TEST(TokenizerTest, EverySymbolIsOneTokenWithItsNumber) {
  // Numbers start at 1 because entry 0 is not a symbol; the table's Count of 50 includes it.
  for (std::int32_t number = 1; number <= 49; ++number) {
    std::string text(SymbolText(number));
    auto tokens = OpenText(" " + text + " ");
    const TToken* token = tokens->NextToken();
    ASSERT_NE(token, nullptr) << text;
    EXPECT_EQ(token->Kind, tkSymbol) << text;
    EXPECT_EQ(token->Number(), number) << text;
    EXPECT_EQ(tokens->Symbols->Get(number), text);
    // Nothing may follow, so a symbol split into two shorter ones fails here even if its first
    // part looked right.
    EXPECT_EQ(tokens->NextToken(), nullptr) << text;
  }
}

TEST(TokenizerTest, EveryReservedWordIsFoundByItsNumber) {
  for (std::int32_t number = 1; number <= 55; ++number) {
    std::string text(ReservedWordText(number));
    // No blank follows the word, so the lookup is also tried where the word ends together with the
    // text.
    auto tokens = OpenText(text);
    const TToken* token = tokens->NextToken();
    ASSERT_NE(token, nullptr) << text;
    EXPECT_EQ(token->Kind, tkReservedWord) << text;
    EXPECT_EQ(token->Number(), number) << text;
    EXPECT_EQ(tokens->ReservedWords->Get(number), text);
  }
}

TEST(TokenizerTest, FastLookupsAgreeWithTheLinearSearch) {
  TReservedWords words;
  TSymbols symbols;
  EXPECT_EQ(words.Count, 56);
  EXPECT_EQ(symbols.Count, 50);
  EXPECT_EQ(words.CaseSensitive, 1);
  EXPECT_EQ(symbols.CaseSensitive, 0);
  std::mt19937 random(7);
  // Mixing letters with symbol characters lets the same random texts try both tables, with hits as
  // well as misses.
  const std::string alphabet = "abcdefghilmnoprstuvwxy<>=&|+-*/%^.!_0Aa";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    std::size_t length = 1 + random() % 8;
    for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    // The linear search is the reference, also for a text that is not in the table: both must
    // return the same number for a miss.
    ASSERT_EQ(ReservedWordNumber(text), words.Search(text)) << text;
    ASSERT_EQ(SymbolNumber(text), symbols.Search(text)) << text;
  }
  // Random texts have at most eight characters and may miss entries. This round trip covers each
  // one whatever its length, entry 0 included, and fails if two entries have the same text.
  for (std::int32_t n = 0; n < 56; ++n) EXPECT_EQ(ReservedWordNumber(words.Get(n)), n);
  for (std::int32_t n = 0; n < 50; ++n) EXPECT_EQ(SymbolNumber(symbols.Get(n)), n);
}

TEST(TokenizerTest, TokensStartAtTheirFirstCharacter) {
  // On the second line two blanks put the quote of 'c' in column 3, and the constant with the
  // blank after it fills columns 3 to 6, so "s" starts in column 7. A position is that of the
  // opening quote, `$` or underscore, not of the content.
  EXPECT_EQ(PlacedTokensOf("a = 0x1F\r\n  'c' \"s\"\n$ff <<=_9"),
            "id a@1,1 sym =@1,3 int 31@1,5 char 99@2,3 str 's'@2,7 int 255@3,1 sym <<=@3,5 "
            "int 9@3,8");
  EXPECT_EQ(PlacedTokensOf("\"a\r\nb\" x\n\n\ty"), "str 'a\r\nb'@1,1 id x@2,4 id y@4,2");
  EXPECT_EQ(PlacedTokensOf("/* \n */ while//\r\n\r\n12"), "rw while@2,5 int 12@4,1");
}

class PlacedTokenTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(PlacedTokenTest, TokensStartWhereTheirFirstByteIs) {
  EXPECT_EQ(PlacedTokensOf(GetParam().Source), GetParam().Expected) << GetParam().Name;
}

// Tokens after every pairing of CR and LF, with blanks before and after the breaks, split
// by a break, glued to a zero byte, and ending the text.
// clang-format off
INSTANTIATE_TEST_SUITE_P(LineEnds, PlacedTokenTest, testing::Values(
    TTokenCase{"cr_lf_twice", "a\r\n\r\nb", "id a@1,1 id b@3,1"},
    TTokenCase{"lf_cr_pairs", "a\n\rb\n\r\n\rc", "id a@1,1 id b@2,1 id c@4,1"},
    TTokenCase{"cr_cr_and_lf_lf", "a\r\rb\n\nc", "id a@1,1 id b@3,1 id c@5,1"},
    TTokenCase{"cr_lf_then_lf", "a\r\n\nb", "id a@1,1 id b@3,1"},
    TTokenCase{"cr_then_cr_lf", "a\r\r\nb", "id a@1,1 id b@3,1"},
    TTokenCase{"third_break_does_not_pair", "a\r\n\r\n\r\nb", "id a@1,1 id b@4,1"},
    TTokenCase{"blanks_around_breaks", "a \t\r\n  \r\n\t b", "id a@1,1 id b@3,3"},
    TTokenCase{"break_right_after_a_token", "(\r\n)\n1\r+", "sym (@1,1 sym )@2,1 int 1@3,1 sym +@4,1"},
    TTokenCase{"symbol_split_by_a_break", "<\r\n= <<\n=", "sym <@1,1 sym =@2,1 sym <<@2,3 sym =@3,1"},
    TTokenCase{"breaks_before_the_first_token", "\n\r\r\n  x", "id x@3,3"},
    TTokenCase{"zero_bytes_between_tokens", Bytes("a\0b \0\r\n\0c"), "id a@1,1 id b@1,3 id c@2,2"},
    TTokenCase{"zero_byte_after_a_symbol", Bytes("+\0= <<\0\0x"), "sym +@1,1 sym =@1,3 sym <<@1,5 id x@1,9"},
    TTokenCase{"tokens_ending_the_text", "abcdefghij", "id abcdefghij@1,1"},
    TTokenCase{"symbol_ending_the_text", "x<<=", "id x@1,1 sym <<=@1,2"},
    TTokenCase{"number_ending_the_text", "\r\n 1_2", "int 12@2,2"},
    TTokenCase{"slash_ending_the_text", "a /", "id a@1,1 sym /@1,3"},
    TTokenCase{"comment_then_break", "a//c\r\n\r\nb /**/c", "id a@1,1 id b@3,1 id c@3,7"},
    TTokenCase{"long_and_mixed_indentation", "a\n          \t b\r\n                c\n\t\t        d",
               "id a@1,1 id b@2,13 id c@3,17 id d@4,11"},
    TTokenCase{"indentation_ending_the_text", "a\n                ", "id a@1,1"},
    TTokenCase{"indentation_then_zero_byte", Bytes("a\n        \0 b"), "id a@1,1 id b@2,11"}),
    [](const auto& info) { return CaseName(info.param.Name); });
// clang-format on

// After every token (some pushed back and read again) the stream stands exactly where
// reading its bytes one at a time leaves it. After a name or a symbol the one-byte undo
// goes back over the token's last byte; after a number within the text it changes
// nothing, as the byte after the number was read and put back.
TEST(TokenizerTest, StreamFieldsAfterEachTokenAreThoseOfReadingByteByByte) {
  std::mt19937 random(5);
  // No piece leaves a quote or a comment open, whatever is joined to it, because a lexical error
  // would end the test process.
  const char* pieces[] = {"a",        "bc",  "while", "Zz_9", "abcdefghi", "1",    "2_3",
                          "(",        "<",   "=",     "<<",   "+=",        "/",    " ",
                          "  ",       "\t",  "\r",    "\n",   "\r\n",      "\n\r", "//c",
                          "/*\r\n*/", "'q'", "\"s\"", "$f",   "0x1"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (std::uint32_t n = random() % 25; n > 0; --n) text += pieces[random() % std::size(pieces)];
    // One text in four ends in a real zero byte, which must not be taken for the end of the text.
    if (random() % 4 == 0) text += '\0';
    auto tokens = OpenText(text);
    // The second tokenizer never scans; only its source is used, moved forward byte by byte as the
    // reference.
    auto bytes = OpenText(text);
    TCompilerStream* stream = tokens->Source;
    TCompilerStream* reader = bytes->Source;
    for (;;) {
      // Has to be noted before NextToken, which takes the waiting token off the stack.
      bool fresh = tokens->Pushed->IsEmpty();
      const TToken* token = tokens->NextToken();
      if (token == nullptr) break;
      while (reader->GetPosition() < stream->GetPosition()) reader->ReadChar();
      // The reader can only go forward, so this catches a stream that has fallen behind it. The
      // text is printed on failure, as it is random.
      ASSERT_EQ(stream->GetPosition(), reader->GetPosition()) << text;
      ASSERT_EQ(stream->Line, reader->Line) << text;
      ASSERT_EQ(stream->Column, reader->Column) << text;
      ASSERT_EQ(stream->LastChar, reader->LastChar) << text;
      ASSERT_EQ(stream->PrevChar, reader->PrevChar) << text;
      bool plain =
          token->Kind == tkIdentifier || token->Kind == tkReservedWord || token->Kind == tkSymbol;
      // The saved fields are what the one-byte undo restores. They are checked only for tokens
      // this call has scanned itself, not for those that came from the stack.
      if (fresh && plain) {
        ASSERT_EQ(stream->SavedLine, reader->SavedLine) << text;
        ASSERT_EQ(stream->SavedColumn, reader->SavedColumn) << text;
        ASSERT_EQ(stream->SavedLastChar, reader->SavedLastChar) << text;
        ASSERT_EQ(stream->SavedPrevChar, reader->SavedPrevChar) << text;
      } else if (fresh && token->Kind == tkInteger && !stream->AtEnd()) {
        ASSERT_EQ(stream->SavedLine, stream->Line) << text;
        ASSERT_EQ(stream->SavedColumn, stream->Column) << text;
        ASSERT_EQ(stream->SavedLastChar, stream->LastChar) << text;
        ASSERT_EQ(stream->SavedPrevChar, stream->PrevChar) << text;
      }
      if (random() % 3 == 0) {
        TToken copy(*token);
        tokens->PushBack(&copy);
      }
    }
  }
}

TEST(TokenizerTest, EqualTextsShareOneEntry) {
  // Eight tokens, indexed from 0 below: three spellings of count, "s" twice, the empty string,
  // Result, and "count" as a string.
  auto tokens = OpenText("count Count count \"s\" \"s\" \"\" Result \"count\"");
  std::vector<TTokenValue> values;
  while (const TToken* token = tokens->NextToken()) values.push_back(token->Value);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[0], values[2]);
  EXPECT_NE(values[0], values[1]);
  EXPECT_EQ(values[3], values[4]);
  // The table object is itself its first entry: the root of Strings stands for the empty string,
  // and the root of Identifiers for the name Result.
  EXPECT_EQ(values[5], TToken::EntryValue(tokens->Strings));
  EXPECT_EQ(values[6], TToken::EntryValue(tokens->Identifiers));
  // Names and strings live in separate tables, so equal text in both gives two entries. Comparing
  // values is meaningful only between tokens of the same kind.
  EXPECT_NE(values[7], values[0]);
  EXPECT_EQ(TTokenStream::EntryText(values[7]), "count");
  EXPECT_EQ(tokens->Identifiers->AllowDuplicates, 0);
  EXPECT_EQ(tokens->Strings->AllowDuplicates, 0);
}

TEST(TokenizerTest, EntriesSurviveOpeningAnotherSource) {
  auto tokens = OpenText("alpha");
  // The value is taken at once, as the token object changes with the next call. It stays valid
  // because opening another source keeps the name tables, so names from several sources can be
  // compared by entry.
  TTokenValue first = tokens->NextToken()->Value;
  TString name("second.v02");
  TMemoryStream memory;
  memory.Write("beta alpha", 10);
  // Without going back to the start the new source would be empty, as it is read from the stream's
  // position.
  memory.Seek(0, 0);
  tokens->OpenStream(&name, &memory);
  EXPECT_EQ(tokens->FileName->View(), "second.v02");
  EXPECT_EQ(Describe(tokens->NextToken()), "id beta");
  EXPECT_EQ(tokens->NextToken()->Value, first);
}

TEST(TokenizerTest, NamesHaveNoLengthLimit) {
  std::string name(100000, 'n');
  // The different ending shows that the tail of a very long name is kept and not cut off at some
  // buffer size.
  name += "_1";
  EXPECT_EQ(TokensOf(name + " x"), "id " + name + " id x");
  std::string text = "\"" + std::string(100000, 's') + "\"";
  EXPECT_EQ(TokensOf(text), "str '" + std::string(100000, 's') + "'");
}

TEST(TokenizerTest, PushedBackTokensComeFirstInReverseOrder) {
  auto tokens = OpenText("a b c");
  TToken a(*tokens->NextToken());
  TToken b(*tokens->NextToken());
  tokens->PushBack(&a);
  tokens->PushBack(&b);
  // Changed after the push: b must still come back under its name, so PushBack has stored a copy.
  b.Value = 0;
  EXPECT_EQ(Describe(tokens->NextToken()), "id b");
  EXPECT_EQ(Describe(tokens->NextToken()), "id a");
  const TToken* c = tokens->NextToken();
  EXPECT_EQ(Describe(c), "id c");
  // Column 5 is the place of c in the text, so handing out waiting tokens has not disturbed the
  // scanning position.
  EXPECT_EQ(c->Position, 5);
  EXPECT_EQ(tokens->NextToken(), nullptr);
  // At the end of the text a pushed-back token is still returned.
  tokens->PushBack(&a);
  EXPECT_EQ(Describe(tokens->NextToken()), "id a");
  EXPECT_EQ(tokens->NextToken(), nullptr);
}

TEST(TokenizerTest, NextTokenReturnsTheSameObjectEveryTime) {
  auto tokens = OpenText("a 1");
  // Both pointers are CurrentToken, so after the second call `first` shows the number 1 and a is
  // gone. Callers that need a token for longer must copy it, as the push-back tests do.
  TToken* first = tokens->NextToken();
  TToken* second = tokens->NextToken();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, tokens->CurrentToken);
}

// Text is the raw text without its outer parentheses, Line and Position are those of the token
// returned, and After lists the tokens that follow, with their places, to show that scanning
// resumes at the right byte.
struct TAsmCase {
  const char* Name;
  std::string_view Source;
  std::string_view Text;
  std::int32_t Line;
  std::int32_t Position;
  std::string_view After;
};

// After "asm", blanks, line breaks and comments are skipped. If a parenthesis comes next, the text
// runs to the one that matches it, over several lines if need be; otherwise it runs to the end of
// the line, and a `//` in it is kept as text. The position of a parenthesised text is its opening
// parenthesis.
class AsmTextTest : public testing::TestWithParam<TAsmCase> {};

TEST_P(AsmTextTest, RawTextAfterAsm) {
  const TAsmCase& c = GetParam();
  auto tokens = OpenText(c.Source);
  // ReadAsmText continues from where the stream stands, so the word "asm" must have been taken
  // first and nothing after it.
  ASSERT_EQ(Describe(tokens->NextToken()), "rw asm");
  const TToken* token = tokens->ReadAsmText();
  ASSERT_NE(token, nullptr);
  // The raw text comes as a string token, so its value is a table entry like that of a quoted
  // string.
  EXPECT_EQ(token->Kind, tkString);
  EXPECT_EQ(TTokenStream::EntryText(token->Value), c.Text);
  EXPECT_EQ(token->Line, c.Line);
  EXPECT_EQ(token->Position, c.Position);
  // The tokens after the text, where they start.
  std::string after;
  while (const TToken* next = tokens->NextToken()) {
    after += (after.empty() ? "" : " ") + Describe(next) + "@" + std::to_string(next->Line) + "," +
             std::to_string(next->Position);
  }
  EXPECT_EQ(after, c.After);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, AsmTextTest, testing::Values(
    TAsmCase{"parenthesised", "asm (mov eax, (1))\r\nx", "mov eax, (1)", 1, 5, "id x@2,1"},
    TAsmCase{"parenthesised_lines_kept", "asm\r\n  (a\r\n b)y", "a\r\n b", 2, 3, "id y@3,4"},
    TAsmCase{"rest_of_line_cr_lf", "asm mov eax, 1 // c\r\nnext", "mov eax, 1 // c", 1, 4, "rw next@2,1"},
    TAsmCase{"rest_of_line_lone_cr", "asm  push {x}\rz", "push {x}", 1, 5, "id z@2,1"},
    TAsmCase{"line_end_split_by_the_text", "asm a\r\n\r\n  y", "a", 1, 4, "id y@3,3"},
    TAsmCase{"lf_cr_after_the_text", "asm a\n\r\n\r(b) c", "a", 1, 4, "sym (@3,1 id b@3,2 sym )@3,3 id c@3,5"},
    TAsmCase{"rest_of_line_at_the_end", "asm xyz", "xyz", 1, 4, ""},
    TAsmCase{"after_a_comment", "asm /* c */ (p)", "p", 1, 13, ""},
    TAsmCase{"empty_parentheses", "asm ()", "", 1, 5, ""}),
    [](const auto& info) { return CaseName(info.param.Name); });
// clang-format on

TEST(TokenizerTest, AsmTextIsNullAtTheEndOfTheText) {
  // Only blanks, a line break and a comment follow the word, and all of them are skipped in the
  // search for a text. Null is therefore a normal result that callers must expect.
  auto tokens = OpenText("asm  \r\n // nothing");
  tokens->NextToken();
  EXPECT_EQ(tokens->ReadAsmText(), nullptr);
}

TEST(TokenizerTest, CaseSensitiveSwitchTurnsFoldingOff) {
  auto tokens = OpenText(R"s(0X1f "\X41" WHILE)s");
  // By default names are compared exactly, while the hexadecimal prefix and escape accept either
  // case. With 1 this last folding goes as well: `0X1f` becomes 0 and the name X1f, and `\X` is
  // just the letter X followed by 41.
  tokens->SetCaseSensitive(1);
  EXPECT_EQ(Describe(tokens->NextToken()), "int 0");
  EXPECT_EQ(Describe(tokens->NextToken()), "id X1f");
  EXPECT_EQ(Describe(tokens->NextToken()), "str 'X41'");
  EXPECT_EQ(Describe(tokens->NextToken()), "id WHILE");
}

TEST(TokenizerTest, CaseInsensitiveSwitchFoldsWordsAndNames) {
  auto tokens = OpenText("WHILE Count count");
  // With 0 names and reserved words fold too, so WHILE is found as the reserved word, and Count
  // and count share one entry.
  tokens->SetCaseSensitive(0);
  EXPECT_EQ(Describe(tokens->NextToken()), "rw while");
  TTokenValue count = tokens->NextToken()->Value;
  EXPECT_EQ(tokens->NextToken()->Value, count);
}

TEST(TokenizerTest, UnreadableSourceIsNotOpenAndHasNoTokens) {
  TString name((TestDirectory() + "missing.v02").c_str());
  // Constructing on a missing file neither ends the process nor reports anything; the caller has
  // to ask IsOpen. Reading anyway gives null, just as at the end of a text, so the two cannot be
  // told apart by NextToken alone.
  TTokenStream tokens(&name);
  EXPECT_FALSE(tokens.IsOpen());
  EXPECT_EQ(tokens.NextToken(), nullptr);
  EXPECT_EQ(tokens.ReadAsmText(), nullptr);
  std::string path = WriteTempFile("present.v02", "while");
  TString present(path.c_str());
  // The same object can be used again: a later Open that succeeds makes it a working tokenizer.
  tokens.Open(&present);
  EXPECT_TRUE(tokens.IsOpen());
  EXPECT_EQ(Describe(tokens.NextToken()), "rw while");
}

}  // namespace
