// The text routines, number conversion and class tags of the run-time services.
#include "support/services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/streams.h"
#include "support/tstring.h"

namespace {

// The cases are zero, a negative number and both ends of the 32-bit range. The smallest value is
// the awkward one, since it has no positive counterpart in 32 bits: code that negates first and
// converts afterwards would overflow on it.
TEST(Services, IntToTextCoversTheWholeRange) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-17), "-17");
  EXPECT_EQ(IntToText(2147483647), "2147483647");
  // Written as a subtraction because 2147483648 does not fit an int, so the literal -2147483648
  // would not have type int.
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
}

// The result is exactly -1, 0 or 1. A last argument of 1 compares the bytes as they are, 0 folds
// ASCII case first: "abd" against "ABC" is then decided by d against c and gives 1.
TEST(Services, CompareTextIsUnsignedAndOptionallyCaseBlind) {
  EXPECT_EQ(CompareText("abc", "abd", 1), -1);
  EXPECT_EQ(CompareText("abd", "ABC", 0), 1);
  EXPECT_EQ(CompareText("ABC", "abc", 1), -1);
  EXPECT_EQ(CompareText("ab", "abc", 1), -1);
  // The byte 0xE9 counts as 233 and sorts after z, which is 122. Compared as signed char it would
  // be negative and sort before it.
  EXPECT_EQ(CompareText("\xE9", "z", 1), 1);
  // Null equals null and sorts before a text, so callers may pass a missing text on either side.
  EXPECT_EQ(CompareText(static_cast<const char*>(nullptr), nullptr, 1), 0);
  EXPECT_EQ(CompareText(nullptr, "a", 1), -1);
  EXPECT_EQ(CompareText("a", nullptr, 1), 1);
  EXPECT_EQ(CompareText(std::string_view("ab"), std::string_view("abc"), 1), -1);
  EXPECT_EQ(CompareText(std::string_view("Count"), std::string_view("count"), 0), 0);
  EXPECT_EQ(CompareText(std::string_view("\xE9"), std::string_view("z"), 1), 1);
}

// The result is the number of characters copied, without the closing zero byte. The buffer starts
// full of x, so a missing zero after "abc" would show up as "abcxxxx".
TEST(Services, CopyTextMaxStopsAtTheCountOrTheEnd) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(CopyTextMax(buffer, "abcdef", 3), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(CopyTextMax(buffer, "ab", 3), 2);
  EXPECT_STREQ(buffer, "ab");
  // A null source counts as nothing to copy and gives 0.
  EXPECT_EQ(CopyTextMax(buffer, nullptr, 3), 0);
  EXPECT_EQ(CopyText(buffer, "hello"), 5);
  EXPECT_STREQ(buffer, "hello");
  // Positions count from zero and the first match wins: "hello" has l at 2 and 3, and the answer
  // is 2. An absent character and a null text both give -1.
  EXPECT_EQ(IndexOfChar('l', "hello"), 2);
  EXPECT_EQ(IndexOfChar('z', "hello"), -1);
  EXPECT_EQ(IndexOfChar('z', nullptr), -1);
}

// The characters @ (64) and [ (91) lie directly beside A (65) and Z (90), so a range check that is
// off by one fails here. The byte 0xC9 is outside ASCII and comes back unchanged.
TEST(Services, LowerCharTouchesOnlyAsciiCapitals) {
  EXPECT_EQ(LowerChar('A'), 'a');
  EXPECT_EQ(LowerChar('Z'), 'z');
  EXPECT_EQ(LowerChar('@'), '@');
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar(0xC9), 0xC9);
}

// Hexadecimal output uses capitals without leading zeros, so 255 becomes FF. Line ends are
// carriage return plus line feed, and a null text prints as (null).
TEST(Services, ConsoleWritesHexAndLineEnds) {
  testing::internal::CaptureStdout();
  Console::WriteHex(0);
  Console::WriteChar(' ');
  Console::WriteHex(255);
  // Character 0 writes nothing: the expected text has just the one space between FF and FFFFFFFF.
  Console::WriteChar(0);
  Console::WriteChar(' ');
  Console::WriteHex(0xFFFFFFFFu);
  Console::WriteNewLine();
  Console::WriteIntLine(-5);
  Console::Write(static_cast<const char*>(nullptr));
  // The console holds its text back, so it has to be flushed before the captured output is read.
  Console::Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 FF FFFFFFFF\r\n-5\r\n(null)");
}

