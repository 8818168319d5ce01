// TString: growth by doubling, editing, comparison, the text record and the file-name rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/services.h"
#include "support/streams.h"
#include "support/tstring.h"

namespace {

// Copies the characters out, so the result stays valid when the string is later changed or freed.
std::string Text(const TString& s) { return std::string(s.View()); }

// Data points to a zero byte even when the string is empty, so it can be passed on as C text
// without a null check.
TEST(Strings, NewStringIsEmptyWithRoomFor32) {
  TString s;
  EXPECT_EQ(s.Length, 0);
  EXPECT_EQ(s.Capacity, 32);
  ASSERT_NE(s.Data, nullptr);
  EXPECT_EQ(s.Data[0], 0);
}

TEST(Strings, CapacityDoublesAsNeeded) {
  TString s;
  for (int i = 0; i < 40; ++i) s.AppendChar('x');
  EXPECT_EQ(s.Capacity, 64);
  s.Assign(std::string(200, 'y').c_str());
  // From 64 the capacity doubles twice, through 128 to 256, to hold 200 characters. Assigning a
  // shorter text afterwards does not shrink it.
  EXPECT_EQ(s.Capacity, 256);
  EXPECT_EQ(s.Length, 200);
  s.Assign("short");
  EXPECT_EQ(s.Capacity, 256);
  EXPECT_EQ(Text(s), "short");

  TString grown;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 130; ++i) {
    std::int32_t before = grown.Capacity;
    grown.AppendChar('a');
    // Records the length at which growth happened. Growth comes with characters 33, 65 and 129, so
    // Capacity counts characters and the closing zero byte needs a place beyond it.
    if (grown.Capacity != before) capacities.push_back(grown.Length);
  }
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{33, 65, 129}));
  EXPECT_EQ(grown.Data[grown.Length], 0);
}

// Append returns the new length. The count is an upper limit: of "x\0yz" with count 4 just the x
// is taken, which makes 5 + 1 = 6.
TEST(Strings, AppendAndAssignStopAtTheCountOrAZeroByte) {
  TString s("abc");
  EXPECT_EQ(s.Append("defgh", 2), 5);
  EXPECT_EQ(Text(s), "abcde");
  EXPECT_EQ(s.Append("x\0yz", 4), 6);
  EXPECT_EQ(Text(s), "abcdex");
  s.Assign("hello", 3);
  EXPECT_EQ(Text(s), "hel");
  // Assigning null empties the string. The cast selects the character pointer form among the
  // overloads.
  s.Assign(static_cast<const char*>(nullptr));
  EXPECT_EQ(s.Length, 0);
  s.Assign(std::string_view("view"));
  EXPECT_EQ(Text(s), "view");
  TString copy(s);
  // The source is the string itself, so its length must be fixed before the text grows, or the
  // copy would chase its own end.
  copy.Append(&copy);
  EXPECT_EQ(Text(copy), "viewview");
  EXPECT_EQ(Text(s), "view");
}

TEST(Strings, AppendingItselfAcrossGrowthKeepsTheText) {
  TString s(std::string(30, 'k').c_str());
  // 30 + 30 characters exceed 32, so the buffer is replaced while the argument still points into
  // the old one. The old buffer must stay readable until its text is copied.
  s.Append(s.Data, s.Length);
  EXPECT_EQ(Text(s), std::string(60, 'k'));
  // Source and destination overlap in the same buffer, so the five characters must not be
  // overwritten or cut off before they are moved.
  s.Assign(s.Data + 10, 5);
  EXPECT_EQ(Text(s), "kkkkk");
}

// Parts are given as start and count. A start that is negative or at the end gives an empty
// string, and a count that is too large is cut: 10 characters from 4 of "abcdef" give "ef".
TEST(Strings, PartsAndCharacters) {
  TString s;
  s.AssignPart("abcdef", 2, 3);
  EXPECT_EQ(Text(s), "cde");
  s.AssignPart("abcdef", 6, 3);
  EXPECT_EQ(Text(s), "");
  s.AssignPart("abcdef", -1, 3);
  EXPECT_EQ(Text(s), "");
  TString source("abcdef");
  s.CopyPart(&source, 4, 10);
  EXPECT_EQ(Text(s), "ef");
  EXPECT_EQ(source.CharAt(0), 'a');
  // Positions outside the text give 0 instead of reading past the buffer. Bytes above 127 come
  // back as positive numbers, so 0xFF is 255 and not -1.
  EXPECT_EQ(source.CharAt(-1), 0);
  EXPECT_EQ(source.CharAt(6), 0);
  TString high("\xFF");
  EXPECT_EQ(high.CharAt(0), 255);
  char buffer[8];
  // CopyTo is given no buffer size. The caller must provide Length + 1 bytes, here 7 of the 8.
  EXPECT_EQ(source.CopyTo(buffer), 6);
  EXPECT_STREQ(buffer, "abcdef");
}

