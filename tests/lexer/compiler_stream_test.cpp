// TCompilerStream: line and column of every byte for each form of line end, the one-byte
// undo, mark and restore, the readers of whole runs against reading byte by byte, and the
// ways a source is filled (file, missing file, stream, no stream, the zero padding),
// including reads at and past the end of the text.
#include "lexer/compiler_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "support/streams.h"
#include "tests/common/test_directory.h"
#include "tests/lexer/lexer_support.h"

namespace {

std::unique_ptr<TCompilerStream> StreamOf(std::string_view text, std::int32_t skip = 0) {
  TMemoryStream memory;
  memory.Write(text.data(), static_cast<std::int32_t>(text.size()));
  memory.Seek(skip, 0);
  return std::make_unique<TCompilerStream>(&memory);
}

// "line:column" after each byte read, separated by spaces.
std::string Places(std::string_view text) {
  auto stream = StreamOf(text);
  std::string places;
  while (!stream->Eof()) {
    stream->ReadChar();
    if (!places.empty()) places += ' ';
    places += std::to_string(stream->Line) + ":" + std::to_string(stream->Column);
  }
  return places;
}

struct TPlaceCase {
  const char* Name;
  std::string_view Text;
  const char* Expected;
};

class LineColumnTest : public testing::TestWithParam<TPlaceCase> {};

TEST_P(LineColumnTest, EveryByteHasItsLineAndColumn) {
  EXPECT_EQ(Places(GetParam().Text), GetParam().Expected) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, LineColumnTest,
    testing::Values(TPlaceCase{"lone CR", "a\rb", "1:1 1:2 2:1"},
                    TPlaceCase{"lone LF", "a\nb", "1:1 1:2 2:1"},
                    TPlaceCase{"CR LF twice", "a\r\n\r\nb", "1:1 1:2 1:3 2:1 2:2 3:1"},
                    TPlaceCase{"CR then CR LF", "a\r\r\nb", "1:1 1:2 2:1 2:2 3:1"},
                    TPlaceCase{"LF CR twice", "a\n\r\n\rb", "1:1 1:2 1:3 2:1 2:2 3:1"},
                    TPlaceCase{"LF LF", "a\n\nb", "1:1 1:2 2:1 3:1"},
                    TPlaceCase{"CR CR", "a\r\rb", "1:1 1:2 2:1 3:1"},
                    TPlaceCase{"CR LF then LF", "a\r\n\nb", "1:1 1:2 1:3 2:1 3:1"},
                    TPlaceCase{"LF CR then CR", "\n\r\r\n", "1:1 1:2 2:1 2:2"},
                    TPlaceCase{"blank lines only", "\n\n\n", "1:1 2:1 3:1"},
                    TPlaceCase{"third break does not pair", "\r\n\r\n\r\n",
                               "1:1 1:2 2:1 2:2 3:1 3:2"},
                    TPlaceCase{"tab is one column", "ab\tc", "1:1 1:2 1:3 1:4"},
                    TPlaceCase{"last line without break", "x\r\nyz", "1:1 1:2 1:3 2:1 2:2"}),
    [](const testing::TestParamInfo<TPlaceCase>& info) {
      std::string name = info.param.Name;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(CompilerStreamTest, UnreadGivesTheSameByteLineAndColumnAgain) {
  std::string_view text = "a\r\n\r\nb\n\r\n\rc\r\rd\n\ne";
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto stream = StreamOf(text);
    for (std::size_t i = 0; i < k; ++i) stream->ReadChar();
    std::int32_t c = stream->ReadChar();
    std::int32_t line = stream->Line, column = stream->Column;
    std::int32_t after = stream->GetPosition();
    stream->UnreadChar();
    EXPECT_EQ(stream->GetPosition(), after - 1);
    EXPECT_EQ(stream->ReadChar(), c) << k;
    EXPECT_EQ(stream->Line, line) << k;
    EXPECT_EQ(stream->Column, column) << k;
    // The rest of the text counts as it would have without the undo.
    std::string rest, expected;
    while (!stream->Eof()) {
      stream->ReadChar();
      rest += std::to_string(stream->Line) + ":" + std::to_string(stream->Column) + " ";
    }
    auto fresh = StreamOf(text);
    for (std::size_t i = 0; i <= k; ++i) fresh->ReadChar();
    while (!fresh->Eof()) {
      fresh->ReadChar();
      expected += std::to_string(fresh->Line) + ":" + std::to_string(fresh->Column) + " ";
    }
    EXPECT_EQ(rest, expected) << k;
  }
}

// Every field that a reader leaves, against the same bytes read one at a time.
void ExpectSameState(const TCompilerStream& fast, const TCompilerStream& slow,
                     const std::string& text) {
  ASSERT_EQ(fast.Position, slow.Position) << text;
  ASSERT_EQ(fast.Line, slow.Line) << text;
  ASSERT_EQ(fast.Column, slow.Column) << text;
  ASSERT_EQ(fast.LastChar, slow.LastChar) << text;
  ASSERT_EQ(fast.PrevChar, slow.PrevChar) << text;
  ASSERT_EQ(fast.SavedLine, slow.SavedLine) << text;
  ASSERT_EQ(fast.SavedColumn, slow.SavedColumn) << text;
  ASSERT_EQ(fast.SavedLastChar, slow.SavedLastChar) << text;
  ASSERT_EQ(fast.SavedPrevChar, slow.SavedPrevChar) << text;
}

// The readers of whole runs against ReadChar on random texts heavy in line breaks: Skip over
// any bytes, SkipPlain over bytes without CR and LF, and ReadPlain, whose returned place is
// the line and column of the byte after those it is told to skip.
TEST(CompilerStreamTest, RunReadersLeaveWhatReadingEachByteLeaves) {
  std::mt19937 random(23);
  const char alphabet[] = {'a', ' ', '\t', '\r', '\n', '\0', '\r', '\n'};
  auto notBreak = [](unsigned char c) { return c != 13 && c != 10; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::uint32_t n = random() % 30; n > 0; --n) text += alphabet[random() % 8];
    auto fast = StreamOf(text);
    auto slow = StreamOf(text);
    while (!fast->Eof()) {
      const auto left = static_cast<std::uint32_t>(fast->Size - fast->Position);
      const std::int32_t plain = fast->RunLength(notBreak);
      std::int32_t n = 1;
      switch (random() % 4) {
        case 0:
          n = static_cast<std::int32_t>(random() % (left + 1));
          fast->Skip(n);
          break;
        case 1:
          n = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(plain + 1));
          fast->SkipPlain(n);
          break;
        case 2:
          if (plain > 0) {
            const auto skip =
                static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(plain));
            const TCompilerStream::TPlace first = fast->ReadPlain(skip, plain - skip);
            for (std::int32_t i = 0; i <= skip; ++i) slow->ReadChar();
            ASSERT_EQ(first.Line, slow->Line) << text;
            ASSERT_EQ(first.Column, slow->Column) << text;
            n = plain - skip - 1;
            break;
          }
          [[fallthrough]];
        default:
          fast->ReadChar();
          break;
      }
      for (std::int32_t i = 0; i < n; ++i) slow->ReadChar();
      ExpectSameState(*fast, *slow, text);
    }
  }
}

