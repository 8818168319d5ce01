// Diagnostics: the exact line and exit status of every lexical error, the position rules
// (a pushed-back token first, else the next character, else the file name alone), warnings
// that return, the message table, and the fatal hook used by the fuzzer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "lexer/token_stream.h"
#include "support/services.h"
#include "tests/common/test_directory.h"
#include "tests/lexer/lexer_support.h"

namespace {

// Reads every token of the source (taking the raw text after each "asm"), as a parser would.
void ReadAll(std::string_view source) {
  auto tokens = OpenText(source);
  while (const TToken* token = tokens->NextToken()) {
    // The asm_parenthesis_open case rests on this call: read as ordinary tokens, `(a (b)` holds
    // nothing that the scanner refuses, and only the reader of raw text looks for the closing
    // parenthesis.
    if (token->Kind == tkReservedWord && token->Number() == rwAsm) tokens->ReadAsmText();
  }
}

// Line is the complete output expected from the child, CR LF included, so a second diagnostic
// would fail the case too. Message is the message number, from which the exit status is worked
// out.
struct TErrorCase {
  const char* Name;
  std::string_view Source;
  std::string_view Line;
  std::int32_t Message;
};

// The names in the table go to gtest unchanged, so they may hold only letters, digits and
// underscores. The columns show where reading stopped: in `0xg` the `g` is still unread, hence
// column 3, while `'ab'` is read through its closing quote before it is refused, hence column 5.
// `'\0\0'` is too long although both characters are zero, because characters are counted whatever
// their value.
class LexicalErrorTest : public testing::TestWithParam<TErrorCase> {};

TEST_P(LexicalErrorTest, PrintsOneLineAndExitsWithMinusTheNumber) {
  const TErrorCase& c = GetParam();
  TChildRun run = RunInChild([&] { ReadAll(c.Source); });
  EXPECT_EQ(run.Output, c.Line);
  // An exit status keeps only the low eight bits, so minus 9 arrives as 256 - 9 = 247.
  EXPECT_EQ(run.ExitStatus, 256 - c.Message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Errors, LexicalErrorTest, testing::Values(
    TErrorCase{"unknown_character", "x\n  {", "test.v02(2,3): Fatal: unknown character\r\n", 9},
    TErrorCase{"closing_brace", "a }", "test.v02(1,3): Fatal: unknown character\r\n", 9},
    TErrorCase{"comment_open_at_the_end", "a /* never", "test.v02(1,11): Fatal: comment not closed\r\n", 5},
    TErrorCase{"comment_open_after_break", "a /* x\r\n", "test.v02(2,1): Fatal: comment not closed\r\n", 5},
    TErrorCase{"comment_star_at_the_end", "/**", "test.v02(1,4): Fatal: comment not closed\r\n", 5},
    TErrorCase{"string_open", "\"abc", "test.v02(1,5): Fatal: string not closed\r\n", 6},
    TErrorCase{"string_lone_backslash", "\"abc\\", "test.v02(1,6): Fatal: string not closed\r\n", 6},
    TErrorCase{"character_lone_backslash", "'\\", "test.v02(1,3): Fatal: string not closed\r\n", 6},
    TErrorCase{"character_open_over_lines", "'a\r\nb", "test.v02(2,2): Fatal: string not closed\r\n", 6},
    TErrorCase{"character_too_long", "'ab'", "test.v02(1,5): Fatal: character constant too long\r\n", 8},
    TErrorCase{"zero_bytes_count", "'\\0\\0'", "test.v02(1,7): Fatal: character constant too long\r\n", 8},
    TErrorCase{"hex_without_digits", "0xg", "test.v02(1,3): Fatal: hexadecimal number expected\r\n", 7},
    TErrorCase{"dollar_alone", "$", "test.v02(1,2): Fatal: hexadecimal number expected\r\n", 7},
    TErrorCase{"hex_prefix_at_the_end", "0X", "test.v02(1,3): Fatal: hexadecimal number expected\r\n", 7},
    TErrorCase{"hex_escape_without_digits", "'\\x'", "test.v02(1,4): Fatal: hexadecimal number expected\r\n", 7},
    TErrorCase{"hex_escape_at_the_end", "\"\\x", "test.v02(1,4): Fatal: hexadecimal number expected\r\n", 7},
    TErrorCase{"asm_parenthesis_open", "asm (a (b)", "test.v02(1,11): Fatal: \")\" expected\r\n", 15}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

TEST(DiagnosticsTest, FatalEndsTheProcessWithMinusTheNumber) {
  // EXPECT_EXIT starts a child of its own, so this checks the exit status without relying on
  // RunInChild.
  EXPECT_EXIT(ReadAll("{"), testing::ExitedWithCode(256 - 9), "");
}

TEST(DiagnosticsTest, PushedBackTokenIsThePositionOfAnError) {
  TChildRun run = RunInChild([] {
    auto tokens = OpenText("alpha beta");
    // A copy is needed because NextToken hands out the same object each time; the next call would
    // turn a kept pointer to alpha into beta.
    TToken alpha(*tokens->NextToken());
    tokens->NextToken();
    // Both words have been read, so the stream stands behind beta. Only the waiting token can give
    // the position 1,1 expected below.
    tokens->PushBack(&alpha);
    tokens->Warning(4);
    // The token is still waiting after the warning.
    Console::WriteLine(Describe(tokens->NextToken()));
    // Describing the token took it off the stack, so it goes back once more to give Fatal the same
    // position.
    tokens->PushBack(&alpha);
    tokens->Fatal(18);
  });
  EXPECT_EQ(run.Output,
            "test.v02(1,1): Warning: feature not implemented\r\n"
            "id alpha\r\n"
            "test.v02(1,1): Fatal: error in expression\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 18);
}

TEST(DiagnosticsTest, NextCharacterIsThePositionWithoutPushedTokens) {
  TChildRun run = RunInChild([] {
    // alpha fills columns 1 to 5, so the first warning names column 6, the blank right after it,
    // and not column 8 where beta starts. beta ends in column 11, which puts the second warning on
    // the CR in column 12.
    auto tokens = OpenText("alpha  beta\r\n");
    tokens->NextToken();
    tokens->Warning(4);
    // Diagnostics leave the stream where it was.
    const TToken* beta = tokens->NextToken();
    Console::WriteLine(Describe(beta) + " " + std::to_string(beta->Position));
    tokens->Warning(4);
    // Looking for a further token consumes the CR LF, so the fatal error that follows is placed at
    // 2,1, the end of the text.
    EXPECT_EQ(tokens->NextToken(), nullptr);
    tokens->Fatal(11);
  });
  EXPECT_EQ(run.Output,
            "test.v02(1,6): Warning: feature not implemented\r\n"
            "id beta 8\r\n"
            "test.v02(1,12): Warning: feature not implemented\r\n"
            "test.v02(2,1): Fatal: end of file expected\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 11);
}

TEST(DiagnosticsTest, UnreadableSourceGivesTheFileNameAlone) {
  std::string folder = TestDirectory();
  TChildRun run = RunInChild([&] {
    // Moving into the folder lets the source be opened by its bare name, which keeps the temporary
    // path out of the expected output. The change of folder stays in the child; if it fails, the
    // output is empty and the comparison below fails.
    if (chdir(folder.c_str()) != 0) return;
    // A file left behind under this name would make the source readable and bring positions into
    // the messages.
    unlink("prog.v02");
    TString name("prog.v02");
    TTokenStream tokens(&name);
    tokens.Warning(4);
    // An explicit position is printed even though no source is open; only the calls without one
    // fall back to the bare file name.
    tokens.WarningAt(4, 2, 4);
    tokens.Fatal(msgFileNotFound);
  });
  EXPECT_EQ(run.Output,
            "prog.v02: Warning: feature not implemented\r\n"
            "prog.v02(4,2): Warning: feature not implemented\r\n"
            "prog.v02: Fatal: file not found\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 3);
}

TEST(DiagnosticsTest, FatalAtWritesTheGivenPosition) {
  TChildRun run = RunInChild([] {
    auto tokens = OpenText("x", "dir/unit.v02");
    // The text is a single byte, so 12,34 lies far outside it: the position is printed as given
    // and not checked against the source.
    tokens->FatalAt(12, 34, msgNestingTooDeep);
  });
  EXPECT_EQ(run.Output, "dir/unit.v02(12,34): Fatal: nesting too deep\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 71);
}

TEST(DiagnosticsTest, WarningsOnlyLeaveExitStatusZero) {
  TChildRun run = RunInChild([] {
    auto tokens = OpenText("a");
    tokens->WarningAt(1, 1, 4);
    // Scanning on after the warning shows that it leaves nothing behind that would end the process
    // or change its exit status.
    ReadAll("a b c");
  });
  EXPECT_EQ(run.Output, "test.v02(1,1): Warning: feature not implemented\r\n");
  EXPECT_EQ(run.ExitStatus, 0);
}

TEST(DiagnosticsTest, NumberOutsideTheTableWritesNull) {
  // An empty source is still an open one, so the position 1,1 is printed, unlike for a file that
  // could not be read. The unknown number still sets the exit status: 256 - 99 = 157.
  TChildRun run = RunInChild([] { OpenText("")->Fatal(99); });
  EXPECT_EQ(run.Output, "test.v02(1,1): Fatal: (null)\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 99);
}

TEST(DiagnosticsTest, MessageTableHoldsSeventyFourMessages) {
  TErrorMessages messages;
  // Count includes the empty entry 0, so the numbers run from 0 to 74 and seventy-four of them
  // carry a message.
  EXPECT_EQ(messages.Count, 75);
  EXPECT_EQ(messages.Get(0), "");
  EXPECT_EQ(messages.Get(1), "ok");
  EXPECT_EQ(messages.Get(13), "\"=\" expected");
  EXPECT_EQ(messages.Get(19), "\"to\" or \"downto\" expected");
  EXPECT_EQ(messages.Get(46), "virtual method heading don't match superceded declaration");
  EXPECT_EQ(messages.Get(69), "internal error");
  EXPECT_EQ(messages.Get(70), "can't write assembly file");
  EXPECT_EQ(messages.Get(71), "nesting too deep");
  EXPECT_EQ(messages.Get(72), "source file too large");
  EXPECT_EQ(messages.Get(73), "out of memory");
  EXPECT_EQ(messages.Get(74), "source file changed while read");
  // One past the end, Get returns a view without data, whereas MessageText turns any number
  // outside the table into the printable "(null)".
  EXPECT_EQ(messages.Get(75).data(), nullptr);
  for (std::int32_t n = 0; n < 75; ++n) EXPECT_EQ(MessageText(n), messages.Get(n)) << n;
  EXPECT_EQ(MessageText(75), "(null)");
  EXPECT_EQ(MessageText(-1), "(null)");
}

// A fatal handler must not return, so this one leaves by an exception that carries the message
// number up to the test.
[[noreturn]] void ThrowMessage(std::int32_t message) { throw message; }

TEST(DiagnosticsTest, FatalHandlerReplacesTheExit) {
  TChildRun run = RunInChild([] {
    // The diagnostic is written before the handler runs, which is why its line comes ahead of
    // "caught 9" in the output. Setting the handler inside the child leaves the test process
    // untouched.
    SetFatalHandler(ThrowMessage);
    try {
      ReadAll("ok {");
    } catch (std::int32_t message) {
      Console::WriteLine("caught " + std::to_string(message));
    }
    // A null handler brings back the normal end of the process, so the next error exits with 247
    // instead of throwing.
    SetFatalHandler(nullptr);
    ReadAll("}");
  });
  EXPECT_EQ(run.Output,
            "test.v02(1,4): Fatal: unknown character\r\n"
            "caught 9\r\n"
            "test.v02(1,1): Fatal: unknown character\r\n");
  EXPECT_EQ(run.ExitStatus, 256 - 9);
}

}  // namespace