// These calls return the length afterwards, so an unchanged length shows that nothing happened:
// deleting at 6 in a text of 6 leaves 6. A count beyond the end is cut to what is there.
TEST(Strings, InsertAndDelete) {
  TString s("abcdef");
  EXPECT_EQ(s.Delete(6, 1), 6);
  EXPECT_EQ(s.Delete(2, 10), 2);
  EXPECT_EQ(Text(s), "ab");
  EXPECT_EQ(s.InsertChar('X', 1), 3);
  EXPECT_EQ(Text(s), "aXb");
  // Inserting at the length appends. Position 5 in a text of 4 is past that and is refused.
  EXPECT_EQ(s.InsertChar('Y', 3), 4);
  EXPECT_EQ(Text(s), "aXbY");
  EXPECT_EQ(s.InsertChar('Z', 5), 4);
  EXPECT_EQ(s.DeleteChar(0), 3);
  EXPECT_EQ(Text(s), "XbY");
  TString full(std::string(32, 'f').c_str());
  // The text fills its capacity exactly, so the insertion has to grow the buffer and also move 32
  // characters up by one.
  full.InsertChar('g', 0);
  EXPECT_EQ(full.Capacity, 64);
  EXPECT_EQ(full.Data[0], 'g');
  EXPECT_EQ(full.Length, 33);
}

TEST(Strings, CompareTrimAndLowerCase) {
  TString s("abc");
  EXPECT_EQ(s.Compare("ABD", 0), -1);
  // With case respected the first letters decide: a (97) is above A (65), so the result changes
  // sign.
  EXPECT_EQ(s.Compare("ABD", 1), 1);
  EXPECT_EQ(s.Compare("abc", 1), 0);
  EXPECT_EQ(s.Compare(static_cast<const char*>(nullptr), 1), 1);
  TString empty;
  // A null text counts as equal to an empty string and as less than any other.
  EXPECT_EQ(empty.Compare(static_cast<const char*>(nullptr), 1), 0);
  // Space, tab, carriage return and line feed are stripped from both ends in any order. The space
  // between the words stays.
  TString padded(" \t\r\nMiXed Case\n\r\t ");
  padded.Trim();
  EXPECT_EQ(Text(padded), "MiXed Case");
  padded.LowerCase();
  EXPECT_EQ(Text(padded), "mixed case");
  TString left("  x ");
  left.TrimLeft();
  EXPECT_EQ(Text(left), "x ");
  left.TrimRight();
  EXPECT_EQ(Text(left), "x");
}

// The record is the 4-byte tag, a 4-byte length and the characters without a closing zero: 4 + 4 +
// 3 = 11 bytes. Both numbers are stored lowest byte first.
TEST(Strings, TextRecordBytes) {
  TMemoryStream stream;
  TString s("abc");
  EXPECT_EQ(s.Write(&stream), 1);
  ASSERT_EQ(stream.Size, 11);
  unsigned char bytes[11] = {};
  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(bytes, 11), 11);
  const std::vector<unsigned char> expected = {0x66, 0x12, 0x1F, 0x73, 0x03, 0x00,
                                               0x00, 0x00, 0x61, 0x62, 0x63};
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 11), expected);

  stream.SetPosition(0);
  TString back;
  EXPECT_EQ(back.Read(&stream), 1);
  EXPECT_EQ(Text(back), "abc");
  EXPECT_EQ(stream.Position, 11);
}

