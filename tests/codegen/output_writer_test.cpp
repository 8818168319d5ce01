// The writer of a streamed assembly file, driven directly as the code generator drives it:
// a module several times larger than the ring arrives whole and in order, with and without
// the writer's thread; a failing device is reported once by Finish and never blocks the
// caller; a writer given up with pieces queued stops and leaves only whole pieces in order.
#include "codegen/output_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/common/test_directory.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text whose every byte depends on its position, so that a piece written twice, lost or out
// of order changes the file.
std::string Numbered(std::size_t size, std::uint32_t seed) {
  std::string text(size, '\0');
  std::uint32_t state = seed;
  for (char& c : text) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

TOutputPiece NewPiece(std::size_t capacity) {
  return TOutputPiece{std::make_unique<char[]>(capacity), capacity, 0};
}

// Fills the piece from the front of `text`, hands it over and takes the next one.
TOutputPiece Fill(TOutputWriter& writer, TOutputPiece piece, std::string_view& text,
                  std::size_t length) {
  piece.Length = length < text.size() ? length : text.size();
  std::memcpy(piece.Data.get(), text.data(), piece.Length);
  text.remove_prefix(piece.Length);
  return writer.HandOver(std::move(piece));
}

// A file of this test process; the mode is part of the name.
std::string WriterPath(const char* name, bool threaded) {
  return TestDirectory() + (threaded ? "threaded_" : "synchronous_") + name;
}

class OutputWriterTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, OutputWriterTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Threaded" : "Synchronous"; });

// Full and partly filled pieces, a piece larger than the others (a long symbol), and copied
// texts both small and longer than a piece, between them: ten pieces' worth in all.
TEST_P(OutputWriterTest, ModuleLargerThanTheRingArrivesWholeAndInOrder) {
  constexpr std::size_t piece = TOutputWriter::PieceSize;
  const std::string module = Numbered(10 * piece + 12345, 7);
  std::string path = WriterPath("module.asm", GetParam());
  TString name(path);
  TOutputWriter writer(&name, GetParam());
  ASSERT_TRUE(writer.Opened());
  EXPECT_EQ(writer.Threaded(), GetParam());
  std::string_view rest = module;
  writer.Put(rest.substr(0, 300));
  rest.remove_prefix(300);
  TOutputPiece current = NewPiece(piece);
  for (std::size_t length : {piece, piece - 1, std::size_t{17}, piece}) {
    current = Fill(writer, std::move(current), rest, length);
    EXPECT_EQ(current.Length, 0u);
    EXPECT_GE(current.Capacity, piece);
  }
  writer.Put(rest.substr(0, 2 * piece + 5));
  rest.remove_prefix(2 * piece + 5);
  current = Fill(writer, NewPiece(3 * piece), rest, 3 * piece);
  while (rest.size() > 100) current = Fill(writer, std::move(current), rest, current.Capacity);
  writer.Put(rest);
  EXPECT_TRUE(writer.Finish());
  EXPECT_TRUE(ReadFile(path) == module) << "the file differs from what was handed over";
  fs::remove(path);
}

// Every write fails on a full device; the caller still gets a free piece each time, however
// many more pieces than the ring holds it hands over.
TEST_P(OutputWriterTest, FullDeviceIsReportedByFinish) {
  TString name("/dev/full");
  TOutputWriter writer(&name, GetParam());
  ASSERT_TRUE(writer.Opened());
  TOutputPiece current = NewPiece(TOutputWriter::PieceSize);
  for (std::size_t i = 0; i < 3 * TOutputWriter::RingSize; ++i) {
    current.Length = current.Capacity;
    current = writer.HandOver(std::move(current));
  }
  writer.Put("footer");
  EXPECT_FALSE(writer.Finish());
}

// A writer given up (as before a fatal diagnostic) returns while pieces are still queued; the
// file then holds a run of whole pieces from the start, never a later one without the earlier.
TEST_P(OutputWriterTest, WriterGivenUpLeavesWholePiecesInOrder) {
  constexpr std::size_t piece = TOutputWriter::PieceSize;
  const std::string module = Numbered(8 * piece, 11);
  std::string path = WriterPath("dropped.asm", GetParam());
  TString name(path);
  {
    TOutputWriter writer(&name, GetParam());
    ASSERT_TRUE(writer.Opened());
    std::string_view rest = module;
    TOutputPiece current = NewPiece(piece);
    while (!rest.empty()) current = Fill(writer, std::move(current), rest, piece);
  }
  std::string written = ReadFile(path);
  EXPECT_EQ(written.size() % piece, 0u);
  EXPECT_TRUE(module.compare(0, written.size(), written) == 0);
  fs::remove(path);
}

}  // namespace
