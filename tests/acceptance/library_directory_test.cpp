// The fourth place of compiled unit files: when a unit's file is in none of the three places
// (the intermediate path, the source's directory, the current directory), v02c reads it from
// the platform's library directory: ../lib/v02c beside its own directory when that exists
// (an install), else its own directory (a build tree). Copies of the built v02c in the
// sandbox show both layouts; nothing is ever written into the library directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

// Translates `source` (a path in the sandbox) as a unit without system import; its unit
// file is written beside it.
void MakeUnit(const TSandbox& box, const std::string& source, const std::string& text) {
  box.Write(source, text);
  TRun run = box.Run({"-q", "-y", "-x", source});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
}

// Places a copy of the built v02c at `program` in the sandbox and runs that one from now on.
void UseCopyAt(TSandbox& box, const std::string& program) {
  fs::create_directories(box.Path(program).parent_path());
  fs::copy_file(V02C_EXE, box.Path(program));
  box.Program = box.Path(program).string();
}

TEST(LibraryDirectory, BesideTheExecutableInABuildTree) {
  TSandbox box;
  MakeUnit(box, "make/system.v02", "const FromLibrary = 1\n");
  MakeUnit(box, "make/util.v02", "const FromUtil = 2\n");
  UseCopyAt(box, "tools/v02c");
  box.Write("tools/system.vsm", box.Read("make/system.vsm"));
  box.Write("tools/util.vsm", box.Read("make/util.vsm"));
  std::vector<std::string> library = box.List("tools");

  box.Write("work/prog.v02", "import util\nconst a = FromLibrary + FromUtil\n");
  TRun run = box.Run({"-q", "prog.v02"}, "work");
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
  // The unit file goes beside the source, as always; the library directory is only read.
  EXPECT_TRUE(box.Exists("work/prog.vsm"));
  EXPECT_EQ(box.List("tools"), library);
  // With -i as well: written there, read from the library.
  fs::create_directories(box.Path("work/out"));
  run = box.Run({"-q", "-i", "out", "prog.v02"}, "work");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(box.Exists("work/out/prog.vsm"));
  EXPECT_EQ(box.List("tools"), library);
}

TEST(LibraryDirectory, LibV02cBesideBinWhenInstalled) {
  TSandbox box;
  MakeUnit(box, "make/system.v02", "const FromLibrary = 1\n");
  MakeUnit(box, "make/other.v02", "const FromBin = 1\n");
  UseCopyAt(box, "prefix/bin/v02c");
  box.Write("prefix/lib/v02c/system.vsm", box.Read("make/system.vsm"));
  // A unit file beside an installed v02c is not its library.
  box.Write("prefix/bin/system.vsm", box.Read("make/other.vsm"));

  box.Write("prog.v02", "const a = FromLibrary\n");
  TRun run = box.Run({"-q", "prog.v02"});
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
  box.Write("prog.v02", "const a = FromBin\n");
  run = box.Run({"-q", "prog.v02"});
  EXPECT_EQ(run.Output, "prog.v02(1,11): Fatal: unknown identifier\r\n");
  EXPECT_EQ(box.List("prefix/lib/v02c"), std::vector<std::string>{"system.vsm"});
}

TEST(LibraryDirectory, SearchedAfterTheThreePlaces) {
  TSandbox box;
  MakeUnit(box, "make/system.v02", "const FromLibrary = 1\n");
  MakeUnit(box, "here/system.v02", "const FromHere = 1\n");
  UseCopyAt(box, "prefix/bin/v02c");
  box.Write("prefix/lib/v02c/system.vsm", box.Read("make/system.vsm"));
  box.Write("prefix/lib/v02c/unit.vsm", box.Read("make/system.vsm"));
  // In the current directory: that one is taken, the library's is not looked at.
  box.Write("system.vsm", box.Read("here/system.vsm"));
  box.Write("prog.v02", "const a = FromHere\n");
  EXPECT_EQ(box.Run({"-q", "prog.v02"}).ExitCode, 0);
  box.Write("prog.v02", "const a = FromLibrary\n");
  EXPECT_EQ(box.Run({"-q", "prog.v02"}).Output, "prog.v02(1,11): Fatal: unknown identifier\r\n");
  // A unit in none of the four places.
  box.Write("prog.v02", "import nowhere\nconst a = 1\n");
  TRun run = box.Run({"-q", "prog.v02"});
  EXPECT_EQ(run.Output, "prog.v02(1,8): Fatal: can't open compiled unit\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(62));
  // Names in the library match without regard to letter case, as in the three places.
  box.Write("prog.v02", "import UNIT\nconst a = FromLibrary\n");
  EXPECT_EQ(box.Run({"-q", "-y", "prog.v02"}).ExitCode, 0);
}

// The built v02c finds the system unit that the build put beside it, from any directory.
TEST(LibraryDirectory, BuiltTranslatorNeedsNoSwitches) {
  TSandbox box;
  box.Write("hello.v02", "proc Main = WriteLn(\"Hello, world!\")\n");
  TRun run = box.Run({"-q", "hello.v02"});
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(box.Exists("hello.asm"));
  EXPECT_TRUE(box.Exists("hello.vsm"));
}

}  // namespace
}  // namespace acceptance