TEST(Strings, TextRecordReadRefusesBadRecordsAndStaysPut) {
  struct TCase {
    const char* Name;
    std::vector<unsigned char> Bytes;
  };
  // Each record breaks off or contradicts itself at a different step, from the tag through the
  // length to the characters.
  const std::vector<TCase> cases = {
      {"wrong tag", {0x67, 0x12, 0x1F, 0x73, 0x01, 0, 0, 0, 'a'}},
      {"short tag", {0x66, 0x12}},
      {"no length", {0x66, 0x12, 0x1F, 0x73, 0x01}},
      {"length past the end", {0x66, 0x12, 0x1F, 0x73, 0x05, 0, 0, 0, 'a', 'b'}},
      {"huge length", {0x66, 0x12, 0x1F, 0x73, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
      {"negative length", {0x66, 0x12, 0x1F, 0x73, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const TCase& c : cases) {
    TMemoryStream stream;
    // Two bytes stand before the record, so a failed read that went back to the start of the
    // stream, not of the record, would be noticed.
    stream.Write("zz", 2);
    stream.Write(c.Bytes.data(), static_cast<std::int32_t>(c.Bytes.size()));
    stream.SetPosition(2);
    TString s("keep");
    EXPECT_EQ(s.Read(&stream), 0) << c.Name;
    EXPECT_EQ(stream.Position, 2) << c.Name;
    // The length must be checked against the bytes left before memory is reserved. Otherwise the
    // length 0x7FFFFFFF would ask for about 2 GB on the word of a damaged file.
    EXPECT_LE(s.Capacity, 64) << c.Name;
  }
}

// Tag and length 0 make 8 bytes, and the read ends exactly at the end of the stream. Having no
// characters left is success here, and the old text must be gone.
TEST(Strings, EmptyTextRecordRoundTrips) {
  TMemoryStream stream;
  TString empty;
  EXPECT_EQ(empty.Write(&stream), 1);
  EXPECT_EQ(stream.Size, 8);
  stream.SetPosition(0);
  TString back("old");
  EXPECT_EQ(back.Read(&stream), 1);
  EXPECT_EQ(back.Length, 0);
  EXPECT_EQ(back.Data[0], 0);
}

TEST(Strings, WriteTextAndWriteLine) {
  TMemoryStream stream;
  TString s("mov eax, 1");
  EXPECT_EQ(s.WriteText(&stream), 10);
  // WriteLine counts the two line-end bytes as well, 10 + 2. A null stream writes nothing and
  // gives 0.
  EXPECT_EQ(s.WriteLine(&stream), 12);
  EXPECT_EQ(s.WriteText(nullptr), 0);
  std::string bytes(static_cast<std::size_t>(stream.Size), '\0');
  stream.SetPosition(0);
  stream.Read(bytes.data(), stream.Size);
  EXPECT_EQ(bytes, "mov eax, 1mov eax, 1\r\n");
}

// File-name rules: one row per name and operation.
struct TNameCase {
  // Name is the input, and the other fields are what the five operations make of it. Path keeps
  // its final separator, so in these rows Path followed by Last gives Name again.
  const char* Name;
  const char* Removed;
  const char* Defaulted;
  const char* Changed;
  const char* Path;
  const char* Last;
};

class FileNames : public testing::TestWithParam<TNameCase> {};

TEST_P(FileNames, Rules) {
  const TNameCase& c = GetParam();
  TString s(c.Name);
  RemoveExtension(&s);
  EXPECT_EQ(Text(s), c.Removed);
  // The operations change the string in place, so it is set from Name again before the next one.
  s.Assign(c.Name);
  DefaultExtension(&s, "v02");
  EXPECT_EQ(Text(s), c.Defaulted);
  s.Assign(c.Name);
  ChangeExtension(&s, "asm");
  EXPECT_EQ(Text(s), c.Changed);
  s.Assign(c.Name);
  ExtractPath(&s);
  EXPECT_EQ(Text(s), c.Path);
  s.Assign(c.Name);
  ExtractName(&s);
  EXPECT_EQ(Text(s), c.Last);
}

// An extension has at most three characters by default, so "prog.long" counts as having none. A
// dot at the very start or before the last separator does not begin one either. Slash, backslash
// and also a space end the path part, hence "C:\My " and "Documents".
INSTANTIATE_TEST_SUITE_P(
    Support, FileNames,
    testing::Values(TNameCase{"prog", "prog", "prog.v02", "prog.asm", "", "prog"},
                    TNameCase{"prog.v02", "prog", "prog.v02", "prog.asm", "", "prog.v02"},
                    TNameCase{"prog.txt", "prog", "prog.txt", "prog.asm", "", "prog.txt"},
                    TNameCase{"prog.long", "prog.long", "prog.long.v02", "prog.long.asm", "",
                              "prog.long"},
                    TNameCase{".v02", ".v02", ".v02.v02", ".v02.asm", "", ".v02"},
                    TNameCase{"my.dir/prog", "my.dir/prog", "my.dir/prog.v02", "my.dir/prog.asm",
                              "my.dir/", "prog"},
                    TNameCase{"src\\prog.v02", "src\\prog", "src\\prog.v02", "src\\prog.asm",
                              "src\\", "prog.v02"},
                    TNameCase{"/tmp/x/prog", "/tmp/x/prog", "/tmp/x/prog.v02", "/tmp/x/prog.asm",
                              "/tmp/x/", "prog"},
                    TNameCase{"C:\\My Documents", "C:\\My Documents", "C:\\My Documents.v02",
                              "C:\\My Documents.asm", "C:\\My ", "Documents"},
                    TNameCase{"out/", "out/", "out/.v02", "out/.asm", "out/", ""},
                    TNameCase{"", "", ".v02", ".asm", "", ""}));

TEST(FileNameUtilities, AcceptNullAndReportLastDot) {
  EXPECT_EQ(LastDot(nullptr), -1);
  EXPECT_EQ(RemoveExtension(nullptr), 0);
  EXPECT_EQ(DefaultExtension(nullptr, "v02"), 0);
  ExtractPath(nullptr);
  ExtractName(nullptr);
  TString s("a.b/c.d");
  // The result is an index from zero. In "a.b/c.d" the last dot is at 5, behind the separator.
  EXPECT_EQ(LastDot(&s), 5);
  TString longer("name.vsmx");
  // The second argument raises the allowed extension length to 4, which lets "vsmx" go. The result
  // is the length left.
  EXPECT_EQ(RemoveExtension(&longer, 4), 4);
  testing::internal::CaptureStdout();
  PrintLine(nullptr);
  Print(&s);
  Console::Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(null)\r\na.b/c.d");
}

}  // namespace
