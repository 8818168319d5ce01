// Splitting a command line into words, the word list, and the words handed over by argv.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks TCommandLine by reading its words back through Word(i) until that returns null, which is
// how WordsOf turns the stored list into strings that can be compared. Lines given as one text are
// split at blanks and quotes, while those given as argv arrive already divided. In both forms word
// 0 is the program word, so ArgumentCount is one less than the number of words. The last test
// works on a TList directly, for its indexes and its handling of duplicates.
std::vector<std::string> WordsOf(const TCommandLine& line) {
  std::vector<std::string> words;
  for (std::int32_t i = 0; line.Word(i) != nullptr; ++i) words.emplace_back(line.Word(i)->View());
  return words;
}

struct TSplitCase {
  const char* Text;
  std::vector<std::string> Words;
};

class CommandLineSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(CommandLineSplit, Words) {
  const TSplitCase& c = GetParam();
  TCommandLine line(c.Text);
  EXPECT_EQ(WordsOf(line), c.Words);
  // The program word is not an argument: three words give 2. Without the case for an empty list
  // the expected count would be -1 instead of 0.
  std::int32_t arguments = c.Words.empty() ? 0 : static_cast<std::int32_t>(c.Words.size()) - 1;
  EXPECT_EQ(line.ArgumentCount, arguments);
  EXPECT_EQ(line.View(), c.Text);
}

// A quote starts a new word even without a blank before it, so ab"cd" gives ab and cd. The other
// kind of quote inside is plain text, an empty pair gives an empty word, and an unclosed quote
// runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Driver, CommandLineSplit,
    testing::Values(TSplitCase{"", {}}, TSplitCase{"   \t ", {}}, TSplitCase{"v02c", {"v02c"}},
                    TSplitCase{"v02c prog", {"v02c", "prog"}},
                    TSplitCase{"v02c  -q\tprog   ", {"v02c", "-q", "prog"}},
                    TSplitCase{"v02c \"my prog\"", {"v02c", "my prog"}},
                    TSplitCase{"v02c ab\"cd\"", {"v02c", "ab", "cd"}},
                    TSplitCase{"v02c ab'c d'e", {"v02c", "ab", "c d", "e"}},
                    TSplitCase{"v02c 'it\"s here' x", {"v02c", "it\"s here", "x"}},
                    TSplitCase{"v02c \"\" x", {"v02c", "", "x"}},
                    TSplitCase{"v02c \"unclosed to the end", {"v02c", "unclosed to the end"}},
                    TSplitCase{"\"C:\\Program Files\\v02c.exe\" -d a b",
                               {"C:\\Program Files\\v02c.exe", "-d", "a", "b"}},
                    TSplitCase{"v02c a a a", {"v02c", "a", "a", "a"}}));

TEST(CommandLine, NextWordReturnsWhereTheNextSearchStarts) {
  TCommandLine line("ab\"cd\" ef");
  TString word;
  std::int32_t p = line.FirstWord(&word);
  EXPECT_EQ(word.View(), "ab");
  // Position 2 is the opening quote, which the next search must still see; 6 is just past the
  // closing quote, and 9 is the length of the line.
  EXPECT_EQ(p, 2);
  p = line.NextWord(&word, p);
  EXPECT_EQ(word.View(), "cd");
  EXPECT_EQ(p, 6);
  p = line.NextWord(&word, p);
  EXPECT_EQ(word.View(), "ef");
  EXPECT_EQ(p, 9);
  EXPECT_EQ(line.NextWord(&word, p), 0);
  EXPECT_EQ(word.Length, 0);
}

TEST(CommandLine, EmptyLineHasNoWords) {
  TCommandLine line("");
  EXPECT_EQ(line.Words, nullptr);
  EXPECT_EQ(line.ArgumentCount, 0);
  EXPECT_EQ(line.Word(0), nullptr);
  EXPECT_EQ(line.Word(-1), nullptr);
}

TEST(CommandLine, WordsFromArgvAreKeptWhole) {
  const char* argv[] = {"./v02c", "my prog", "-q", "a\"b"};
  TCommandLine line(4, argv);
  EXPECT_EQ(WordsOf(line), (std::vector<std::string>{"./v02c", "my prog", "-q", "a\"b"}));
  EXPECT_EQ(line.ArgumentCount, 3);
  // The words are joined by single blanks and no quotes are added, so splitting this text again
  // would not give the same words.
  EXPECT_EQ(line.View(), "./v02c my prog -q a\"b");
  ASSERT_NE(line.ProgramFile, nullptr);
  EXPECT_EQ(line.ProgramFile->CharAt(0), '/');
  EXPECT_NE(line.ProgramFile->View().find("test_driver"), std::string_view::npos);
  TCommandLine none(0, argv);
  EXPECT_EQ(none.Words, nullptr);
  EXPECT_EQ(none.ArgumentCount, 0);
}

TEST(WordList, IndexesDuplicatesAndRelease) {
  TString first("a");
  TList list(&first);
  TString b("b");
  TString upper("A");
  // The item given to the constructor has index 0, so the first Add returns 1.
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&first), 2);
  EXPECT_EQ(list.ItemAt(2)->View(), "a");
  EXPECT_EQ(list.ItemAt(3), nullptr);
  EXPECT_EQ(list.Next->Item, list.ItemAt(1));
  list.AllowDuplicates = 0;
  // With duplicates off, Add returns the index of the equal item already there; "A" still differs
  // from "a" by case and is appended at 3.
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&upper), 3);
  list.CaseSensitive = 0;
  TString lower("b");
  EXPECT_EQ(list.Add(&lower), 1);

  // A long list is released without one stack frame per element.
  TList* longList = new TList(&first);
  for (int i = 0; i < 200000; ++i) longList->Add(&b);
  EXPECT_EQ(longList->ItemAt(200000)->View(), "b");
  delete longList;
}

}  // namespace
