// TStream's typed operations, TMemoryStream across its 4096-byte blocks, and TFileStream's
// modes and statuses over real files in a scratch directory.
#include "support/streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/services.h"
#include "support/tstring.h"

namespace {

// Test bytes that repeat after 251 positions. Because 251 does not divide 4096, blocks that are
// swapped or repeated differ: with seed 0, byte 0 is 0 and byte 4096 is 28672 % 251 = 58. The seed
// shifts the sequence.
std::vector<char> Pattern(std::int32_t n, std::int32_t seed = 0) {
  std::vector<char> bytes(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

// Reads the stream from its start and leaves the position at its end, which the Eof check after
// one of the calls depends on. A short read is reported as a failure, but the bytes are still
// returned.
std::vector<char> ReadAll(TStream& stream) {
  std::vector<char> bytes(static_cast<std::size_t>(stream.Size));
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(bytes.data(), stream.Size), stream.Size);
  return bytes;
}

// The first block exists before anything is written, so the block count does not drop to 0 for an
// empty stream. Reading at the end returns 0 and leaves the destination alone.
TEST(MemoryStream, NewStreamIsEmptyWithOneBlock) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Size, 0);
  EXPECT_EQ(stream.Eof(), 1);
  EXPECT_EQ(stream.BlockCount(), 1);
  char byte = 'x';
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_EQ(byte, 'x');
}

// 5000 bytes fill one block of 4096 and put 904 bytes in a second.
TEST(MemoryStream, WritesAndReadsAcrossTheBlockBoundary) {
  TMemoryStream stream;
  std::vector<char> data = Pattern(5000);
  EXPECT_EQ(stream.Write(data.data(), 5000), 5000);
  EXPECT_EQ(stream.Size, 5000);
  EXPECT_EQ(stream.BlockCount(), 2);
  EXPECT_EQ(ReadAll(stream), data);
  EXPECT_EQ(stream.Eof(), 1);

  stream.SetPosition(4000);
  std::vector<char> part(200);
  // From 4000, 96 bytes come from the first block and 104 from the second, so one call has to join
  // two pieces.
  EXPECT_EQ(stream.Read(part.data(), 200), 200);
  EXPECT_EQ(part, std::vector<char>(data.begin() + 4000, data.begin() + 4200));
  EXPECT_EQ(stream.Position, 4200);

  stream.SetPosition(4990);
  // Only 10 bytes remain after 4990. The read is cut to them and reports 10, with no error.
  EXPECT_EQ(stream.Read(part.data(), 200), 10);
  EXPECT_EQ(stream.Position, 5000);
}

// The count is the size divided by 4096 and rounded up. A write that exactly fills a block must
// not add an empty one: 4096 bytes need one block, 4097 need two.
TEST(MemoryStream, BlocksFollowTheHighestWrittenByte) {
  struct TCase {
    std::int32_t Bytes;
    std::int32_t Blocks;
  };
  for (TCase c : {TCase{1, 1}, TCase{4096, 1}, TCase{4097, 2}, TCase{8192, 2}, TCase{8193, 3}}) {
    TMemoryStream stream;
    std::vector<char> data = Pattern(c.Bytes);
    stream.Write(data.data(), c.Bytes);
    EXPECT_EQ(stream.BlockCount(), c.Blocks) << c.Bytes;
    EXPECT_EQ(ReadAll(stream), data) << c.Bytes;
  }
}

TEST(MemoryStream, WritingInsideOverwrites) {
  TMemoryStream stream;
  std::vector<char> data = Pattern(5000);
  stream.Write(data.data(), 5000);
  stream.SetPosition(100);
  // Bytes 100 to 109 are replaced. The position moves on to 110 while the size stays, since the
  // write ends inside the stream.
  stream.Write("0123456789", 10);
  EXPECT_EQ(stream.Position, 110);
  EXPECT_EQ(stream.Size, 5000);
  // Across the boundary too.
  stream.SetPosition(4090);
  // Six letters go to 4090..4095 in the first block and six to the start of the second.
  stream.Write("ABCDEFGHIJKL", 12);
  std::copy_n("0123456789", 10, data.begin() + 100);
  std::copy_n("ABCDEFGHIJKL", 12, data.begin() + 4090);
  EXPECT_EQ(ReadAll(stream), data);
}

