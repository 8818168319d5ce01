// The look-up of file names without regard to letter case: TNamesIgnoringCase, which lists
// each directory once, against FindNameIgnoringCase, which reads the directory for every
// name, on names in several case variants, names that match none and bytes beyond ASCII.
#include "support/directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class NamesIgnoringCase : public testing::Test {
 protected:
  fs::path Dir;
  void SetUp() override {
    char pattern[] = "/tmp/v02c-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override { fs::remove_all(Dir); }
  void Make(const std::string& leaf) { std::ofstream(Dir / leaf) << "x"; }
  std::string Place() const { return Dir.string() + "/"; }
};

TEST_F(NamesIgnoringCase, AnswersAsTheDirectoryWalk) {
  const std::vector<std::string> files = {"One.vsm", "ONE.vsm",  "oNE.vsm",  "two.vsm", "Three.VSM",
                                          "x",       "\xC4.vsm", "\xE4.vsm", "a_b.vsm", "A_B.vsm"};
  for (const std::string& leaf : files) Make(leaf);
  fs::create_directory(Dir / "Sub.vsm");
  const std::vector<std::string> asked = {
      "one.vsm",  "One.vsm", "ONE.VSM", "two.vsm",     "TWO.vsm", "three.vsm", "X", "x", "\xC4.vsm",
      "\xE4.VSM", "a_b.vsm", "sub.vsm", "missing.vsm", "one.vs",  "",          ".", ".."};
  TNamesIgnoringCase names;
  for (const std::string& name : asked) {
    EXPECT_EQ(names.Find(Place(), name), FindNameIgnoringCase(Place(), name)) << name;
  }
  EXPECT_EQ(names.Find(Place(), "one.vsm"), "ONE.vsm");
  EXPECT_EQ(names.Find(Place(), "Three.vsm"), "Three.VSM");
  EXPECT_EQ(names.Find(Place(), "missing.vsm"), "");
  // A directory that cannot be read has no names.
  EXPECT_EQ(names.Find(Place() + "none/", "one.vsm"), "");
  EXPECT_EQ(FindNameIgnoringCase(Place() + "none/", "one.vsm"), "");
}

TEST_F(NamesIgnoringCase, EmptyDirectoryIsTheCurrentOne) {
  Make("Unit.vsm");
  fs::path saved = fs::current_path();
  fs::current_path(Dir);
  TNamesIgnoringCase names;
  EXPECT_EQ(names.Find("", "unit.vsm"), "Unit.vsm");
  EXPECT_EQ(FindNameIgnoringCase("", "unit.vsm"), "Unit.vsm");
  fs::current_path(saved);
}

// Each directory is listed the first time it is asked about; later entries are not seen.
TEST_F(NamesIgnoringCase, EachDirectoryIsListedOnce) {
  Make("Early.vsm");
  TNamesIgnoringCase names;
  EXPECT_EQ(names.Find(Place(), "early.vsm"), "Early.vsm");
  Make("Late.vsm");
  EXPECT_EQ(names.Find(Place(), "late.vsm"), "");
  EXPECT_EQ(FindNameIgnoringCase(Place(), "late.vsm"), "Late.vsm");
  TNamesIgnoringCase fresh;
  EXPECT_EQ(fresh.Find(Place(), "late.vsm"), "Late.vsm");
}

}  // namespace
