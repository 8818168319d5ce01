// The platform as a user meets it: installed with `cmake --install build --prefix DIR`, then
// used from a directory outside the tree with only DIR/bin on PATH (and /usr/bin:/bin for as
// and ld): `v02c hello.v02` finds the system unit without switches, `v02build --run` finds
// its tools relative to itself. And the place of a translation error, which v02build shows
// under the translator's line: the source line and a caret under the column.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace fs = std::filesystem;

namespace {

using namespace platform_test;

// A fresh directory of this test process, removed at the end of the test.
class TScratch {
 public:
  explicit TScratch(const std::string& name)
      : Root(fs::temp_directory_path() / ("v02_install_" + std::to_string(getpid()) + "_" + name)) {
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  ~TScratch() { fs::remove_all(Root); }
  fs::path Root;
};

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Install, HelloWithOnlyThePrefixOnPath) {
  TScratch scratch("hello");
  fs::path prefix = scratch.Root / "prefix";
  TShellRun install =
      Shell(Q(V02C_CMAKE) + " --install " + Q(kBuild.string()) + " --prefix " + Q(prefix.string()),
            scratch.Root);
  ASSERT_EQ(install.ExitCode, 0) << install.Output << install.ErrorOutput;
  EXPECT_EQ(Entries(prefix / "bin"), (std::vector<std::string>{"v02as", "v02build", "v02c"}));
  std::vector<std::string> library = {"V02RTL.INC", "system.asm", "system.vsm", "v02rtl.o"};
  // The Windows run-time, where the build could assemble it.
  if (fs::exists(kBuild / "v02rtl_win32.o")) library.push_back("v02rtl_win32.o");
  EXPECT_EQ(Entries(prefix / "lib" / "v02c"), library);

  // Outside the tree, with nothing of it reachable but the installed prefix.
  fs::path work = scratch.Root / "work";
  WriteFile(work / "hello.v02", ReadFile(kSource / "examples" / "hello.v02"));
  const std::string env = "env -i PATH=" + Q((prefix / "bin").string() + ":/usr/bin:/bin") +
                          " HOME=" + Q(scratch.Root.string()) + " ";
  TShellRun translated = Shell(env + "v02c hello.v02", work);
  EXPECT_EQ(translated.ExitCode, 0) << translated.Output;
  EXPECT_NE(translated.Output.find("Writing file: hello.asm"), std::string::npos)
      << translated.Output;
  EXPECT_TRUE(fs::is_regular_file(work / "hello.asm"));
  EXPECT_TRUE(fs::is_regular_file(work / "hello.vsm"));

  TShellRun built = Shell(env + "v02build --run hello.v02", work);
  EXPECT_EQ(built.ExitCode, 0) << built.Output << built.ErrorOutput;
  EXPECT_EQ(built.Output, "Hello, world!\n");
  EXPECT_EQ(built.ErrorOutput, "");
  EXPECT_TRUE(fs::is_regular_file(work / ".v02build" / "hello"));

  // A program of two units, named as its comment says: v02build on PATH.
  for (const char* name : {"main.v02", "Shapes.v02"}) {
    WriteFile(work / "two" / name, ReadFile(kSource / "examples" / "twounits" / name));
  }
  TShellRun two = Shell(env + "v02build --run two/main.v02", work);
  EXPECT_EQ(two.ExitCode, 0) << two.Output << two.ErrorOutput;
  EXPECT_EQ(two.Output, "rect: area 12\n24\n");

  // The library directory is only read.
  EXPECT_EQ(Entries(prefix / "lib" / "v02c"), library);
}

// v02build from the build tree on a program with one error. The translator's lines and their
// places come on standard error, before the builder's own line, and the build ends with the
// translator's exit code.
TShellRun BuildWithError(const fs::path& directory, const std::string& main) {
  return Shell(Q((kBuild / "v02build").string()) + " " + Q(main), directory);
}

// Standard error without the builder's own lines ("v02build: ... failed"); standard output
// stays empty.
std::string TranslatorLines(const TShellRun& run) {
  EXPECT_EQ(run.Output, "");
  std::string kept;
  std::size_t start = 0;
  while (start < run.ErrorOutput.size()) {
    std::size_t end = run.ErrorOutput.find('\n', start);
    end = end == std::string::npos ? run.ErrorOutput.size() : end + 1;
    if (run.ErrorOutput.compare(start, 10, "v02build: ") != 0) kept += run.ErrorOutput.substr(start, end - start);
    start = end;
  }
  return kept;
}

TEST(DiagnosticPlace, CaretUnderTheColumnAfterATab) {
  TScratch scratch("tab");
  WriteFile(scratch.Root / "prog.v02", "proc Main = (\n  int x = 1\n\tint y = zz + 1\n)\n");
  TShellRun run = BuildWithError(scratch.Root, "prog.v02");
  EXPECT_EQ(run.ExitCode, 256 - 32);
  // The translator's line unchanged, then the line and the caret, the tab copied.
  EXPECT_EQ(TranslatorLines(run),
            "prog.v02(3,10): Fatal: unknown identifier\r\n"
            "    3 | \tint y = zz + 1\n"
            "      | \t        ^\n");
  EXPECT_NE(run.ErrorOutput.find("v02build: translating prog.v02 failed"), std::string::npos)
      << run.ErrorOutput;
}

TEST(DiagnosticPlace, LinesAndColumnsAsTheTranslatorCountsThem) {
  struct TCase {
    std::string Source;
    std::string Output;
  };
  const TCase cases[] = {
      // CR LF line ends and a blank line; tabs and blanks mixed before the column.
      {"proc Main = (\r\n\r\n \t WriteLn(1) ) )\r\n",
       "prog.v02(3,17): Fatal: end of file expected\r\n"
       "    3 |  \t WriteLn(1) ) )\n"
       "      |  \t              ^\n"},
      // A lone CR ends a line too.
      {"const a = 1\rconst b = c\r",
       "prog.v02(2,11): Fatal: unknown identifier\r\n"
       "    2 | const b = c\n"
       "      |           ^\n"},
      // Past the end of the line: the caret after its last character.
      {"proc Main = WriteLn(\"abc",
       "prog.v02(1,25): Fatal: string not closed\r\n"
       "    1 | proc Main = WriteLn(\"abc\n"
       "      |                         ^\n"},
      // At the end of a text that ends with a line end: the empty line after it.
      {"proc Main = (\n",
       "prog.v02(2,1): Fatal: statement expected\r\n"
       "    2 | \n"
       "      | ^\n"},
      // A character of two bytes before the column takes one place.
      {"proc Main = ( WriteLn(\"\xC3\xA9\") zz )\n",
       "prog.v02(1,29): Fatal: unknown identifier\r\n"
       "    1 | proc Main = ( WriteLn(\"\xC3\xA9\") zz )\n"
       "      | " +
           std::string(27, ' ') + "^\n"},
      // A line number wider than the gutter widens it.
      {std::string(123455, '\n') + "const a = b\n",
       "prog.v02(123456,11): Fatal: unknown identifier\r\n"
       " 123456 | const a = b\n"
       "        |           ^\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Output);
    TScratch scratch("columns");
    WriteFile(scratch.Root / "prog.v02", c.Source);
    TShellRun run = BuildWithError(scratch.Root, "prog.v02");
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(TranslatorLines(run), c.Output);
  }
}

// An error in an imported unit is shown in that unit's file, named as v02c names it.
TEST(DiagnosticPlace, InTheUnitThatHasTheError) {
  TScratch scratch("unit");
  WriteFile(scratch.Root / "src" / "main.v02", "import Util\nproc Main = WriteLn(Twice(2))\n");
  WriteFile(scratch.Root / "src" / "util.v02",
            "// util\nproc Twice(int n) ret int = ret n * two\n");
  TShellRun run = BuildWithError(scratch.Root, "src/main.v02");
  EXPECT_EQ(run.ExitCode, 256 - 32);
  EXPECT_EQ(TranslatorLines(run),
            "src/util.v02(2,37): Fatal: unknown identifier\r\n"
            "    2 | proc Twice(int n) ret int = ret n * two\n"
            "      |                                     ^\n");
}

// The file name of the diagnostic may hold parentheses and commas of its own.
TEST(DiagnosticPlace, FileNamesWithParentheses) {
  TScratch scratch("parens");
  WriteFile(scratch.Root / "v(1,2): x" / "prog.v02", "proc Main = (\n  zz\n)\n");
  TShellRun run = BuildWithError(scratch.Root, "v(1,2): x/prog.v02");
  EXPECT_EQ(run.ExitCode, 256 - 32);
  EXPECT_EQ(TranslatorLines(run),
            "v(1,2): x/prog.v02(2,3): Fatal: unknown identifier\r\n"
            "    2 |   zz\n"
            "      |   ^\n");
}

}  // namespace