// The 3000 lines are 8 to 11 bytes long and add up to 31890 bytes, so appends meet block ends at
// varying places within a line. WriteText stores the characters without their closing zero byte.
TEST(MemoryStream, ManySmallAppendsMatchOneLargeWrite) {
  TMemoryStream stream;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i) + "\r\n";
    stream.WriteText(line.c_str());
    expected += line;
  }
  EXPECT_EQ(stream.Size, static_cast<std::int32_t>(expected.size()));
  std::vector<char> all = ReadAll(stream);
  EXPECT_EQ(std::string(all.begin(), all.end()), expected);
}

// The second argument picks the origin: 0 is the start, 1 the current position, 2 the end. Targets
// outside the stream are held to 0 or to the size, so 95 + 50 gives 100. An unknown origin such as
// 9 leaves the position where it was.
TEST(MemoryStream, SeekHoldsThePositionInsideTheStream) {
  TMemoryStream stream;
  std::vector<char> data = Pattern(100);
  stream.Write(data.data(), 100);
  EXPECT_EQ(stream.Seek(-10, 2), 90);
  EXPECT_EQ(stream.Seek(5, 1), 95);
  EXPECT_EQ(stream.Seek(50, 1), 100);
  EXPECT_EQ(stream.Seek(-500, 0), 0);
  EXPECT_EQ(stream.Skip(7), 7);
  EXPECT_EQ(stream.Seek(3, 9), 7);
  TMemoryStream small;
  small.Write(data.data(), 20);
  EXPECT_EQ(small.Seek(50, 0), 20);
}

// Truncate cuts at the current position. The block count follows from 3 at 9000 bytes to 2 at 5000
// and to 1 at exactly 4096.
TEST(MemoryStream, TruncateAndSetSizeReleaseBlocks) {
  TMemoryStream stream;
  std::vector<char> data = Pattern(9000);
  stream.Write(data.data(), 9000);
  EXPECT_EQ(stream.BlockCount(), 3);
  stream.SetPosition(5000);
  EXPECT_EQ(stream.Truncate(), 5000);
  EXPECT_EQ(stream.BlockCount(), 2);
  stream.SetPosition(4096);
  stream.Truncate();
  EXPECT_EQ(stream.BlockCount(), 1);
  // Writing again past the boundary makes fresh blocks that hold the new bytes.
  stream.Write(data.data(), 100);
  // The write began at 4096, where the remaining block ends, so it needed a new block: 4096 + 100
  // = 4196.
  EXPECT_EQ(stream.Size, 4196);
  std::vector<char> all = ReadAll(stream);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 100, all.begin() + 4096));

  stream.SetPosition(10);
  // SetSize keeps a position that still lies inside, here 10 of 50. Below, a position of 40 is
  // pulled back to the new size of 20.
  EXPECT_EQ(stream.SetSize(50), 50);
  EXPECT_EQ(stream.Size, 50);
  EXPECT_EQ(stream.Position, 10);
  stream.SetPosition(40);
  stream.SetSize(20);
  EXPECT_EQ(stream.Position, 20);
}

// The stream holds two 4-byte numbers and two letters, so the items start at 0, 4 and 8. A read or
// expectation that fails goes back to where it began, which lets a caller try another reading of
// the same bytes.
TEST(Stream, TypedReadsFailWithoutMoving) {
  TMemoryStream stream;
  stream.WriteInt32(0x12345678);
  stream.WriteInt32(-2);
  stream.Write("ab", 2);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadInt32(), 0x12345678);
  EXPECT_EQ(stream.ExpectInt32(5), 0);
  EXPECT_EQ(stream.Position, 4);
  EXPECT_EQ(stream.ExpectInt32(-2), 1);
  EXPECT_EQ(stream.Position, 8);
  // Two bytes are left, too few for a number. The result 0 looks the same as a stored zero, and
  // the unmoved position is what tells them apart.
  EXPECT_EQ(stream.ReadInt32(), 0);
  EXPECT_EQ(stream.Position, 8);
  EXPECT_EQ(stream.ExpectText("AB", 1), 0);
  EXPECT_EQ(stream.Position, 8);
  // As with CompareText, 0 ignores case and 1 does not.
  EXPECT_EQ(stream.ExpectText("AB", 0), 1);
  EXPECT_EQ(stream.Position, 10);
  stream.SetPosition(8);
  // The expected text is longer than the two bytes left. This counts as a mismatch, although the
  // bytes present agree.
  EXPECT_EQ(stream.ExpectText("abc", 1), 0);
  EXPECT_EQ(stream.Position, 8);
}

