// The read-ahead: a stream fed by the scanner's thread hands out exactly what scanning in
// place hands out -- every token with its position, the reading state after it, the raw
// text of "asm", the entries of the name tables, and the fatal error where scanning stops
// -- whatever the parser does in between: pushing tokens back, reading the text after
// "asm" or the token after the word instead, starting the read-ahead in mid-text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lexer/token_stream.h"
#include "tests/lexer/lexer_support.h"

namespace {

struct TScanFailure {
  std::int32_t Message;
};

[[noreturn]] void ThrowFailure(std::int32_t message) { throw TScanFailure{message}; }

std::string StateOf(const TCompilerStream* s) {
  auto n = [](std::int32_t value) { return std::to_string(value) + ","; };
  return n(s->Line) + n(s->Column) + n(s->Position) + n(s->LastChar) + n(s->PrevChar) +
         n(s->SavedLine) + n(s->SavedColumn) + n(s->SavedLastChar) + n(s->SavedPrevChar);
}

std::string EntriesOf(const TTree* table) {
  std::string text;
  table->VisitEntries(
      [&](const TTree* entry) { text += " [" + std::string(TTree::KeyOf(entry)->View()) + "]"; });
  return text;
}

// A parser's walk over the text: after each token it pushes a copy back, or reads the text
// of an "asm", by the choices of a generator seeded with `seed`. The read-ahead starts
// before token number `startAt` (never when negative). The trace holds every token and
// state, the end or the fatal error, and the name tables in the order of entry.
std::string Walk(const std::string& text, std::uint32_t seed, int startAt) {
  auto tokens = OpenText(text);
  std::mt19937 random(seed);
  std::string trace;
  TFatalHandler previous = SetFatalHandler(ThrowFailure);
  try {
    for (int n = 0;; ++n) {
      if (n == startAt) tokens->StartReadingAhead();
      const TToken* token = tokens->NextToken();
      if (token == nullptr) {
        trace += "end " + StateOf(tokens->Source) + "\n";
        break;
      }
      trace += Describe(token) + "@" + std::to_string(token->Line) + "," +
               std::to_string(token->Position) + " " + StateOf(tokens->Source) + "\n";
      std::uint32_t choice = random() % 4;
      if (token->Kind == tkReservedWord && token->Number() == rwAsm && choice != 0) {
        const TToken* raw = tokens->ReadAsmText();
        trace += "asm " + (raw ? Describe(raw) : std::string("none")) + " " +
                 StateOf(tokens->Source) + "\n";
      } else if (choice == 1) {
        TToken copy(*token);
        tokens->PushBack(&copy);
      }
    }
  } catch (const TScanFailure& failure) {
    trace += "fatal " + std::to_string(failure.Message) + " " + StateOf(tokens->Source) + "\n";
  }
  SetFatalHandler(previous);
  tokens->StopReadingAhead();
  return trace + EntriesOf(tokens->Identifiers) + EntriesOf(tokens->Strings);
}

std::string RandomText(std::mt19937& random, std::uint32_t pieces) {
  static const char* const kPieces[] = {
      "a",       "Name", "name",          "while",     "x_1",   "abcdefghij",
      "12",      "0x1F", "$ff",           "'q'",       "\"s\"", "\"S t\"",
      "(",       ")",    "<<=",           "+",         "/",     "-",
      " ",       "\t",   "\r\n",          "\n",        "\r",    "//c\n",
      "/* c */", "asm ", "asm (a (b) c)", "asm x y\n", "asm\n", "\"\\x41\"",
      "''",      "ret"};
  std::string text;
  for (; pieces > 0; --pieces) text += kPieces[random() % std::size(kPieces)];
  // Some texts end in an error of the scanner.
  static const char* const kEndings[] = {"",       "",     "",   "{",        "/* open",
                                         "\"open", "'ab'", "0x", "asm (open"};
  text += kEndings[random() % std::size(kEndings)];
  return text;
}

TEST(ReadAheadTest, GivesWhatScanningInPlaceGives) {
  std::mt19937 random(11);
  for (int round = 0; round < 600; ++round) {
    // A few texts are long enough to fill the ring of chunks several times over.
    std::uint32_t pieces = round % 50 == 0 ? 40000 : random() % 60;
    std::string text = RandomText(random, pieces);
    std::uint32_t seed = random();
    std::string inPlace = Walk(text, seed, -1);
    int startAt = static_cast<int>(random() % 4);
    ASSERT_EQ(Walk(text, seed, startAt), inPlace) << "start " << startAt << " text " << text;
  }
}

TEST(ReadAheadTest, StopsWhereverTheScannerStands) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "name" + std::to_string(i % 97) + " + ";
  for (int taken : {0, 1, 300, 20000}) {
    auto tokens = OpenText(text);
    tokens->StartReadingAhead();
    for (int i = 0; i < taken; ++i) ASSERT_NE(tokens->NextToken(), nullptr);
    // The stream goes with its read-ahead, which may be scanning or waiting for room.
  }
  auto tokens = OpenText("asm (nop) x");
  tokens->StartReadingAhead();
  EXPECT_EQ(Describe(tokens->NextToken()), "rw asm");
  EXPECT_TRUE(tokens->ReadsAhead());
  tokens->StopReadingAhead();
  EXPECT_FALSE(tokens->ReadsAhead());
  EXPECT_EQ(Describe(tokens->ReadAsmText()), "str 'nop'");
  EXPECT_EQ(Describe(tokens->NextToken()), "id x");
  EXPECT_EQ(tokens->NextToken(), nullptr);
}

TEST(ReadAheadTest, EndsByItselfAtTheEndOfTheText) {
  auto tokens = OpenText("a b");
  tokens->StartReadingAhead();
  EXPECT_EQ(Describe(tokens->NextToken()), "id a");
  EXPECT_EQ(Describe(tokens->NextToken()), "id b");
  EXPECT_EQ(tokens->NextToken(), nullptr);
  EXPECT_FALSE(tokens->ReadsAhead());
  EXPECT_EQ(tokens->NextToken(), nullptr);
}

}  // namespace
