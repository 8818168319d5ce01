// Output files under temporary names: when they take their place, what a hold keeps back,
// the order of a commit, a second file for one target, and what a discard leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/services.h"
#include "tests/common/test_directory.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory of this test's own.
std::string Directory(const std::string& name) {
  std::string path = TestDirectory() + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path + "/";
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int32_t Written(const std::string& target, const std::string& text) {
  std::int32_t handle = CreateOutputFile(target.c_str());
  EXPECT_NE(handle, InvalidHandle);
  EXPECT_EQ(WriteBytes(handle, text.data(), static_cast<std::int32_t>(text.size())),
            static_cast<std::int32_t>(text.size()));
  return handle;
}

TEST(OutputFiles, WithoutAHoldAFileTakesItsPlaceWhenComplete) {
  std::string directory = Directory("plain");
  std::int32_t handle = Written(directory + "a.asm", "new");
  ASSERT_EQ(Names(directory).size(), 1u);
  EXPECT_NE(Names(directory)[0], "a.asm");
  EXPECT_EQ(CompleteOutputFile(handle), 1);
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"a.asm"}));
  EXPECT_EQ(Read(directory + "a.asm"), "new");
}

// The unit file is completed first and must appear last; a second file for one target (a
// unit compiled again) replaces the first one kept.
TEST(OutputFiles, AHoldKeepsFilesUntilTheCommit) {
  std::string directory = Directory("held");
  HoldOutputFiles();
  EXPECT_EQ(CompleteOutputFile(Written(directory + "a.vsm", "first unit")), 1);
  EXPECT_EQ(CompleteOutputFile(Written(directory + "a.vsm", "second unit")), 1);
  EXPECT_EQ(CompleteOutputFile(Written(directory + "a.asm", "module")), 1);
  EXPECT_EQ(Names(directory).size(), 2u);
  EXPECT_FALSE(fs::exists(directory + "a.vsm"));
  EXPECT_EQ(CommitOutputFiles(), nullptr);
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"a.asm", "a.vsm"}));
  EXPECT_EQ(Read(directory + "a.vsm"), "second unit");
  struct stat unit {};
  struct stat module {};
  ASSERT_EQ(stat((directory + "a.vsm").c_str(), &unit), 0);
  ASSERT_EQ(stat((directory + "a.asm").c_str(), &module), 0);
  EXPECT_GE(unit.st_ctim.tv_sec * 1000000000LL + unit.st_ctim.tv_nsec,
            module.st_ctim.tv_sec * 1000000000LL + module.st_ctim.tv_nsec);
}

TEST(OutputFiles, ADiscardLeavesEarlierOutputsAsTheyWere) {
  std::string directory = Directory("discarded");
  std::ofstream(directory + "a.asm") << "old";
  HoldOutputFiles();
  EXPECT_EQ(CompleteOutputFile(Written(directory + "a.vsm", "unit")), 1);
  std::int32_t open = Written(directory + "a.asm", "half");
  DiscardOutputFiles();
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"a.asm"}));
  EXPECT_EQ(Read(directory + "a.asm"), "old");
  // The handle was closed with its file.
  EXPECT_EQ(WriteBytes(open, "x", 1), 0);
  EXPECT_EQ(CommitOutputFiles(), nullptr);
}

TEST(OutputFiles, ATargetThatCannotTakeTheFileIsRefused) {
  std::string directory = Directory("refused");
  fs::create_directories(directory + "taken.asm");
  EXPECT_EQ(CreateOutputFile((directory + "taken.asm").c_str()), InvalidHandle);
  EXPECT_EQ(CreateOutputFile((directory + "missing/a.asm").c_str()), InvalidHandle);
  EXPECT_EQ(CreateOutputFile(""), InvalidHandle);
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"taken.asm"}));
  // A file made before its target became a directory fails at the commit, and nothing of
  // the run is left.
  HoldOutputFiles();
  EXPECT_EQ(CompleteOutputFile(Written(directory + "a.vsm", "unit")), 1);
  EXPECT_EQ(CompleteOutputFile(Written(directory + "late.asm", "module")), 1);
  fs::create_directories(directory + "late.asm");
  const char* failed = CommitOutputFiles();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(std::string(failed), directory + "late.asm");
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"late.asm", "taken.asm"}));
}

}  // namespace