// The text has 603 characters. The altered one at 590 comes late, so pieces before it may already
// have matched and been passed; the position must still return to the start of the whole text, not
// of the last piece.
TEST(Stream, ExpectTextLongerThanItsChunk) {
  std::string magic(600, 'm');
  magic += "end";
  TMemoryStream stream;
  stream.WriteText(magic.c_str());
  stream.SetPosition(0);
  EXPECT_EQ(stream.ExpectText(magic.c_str(), 1), 1);
  stream.SetPosition(0);
  std::string other = magic;
  other[590] = 'x';
  EXPECT_EQ(stream.ExpectText(other.c_str(), 1), 0);
  EXPECT_EQ(stream.Position, 0);
}

// A scratch directory for one test, removed with what it holds.
class FileStream : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/v02c-streams-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Directory = pattern;
  }
  void TearDown() override {
    // rmdir removes an empty directory only, so the files go first. A test must get its file paths
    // from Name, or its files stay behind and keep the directory. Removing a name that was not
    // created just fails without effect.
    for (const std::string& name : Created) std::remove(name.c_str());
    rmdir(Directory.c_str());
  }
  std::string Name(const char* leaf) {
    // The path is recorded for removal, but no file is made, so the name also serves tests that
    // want a missing file.
    Created.push_back(Directory + "/" + leaf);
    return Created.back();
  }
  static void Put(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file when
    // Put returns.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Binary mode keeps carriage returns and zero bytes as they are. A file that cannot be opened
  // gives an empty string, the same as an empty file.
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string Directory;
  std::vector<std::string> Created;
};

// Status is 1 after a failed open and becomes 2 when the unopened stream is used. Read returns -1
// here, apart from the 0 that means end of data.
TEST_F(FileStream, MissingFileForReadingFailsOnce) {
  TFileStream stream(Name("missing").c_str());
  EXPECT_EQ(stream.Status, 1);
  EXPECT_EQ(stream.Size, 0);
  EXPECT_EQ(stream.Handle, -1);
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), -1);
  EXPECT_EQ(stream.Status, 2);
  // The system lets a directory be opened for reading, so the stream has to detect and refuse it
  // itself.
  TFileStream directory(Directory.c_str());
  EXPECT_EQ(directory.Status, 1);
}

TEST_F(FileStream, ReadsAnExistingFile) {
  std::string name = Name("in.v02");
  Put(name, "unit text");
  TString fileName(name.c_str());
  TFileStream stream(&fileName);
  ASSERT_EQ(stream.Status, 0);
  EXPECT_EQ(stream.Size, 9);
  EXPECT_STREQ(stream.FileName, name.c_str());
  char bytes[16] = {};
  // Sixteen bytes are asked for and nine exist. The array was cleared, so the text ends in a zero
  // byte for the comparison.
  EXPECT_EQ(stream.Read(bytes, 16), 9);
  EXPECT_STREQ(bytes, "unit text");
  EXPECT_EQ(stream.Position, 9);
  EXPECT_EQ(stream.Eof(), 1);
  EXPECT_EQ(stream.Seek(5, 0), 5);
  EXPECT_EQ(stream.Read(bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "text");
  // Writing and truncating both need write mode. Without it they return -1, set Status to 4 and
  // leave the file as it was.
  EXPECT_EQ(stream.Write("x", 1), -1);
  EXPECT_EQ(stream.Status, 4);
  EXPECT_EQ(stream.Truncate(), -1);
  EXPECT_EQ(stream.Status, 4);
  stream.Close();
  EXPECT_EQ(stream.FileName, nullptr);
  EXPECT_EQ(stream.Handle, -1);
  EXPECT_EQ(Get(name), "unit text");
}

TEST_F(FileStream, WriteOnlyEmptiesAndCreates) {
  std::string name = Name("out.asm");
  Put(name, "old content that is long");
  {
    // The inner block destroys the stream, and so closes the file, before its content is read
    // back.
    TFileStream stream(name.c_str(), ModeWrite);
    ASSERT_EQ(stream.Status, 0);
    EXPECT_EQ(stream.Size, 0);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), -1);
    EXPECT_EQ(stream.Status, 3);
    // A successful operation sets Status back to 0, so the earlier 3 from the refused read does
    // not stick. Check Status straight after the call it concerns.
    EXPECT_EQ(stream.WriteText("new"), 3);
    EXPECT_EQ(stream.Status, 0);
    EXPECT_EQ(stream.Write("", 0), 0);
  }
  EXPECT_EQ(Get(name), "new");
  std::string fresh = Name("fresh.vsm");
  {
    TFileStream stream(fresh.c_str(), ModeWrite);
    EXPECT_EQ(stream.Status, 0);
    stream.WriteInt32(7);
  }
  // The length 4 is given because the text contains zero bytes, which would otherwise end it after
  // the first byte. The number is stored lowest byte first.
  EXPECT_EQ(Get(fresh), std::string("\x07\0\0\0", 4));
}