// The class tag derived from a class name and the three bytes stored after it, as the tags
// of compiled unit files were made; the constants must agree with it.
std::uint32_t ClassTagOf(const char* name, const unsigned char trailer[3]) {
  std::string t(name);
  // The length is taken before the four extra bytes go on. The last window below starts at n - 1
  // and reads up to index n + 2, which lies within the n + 4 bytes. Of the trailer, bytes 1 and 2
  // are used and byte 0 is not.
  std::size_t n = t.size();
  t.push_back(0);
  t.push_back(static_cast<char>(trailer[1]));
  t.push_back(static_cast<char>(trailer[2]));
  t.push_back(0);
  auto rotr = [](std::uint32_t v, std::uint32_t k) {
    // The count is reduced to 0..31, and 0 is handled apart because the other half of the rotation
    // would then shift by 32, which is undefined for a 32-bit value.
    k &= 31;
    return k ? (v >> k) | (v << (32 - k)) : v;
  };
  auto rotl = [](std::uint32_t v, std::uint32_t k) {
    k &= 31;
    return k ? (v << k) | (v >> (32 - k)) : v;
  };
  std::uint32_t h = 0x1B52F073u, s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t w = 0;
    // Four neighbouring bytes form one word with the byte at i lowest. For "TString" the first
    // word comes from T, S, t, r and is 0x72745354.
    for (int b = 3; b >= 0; --b) w = (w << 8) | static_cast<unsigned char>(t[i + b]);
    // The rotation depends on both position and word, so the same bytes elsewhere in the name
    // count differently. At i = 0 the count is 0 and the word is added as it is. Sums and products
    // wrap modulo 2^32, which unsigned arithmetic guarantees.
    h += rotr(w, static_cast<std::uint32_t>(i) * w);
    s += w;
  }
  return 0u - rotl(h, static_cast<std::uint32_t>(n) * s);
}

// A change to a tag constant, a class name or a trailer byte in use makes these comparisons fail.
TEST(Services, ClassTagsMatchTheirDerivation) {
  const unsigned char stringTrailer[3] = {0x00, 0x2A, 0x00};
  const unsigned char definitionTrailer[3] = {0x00, 0x00, 0x43};
  const unsigned char treeTrailer[3] = {0x00, 0x00, 0x4F};
  EXPECT_EQ(ClassTagOf("TString", stringTrailer), TagString);
  EXPECT_EQ(ClassTagOf("TDefinition", definitionTrailer), TagDefinition);
  EXPECT_EQ(ClassTagOf("TSyntaxTree", treeTrailer), TagSyntaxTree);
}

TEST(Services, ClassTagsReachStreamsLeastSignificantFirst) {
  TMemoryStream stream;
  // WriteInt32 takes a signed value. The cast keeps the 32 bits, which are what the stream stores.
  stream.WriteInt32(static_cast<std::int32_t>(TagString));
  stream.WriteInt32(static_cast<std::int32_t>(TagDefinition));
  stream.WriteInt32(static_cast<std::int32_t>(TagSyntaxTree));
  unsigned char bytes[12] = {};
  // Writing leaves the position at the end, so it must go back to the start or the read would find
  // nothing.
  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(bytes, 12), 12);
  const unsigned char expected[12] = {0x66, 0x12, 0x1F, 0x73, 0xD4, 0x4D,
                                      0x09, 0x94, 0xAA, 0xA7, 0xF0, 0x8B};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
}

// The checks use ranges because the clock moves between calls. Milliseconds stays below 3600000,
// which is 60 * 60 * 1000 or one hour, so its value has to start over rather than grow without
// end.
TEST(Services, ClockFieldsAreInRange) {
  EXPECT_GE(TimeField(0), 2000);
  EXPECT_GE(TimeField(1), 1);
  EXPECT_LE(TimeField(1), 12);
  EXPECT_LE(TimeField(7), 999);
  std::int32_t now = Milliseconds();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 3600000);
}

TEST(Services, ProgramPathNamesTheRunningExecutable) {
  std::string_view path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // The path must contain test_support, so renaming the test program or its directory can break
  // this check.
  EXPECT_NE(path.find("test_support"), std::string_view::npos);
}

// The work gets its data through an untyped pointer to a local variable. That variable must
// outlive the work, and it is read straight after the call, which is correct just because
// RunOnLargeStack waits. The result is the stack size obtained, here the 256 MB asked for.
TEST(Services, LargeStackRunsTheWorkAndWaits) {
  int value = 0;
  auto work = [](void* argument) { *static_cast<int*>(argument) = 42; };
  std::size_t used = RunOnLargeStack(work, &value, std::size_t{256} << 20);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(used, std::size_t{256} << 20);
}