// The scanner loads eight bytes at a time up to the end of the text, whichever way the
// buffer was filled and however large the text.
TEST(CompilerStreamTest, ZeroPaddingFollowsTheText) {
  const std::size_t sizes[] = {3, 4096 - TCompilerStream::Padding, 4096,
                               (std::size_t{10} << 20) + 12345};
  std::mt19937 random(7);
  for (std::size_t size : sizes) {
    std::string text(size, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    std::string path = WriteTempFile("padded.v02", text);
    TString name(path.c_str());
    TCompilerStream byFile(&name);
    auto byStream = StreamOf(text);
    for (const TCompilerStream* stream : {&byFile, byStream.get()}) {
      ASSERT_EQ(stream->Size, static_cast<std::int32_t>(size));
      EXPECT_EQ(std::memcmp(stream->Buffer.get(), text.data(), size), 0) << size;
      for (std::int32_t i = 0; i < TCompilerStream::Padding; ++i)
        EXPECT_EQ(stream->Buffer[size + i], 0);
    }
  }
  EXPECT_GE(TCompilerStream::Padding, 8);
}

TEST(CompilerStreamTest, RestoreReturnsToTheMarkAcrossLineBreaks) {
  auto stream = StreamOf("ab\r\ncd\n\nef");
  stream->ReadChar();
  TCompilerStream::TMark mark = stream->Mark();
  for (int i = 0; i < 7; ++i) stream->ReadChar();
  stream->Restore(mark);
  EXPECT_EQ(stream->GetPosition(), 1);
  EXPECT_EQ(stream->ReadChar(), 'b');
  EXPECT_EQ(stream->Line, 1);
  EXPECT_EQ(stream->Column, 2);
  std::string places;
  while (!stream->Eof()) {
    stream->ReadChar();
    places += std::to_string(stream->Line) + ":" + std::to_string(stream->Column) + " ";
  }
  EXPECT_EQ(places, "1:3 1:4 2:1 2:2 2:3 3:1 4:1 4:2 ");
}

TEST(CompilerStreamTest, EmptyTextIsAtTheEndAtOnce) {
  auto stream = StreamOf("");
  EXPECT_EQ(stream->Status, 0);
  EXPECT_EQ(stream->Size, 0);
  EXPECT_TRUE(stream->Eof());
  ASSERT_NE(stream->Buffer.get(), nullptr);
  EXPECT_EQ(stream->ReadChar(), 0);
}

TEST(CompilerStreamTest, NoStreamHasStatusThreeAndNoBuffer) {
  TCompilerStream stream(static_cast<TStream*>(nullptr));
  EXPECT_EQ(stream.Status, 3);
  EXPECT_EQ(stream.Size, 0);
  EXPECT_EQ(stream.Buffer.get(), nullptr);
  EXPECT_TRUE(stream.Eof());
  // Reading anyway sees zero bytes, never memory.
  EXPECT_EQ(stream.ReadChar(), 0);
  EXPECT_EQ(stream.ReadChar(), 0);
}

TEST(CompilerStreamTest, ReadsAFileWhole) {
  std::string path = WriteTempFile("whole.v02", std::string("ab\0c\r\n", 6));
  TString name(path.c_str());
  TCompilerStream stream(&name);
  EXPECT_EQ(stream.Status, 0);
  ASSERT_EQ(stream.Size, 6);
  ASSERT_NE(stream.Buffer.get(), nullptr);
  EXPECT_EQ(stream.Buffer[2], 0);
  EXPECT_EQ(stream.Buffer[3], 'c');
  EXPECT_EQ(stream.Buffer[6], 0);
  TCompilerStream byText(path.c_str());
  EXPECT_EQ(byText.Size, 6);
}

TEST(CompilerStreamTest, MissingFileLeavesStatusAndNoBuffer) {
  TString name((TestDirectory() + "no-such-file.v02").c_str());
  TCompilerStream stream(&name);
  EXPECT_NE(stream.Status, 0);
  EXPECT_EQ(stream.Size, 0);
  EXPECT_EQ(stream.Buffer.get(), nullptr);
  EXPECT_TRUE(stream.Eof());
}

// A stream's size stops at the largest 32-bit value, so a source of that size may be larger:
// it is refused without being read.
TEST(CompilerStreamTest, SourceAtTheLargestSizeIsTooLargeAndNotRead) {
  class THugeStream : public TStream {
   public:
    THugeStream() { Size = INT32_MAX; }
    std::int32_t Read(void*, std::int32_t) override {
      ADD_FAILURE() << "a source too large was read";
      return -1;
    }
  };
  THugeStream huge;
  TCompilerStream stream(&huge);
  EXPECT_EQ(stream.Status, TCompilerStream::StatusTooLarge);
  EXPECT_EQ(stream.Size, 0);
  EXPECT_TRUE(stream.Eof());
  EXPECT_EQ(stream.ReadChar(), 0);
}

TEST(CompilerStreamTest, StreamIsReadFromItsCurrentPosition) {
  auto stream = StreamOf("skip:rest", 5);
  ASSERT_EQ(stream->Size, 4);
  EXPECT_EQ(stream->ReadChar(), 'r');
}

TEST(CompilerStreamTest, ReadingAtTheEndGivesZeroBytes) {
  auto stream = StreamOf("x");
  EXPECT_EQ(stream->ReadChar(), 'x');
  EXPECT_TRUE(stream->Eof());
  EXPECT_EQ(stream->ReadChar(), 0);
  EXPECT_TRUE(stream->Eof());
  stream->UnreadChar();
  EXPECT_EQ(stream->GetPosition(), 1);
  EXPECT_EQ(stream->Line, 1);
  EXPECT_EQ(stream->Column, 1);
}

}  // namespace