// With both modes the existing content survives opening, unlike with ModeWrite alone. Cutting at 4
// leaves "0123", and "xy" then goes at the end. A missing file is created.
TEST_F(FileStream, ReadWriteKeepsContentAndTruncates) {
  std::string name = Name("both.vsm");
  Put(name, "0123456789");
  TFileStream stream(name.c_str(), ModeRead | ModeWrite);
  ASSERT_EQ(stream.Status, 0);
  EXPECT_EQ(stream.Size, 10);
  stream.Seek(4, 0);
  EXPECT_EQ(stream.Truncate(), 4);
  EXPECT_EQ(stream.Status, 0);
  stream.Seek(0, 2);
  stream.WriteText("xy");
  stream.Close();
  EXPECT_EQ(Get(name), "0123xy");
  TFileStream missing(Name("new-both").c_str(), ModeRead | ModeWrite);
  EXPECT_EQ(missing.Status, 0);
}

TEST_F(FileStream, ClosedStreamReportsNotOpen) {
  std::string name = Name("closed");
  Put(name, "abc");
  TFileStream stream(name.c_str());
  stream.Close();
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), -1);
  EXPECT_EQ(stream.Status, 2);
  // Seek answers 0 on a closed stream, not -1 as Read does, so its result alone does not reveal
  // the failure.
  EXPECT_EQ(stream.Seek(1, 0), 0);
  EXPECT_EQ(stream.Status, 2);
}

TEST_F(FileStream, CopyFromAWholeMemoryStream) {
  TMemoryStream memory;
  std::vector<char> data = Pattern(10000, 3);
  memory.Write(data.data(), 10000);
  memory.SetPosition(1234);
  std::string name = Name("copy.asm");
  {
    TFileStream file(name.c_str(), ModeWrite);
    // A count of 0 copies the whole source from its start, whatever its position. Copying from
    // 1234 onwards would give 8766 bytes instead of 10000.
    file.CopyFrom(&memory, 0);
    EXPECT_EQ(file.Status, 0);
    EXPECT_EQ(file.Position, 10000);
  }
  EXPECT_EQ(Get(name), std::string(data.begin(), data.end()));
}

// On Linux /dev/full opens normally and refuses writes as if the disk were full. The check accepts
// -1 or a short count, as long as Status is set.
TEST_F(FileStream, WriteFailureIsReportedInStatus) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream full("/dev/full", ModeRead | ModeWrite);
  ASSERT_EQ(full.Status, 0);
  EXPECT_LT(full.Write("abc", 3), 3);
  EXPECT_NE(full.Status, 0);
}