// While muted the console drops what it is given; afterwards it writes again.
TEST(Services, MutedConsoleDropsItsText) {
  testing::internal::CaptureStdout();
  Console::Write("abc");
  Console::SetMuted(true);
  Console::Write("defgh");
  Console::WriteLine("ij");
  // The muted state belongs to the console as a whole, not to an object, so leaving it set would
  // silence the tests that follow. The line end of "ij" was dropped along with its text.
  Console::SetMuted(false);
  Console::WriteLine("kl");
  Console::Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abckl\r\n");
}

// Scratch text comes back from a file without a name, and an in-system copy appends any
// range of it to another file.
TEST(Services, TemporaryFileKeepsTextForACopy) {
  std::int32_t scratch = CreateTemporaryFile("");
  ASSERT_NE(scratch, InvalidHandle);
  std::string text(3 << 20, 'x');
  // Marks 4093 bytes apart drift by three bytes against 4096-byte pages, so data that lands a page
  // too early or late does not compare equal.
  for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(WriteBytes(scratch, text.data(), static_cast<std::int32_t>(text.size())),
            static_cast<std::int32_t>(text.size()));
  char head[5] = {};
  // The read takes its own offset and needs no seek, although the write left the file at its end.
  // Since 4093 % 26 is 11, the four bytes are "lxxx".
  EXPECT_EQ(ReadBytesAt(scratch, head, 4, 4093), 4);
  EXPECT_EQ(std::string(head, 4), text.substr(4093, 4));
  std::int32_t copy = CreateTemporaryFile("");
  ASSERT_NE(copy, InvalidHandle);
  ASSERT_EQ(WriteBytes(copy, "<", 1), 1);
  // The copy begins at offset 17 of the scratch file and lands after the "<" already written. A
  // result of 1 means success.
  EXPECT_EQ(CopyFileBytes(scratch, 17, copy, static_cast<std::int64_t>(text.size()) - 17), 1);
  // One byte for "<" plus size - 17 copied bytes makes size - 16.
  std::string back(text.size() - 16, '\0');
  EXPECT_EQ(ReadBytesAt(copy, back.data(), static_cast<std::int32_t>(back.size()), 0),
            static_cast<std::int32_t>(back.size()));
  EXPECT_TRUE(back == "<" + text.substr(17));
  CloseFile(scratch);
  CloseFile(copy);
}

// The cleanup runs before the console is flushed and the process ends.
TEST(ServicesDeathTest, ExitWithRunsTheCleanupFirst) {
  // Flushing before dup2 sends text already held by the console to the old output, not into the
  // stream being matched. An exit status keeps the low eight bits, so -4 arrives as 256 - 4 = 252.
  // The cleanup's text follows "then flushed" because that text was written first.
  EXPECT_EXIT(
      {
        Console::Flush();
        dup2(2, 1);
        SetExitCleanup([](void*) { Console::Write("cleaned "); }, nullptr);
        Console::Write("then flushed");
        ExitWith(-4);
      },
      testing::ExitedWithCode(252), "then flushedcleaned");
}

// A cleanup scope runs its own work, then the cleanup set before it; once it ends, only that
// one runs again.
TEST(ServicesDeathTest, CleanupScopeRunsBeforeTheOneItWasAddedTo) {
  auto first = [](void*) { Console::Write("first."); };
  auto second = [](void*) { Console::Write("second,"); };
  // The anchors allow no other text on the stream, so a cleanup that ran twice or in the wrong
  // order would fail the match.
  EXPECT_EXIT(
      {
        Console::Flush();
        dup2(2, 1);
        SetExitCleanup(first, nullptr);
        TExitCleanupScope scope(second, nullptr);
        ExitWith(-4);
      },
      testing::ExitedWithCode(252), "^second,first.$");
  // The inner braces end the scope before ExitWith is called, so its destructor must have put the
  // earlier cleanup back.
  EXPECT_EXIT(
      {
        Console::Flush();
        dup2(2, 1);
        SetExitCleanup(first, nullptr);
        { TExitCleanupScope scope(second, nullptr); }
        ExitWith(-4);
      },
      testing::ExitedWithCode(252), "^first.$");
}

// The console is sent to the standard error stream in the child, so the matcher sees
// whatever ExitWith flushed before ending the process.
TEST(ServicesDeathTest, ExitWithFlushesTheConsole) {
  // Nothing flushes between the Write and ExitWith, so the text can reach the matcher only if
  // ExitWith flushes it.
  EXPECT_EXIT(
      {
        Console::Flush();
        dup2(2, 1);
        Console::Write("buffered before exit");
        ExitWith(-4);
      },
      testing::ExitedWithCode(252), "buffered before exit");
}

}  // namespace