// Pieces of every size around the buffer's, a copy from another file and the end of the
// front that stays in the cache: the file holds every byte in order, with either caching.
TEST_F(FileStream, WriterKeepsEveryByteAcrossTheCachedFront) {
  const std::size_t buffer = TFileWriter::BufferSize;
  const std::size_t sizes[] = {1,          4095,   buffer / 2 - 1, buffer / 2,
                               buffer - 1, buffer, 3 * buffer + 7};
  // The run goes three buffers beyond the cached front, so both sides of that limit are written.
  const auto past = static_cast<std::size_t>(TFileWriter::CachedFront) + 3 * buffer;
  // The source is longer than the largest piece, 3 * buffer + 7, which keeps the modulus for the
  // start offset above zero.
  std::vector<char> source = Pattern(static_cast<std::int32_t>(4 * buffer), 5);
  const std::string copied = "copied from a file";
  std::string spliced = Name("spliced");
  Put(spliced, copied);
  for (TFileWriter::TCaching caching : {TFileWriter::fcKeepAll, TFileWriter::fcKeepFront}) {
    SCOPED_TRACE(caching);
    std::string name = Name(caching == TFileWriter::fcKeepAll ? "all.asm" : "front.asm");
    std::string expected;
    std::int32_t from = OpenFile(spliced.c_str(), ModeRead);
    std::int32_t handle = OpenFile(name.c_str(), ModeWrite);
    ASSERT_NE(handle, InvalidHandle);
    {
      // The inner block ends the writer before its handle is closed below. The writer does not
      // replace that CloseFile call.
      TFileWriter writer(handle, caching);
      for (std::size_t i = 0; expected.size() < past; ++i) {
        std::size_t n = sizes[i % std::size(sizes)];
        std::size_t at = i * 977 % (source.size() - n);
        writer.Put(source.data() + at, n);
        expected.append(source.data() + at, n);
        if (i % 40 == 39) {
          // Six bytes from offset 7 of the other file, "from a", must land between the buffered
          // pieces, so text still held by the writer has to go out ahead of them.
          writer.PutFileBytes(from, 7, 6);
          expected += copied.substr(7, 6);
        }
      }
      // Finish comes before the file is read back and reports whether the writing succeeded.
      EXPECT_TRUE(writer.Finish());
      EXPECT_EQ(writer.Size(), static_cast<std::int64_t>(expected.size()));
    }
    CloseFile(from);
    CloseFile(handle);
    EXPECT_TRUE(Get(name) == expected);
  }
}

// A write that leaves the cache takes every byte, also where the file refuses such writes:
// writes that begin and end inside pages, span several, or fill a page exactly.
TEST_F(FileStream, UncachedWritesReachFilesAndPipes) {
  std::vector<char> data = Pattern(40000, 9);
  std::string name = Name("uncached");
  std::int32_t file = OpenFile(name.c_str(), ModeWrite);
  ASSERT_NE(file, InvalidHandle);
  std::int32_t at = 0;
  // The sizes add up to 40000. The first three end at 12000, inside a page, and 288 reaches 12288,
  // which is 3 * 4096. The next two fill one page and two pages exactly, and the last starts on a
  // page edge and ends inside a page.
  for (std::int32_t n : {1000, 2000, 9000, 288, 4096, 8192, 15424}) {
    EXPECT_EQ(WriteBytesUncached(file, data.data() + at, n), n);
    at += n;
  }
  ASSERT_EQ(at, 40000);
  CloseFile(file);
  EXPECT_EQ(Get(name), std::string(data.begin(), data.end()));

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A pipe has no file offset or page cache to bypass, so the write has to fall back to an
  // ordinary one. 3000 bytes fit a Linux pipe's buffer, so it does not block although nobody is
  // reading yet.
  EXPECT_EQ(WriteBytesUncached(ends[1], data.data(), 3000), 3000);
  // With the writing end closed, missing bytes would show as an early end and not leave the read
  // waiting.
  close(ends[1]);
  std::string read(3000, '\0');
  EXPECT_EQ(ReadBytes(ends[0], read.data(), 3000), 3000);
  close(ends[0]);
  EXPECT_EQ(read, std::string(data.begin(), data.begin() + 3000));
}

TEST_F(FileStream, RenameAndDelete) {
  std::string from = Name("from");
  std::string to = Name("to");
  Put(from, "x");
  EXPECT_EQ(RenameFile(from.c_str(), to.c_str()), 1);
  EXPECT_EQ(Get(to), "x");
  EXPECT_EQ(DeleteFile(to.c_str()), 1);
  // The file is already gone, and deleting a missing file reports 0.
  EXPECT_EQ(DeleteFile(to.c_str()), 0);
}

}  // namespace
