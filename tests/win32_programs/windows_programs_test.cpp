// Programs for 32-bit Windows: every end-to-end program (tests/e2e/programs) is built with
// v02build --target win32 (the bridge's COFF output, i686-w64-mingw32-as and -ld against the
// Windows run-time and kernel32) and run under wine; its standard output, standard error
// (addresses masked), exit code and, where given, the output of a run into one pipe must
// be exactly what the Linux build of the same program gives (the expected files beside
// it). Then what only Windows has: the command line split into arguments, a prompt that
// reaches a pipe before the program reads, and a build directory that switches between
// the two systems.
//
// Needs the mingw-w64 binutils, wine (with wine32) and the Windows run-time of the build;
// without them every test skips with the reason. The tests share one wine prefix in the
// build directory, made on first use; each test process starts its wineserver once and
// stops it at the end (CTest runs the tests of this folder one at a time).
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/program_cases.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = V02C_BUILD_DIR;
const fs::path kPrefix = kBuild / "wineprefix";

using namespace program_cases;
using platform_test::WriteFile;

fs::path Scratch(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("v02_windows_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Why Windows programs cannot be built here, or "" when they can; run is false for the
// tests that do not run them.
std::string MissingTools(bool run) {
  std::vector<std::string> tools = {"i686-w64-mingw32-as", "i686-w64-mingw32-ld", "i686-w64-mingw32-ar"};
  if (run) tools.insert(tools.end(), {"wine", "wineserver"});
  for (const std::string& tool : tools) {
    if (Shell("command -v " + tool + " > /dev/null 2>&1") != 0) return tool + " is not installed";
  }
  if (!fs::exists(kBuild / "v02rtl_win32.o")) return "the build has no v02rtl_win32.o";
  return "";
}

// The wine prefix of the build directory and its server, for every test of this process.
class TWine : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!MissingTools(true).empty()) return;
    setenv("WINEPREFIX", kPrefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    // No installer of wine's own components is offered while the prefix is made.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINEARCH", "win32", 1);
    std::error_code ec;
    fs::create_directories(kPrefix, ec);
    if (!fs::exists(kPrefix / "system.reg")) Shell("wineboot -i > /dev/null 2>&1");
    Started = Shell("wineserver -p > /dev/null 2>&1") == 0;
  }
  void TearDown() override {
    if (Started) Shell("wineserver -k > /dev/null 2>&1");
  }

 private:
  bool Started = false;
};

const ::testing::Environment* const kWine = ::testing::AddGlobalTestEnvironment(new TWine);

#define SKIP_WITHOUT_TOOLS(run)                         \
  do {                                                  \
    std::string missing = MissingTools(run);            \
    if (!missing.empty()) GTEST_SKIP() << missing;      \
  } while (false)

// Builds main with --target win32 into work/program.exe; the log of a failed build in log.
bool BuildForWindows(const fs::path& main, const fs::path& work, const std::string& options, std::string& log) {
  std::string command = Q((kBuild / "v02build").string()) + " --target win32 -b " + Q((work / "build").string()) +
                        " -o " + Q((work / "program.exe").string()) + " " + options + " " + Q(main.string()) + " > " +
                        Q((work / "build.log").string()) + " 2>&1";
  if (Shell(command) == 0) return true;
  log = ReadFile(work / "build.log");
  return false;
}

class WindowsProgram : public ::testing::TestWithParam<TProgram> {};

TEST_P(WindowsProgram, PrintsWhatTheLinuxProgramPrints) {
  SKIP_WITHOUT_TOOLS(true);
  const TProgram& program = GetParam();
  fs::path work = Scratch(program.Name);
  std::string log;
  std::string options = program.SmartMode.empty() ? "" : "-s --smart " + program.SmartMode;
  ASSERT_TRUE(BuildForWindows(program.Main, work, options, log)) << log;
  ExpectProgramOutputs(program, work, "timeout 60 wine " + Q((work / "program.exe").string()));
  ExpectUnusedProcedures(program, work, "i686-w64-mingw32-nm", work / "program.exe");
  if (!HasFailure()) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsProgram, ::testing::ValuesIn(FindPrograms()), CaseName);

// The examples of the repository, built and run with --run (which starts them under wine).
TEST(WindowsExamples, HelloClassesAndTwoUnitsRunWithRun) {
  SKIP_WITHOUT_TOOLS(true);
  struct TExample {
    const char* Source;
    const char* Output;
  };
  const TExample examples[] = {
      {"examples/hello.v02", "Hello, world!\n"},
      {"examples/classes.v02",
       "blob has area 0\nsquare box has area 16\n16\nblob: shape destroyed\nbox: square destroyed\nbox: shape "
       "destroyed\n"},
      {"examples/twounits/main.v02", "rect: area 12\n24\n"},
  };
  fs::path work = Scratch("examples");
  for (const TExample& example : examples) {
    SCOPED_TRACE(example.Source);
    fs::path out = work / "stdout.txt";
    std::string command = Q((kBuild / "v02build").string()) + " --target win32 -b " + Q((work / "build").string()) +
                          " --run " + Q((fs::path(V02C_SOURCE_DIR) / example.Source).string()) + " > " +
                          Q(out.string()) + " 2>&1";
    EXPECT_EQ(Shell(command), 0) << ReadFile(out);
    EXPECT_EQ(ReadFile(out), example.Output);
    fs::remove_all(work / "build");
  }
  if (!HasFailure()) fs::remove_all(work);
}

// The command line that wine makes of the words of a Linux command line is split back into
// the same words: blanks, tabs, quotes and backslashes in every position that the rules of
// the Windows C run-time treat on their own.
TEST(WindowsArguments, ComeBackAsTheyWereGiven) {
  SKIP_WITHOUT_TOOLS(true);
  fs::path work = Scratch("arguments");
  WriteFile(work / "main.v02",
            "proc Main = (\n  int i\n  int n = ArgCount\n  WriteLn(n)\n  for i = 1 to n (\n    Write(\"[\")\n"
            "    Write(Arg(i))\n    WriteLn(\"]\")\n  )\n  WriteLn(Arg(n + 1) == null)\n)\n");
  std::string log;
  ASSERT_TRUE(BuildForWindows(work / "main.v02", work, "", log)) << log;
  const std::vector<std::string> words = {
      "plain",        "two words",  "",           "tab\there",   "q\"uote",       "\"quoted\"", "back\\slash",
      "two\\\\slashes", "end\\",      "end\\\\",    "x\\\"y",      "\\\\\"",        "it's",       "many   blanks",
  };
  std::string command = "timeout 60 wine " + Q((work / "program.exe").string());
  std::string expected = std::to_string(words.size()) + "\n";
  for (const std::string& word : words) {
    command += " " + Q(word);
    expected += "[" + word + "]\n";
  }
  expected += "1\n";
  EXPECT_EQ(Shell(command + " > " + Q((work / "out.txt").string()) + " 2>&1"), 0);
  EXPECT_EQ(ReadFile(work / "out.txt"), expected);
  if (!HasFailure()) fs::remove_all(work);
}

// Reads from fd into text until it holds expected or seconds pass; true when it does.
bool ReadUntil(int fd, std::string& text, const std::string& expected, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (text.find(expected) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char piece[4096];
    ssize_t n = read(fd, piece, sizeof piece);
    if (n <= 0) return text.find(expected) != std::string::npos;
    text.append(piece, static_cast<std::size_t>(n));
  }
  return true;
}

// A prompt written without a line end reaches a pipe before the program waits for its
// input, and what it reads after that comes from the same pipe.
TEST(WindowsConsole, PromptComesBeforeTheProgramWaitsForInput) {
  SKIP_WITHOUT_TOOLS(true);
  fs::path work = Scratch("prompt");
  WriteFile(work / "main.v02",
            "proc Main = (\n  Write(\"who? \")\n  str who = ReadLn\n  Write(\"hello, \")\n  WriteLn(who)\n)\n");
  std::string log;
  ASSERT_TRUE(BuildForWindows(work / "main.v02", work, "", log)) << log;
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  std::string exe = (work / "program.exe").string();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    execlp("wine", "wine", exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(input[0]);
  close(output[1]);
  std::string text;
  bool prompted = ReadUntil(output[0], text, "who? ", 60);
  EXPECT_TRUE(prompted) << text;
  if (prompted) {
    EXPECT_EQ(write(input[1], "Ada\r\n", 5), 5);
  }
  close(input[1]);
  if (!prompted) kill(pid, SIGKILL);
  ReadUntil(output[0], text, "\nnever", 60);
  close(output[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (prompted) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, "who? hello, Ada\n");
  }
  if (!HasFailure()) fs::remove_all(work);
}

// One build directory for both systems: the state knows the target, so a switch bridges
// and assembles every module again (the objects of the two systems have the same names),
// a build for the same target again runs nothing, and each executable runs (the Linux one
// needs no new link when its objects come out as they were). A target v02build does not
// know is a wrong command line.
TEST(WindowsBuild, SwitchingTargetsRebuildsTheModules) {
  SKIP_WITHOUT_TOOLS(true);
  fs::path work = Scratch("switch");
  fs::path build = work / "build";
  fs::path source = fs::path(V02C_SOURCE_DIR) / "examples" / "twounits" / "main.v02";
  auto Build = [&](const std::string& target, const std::string& output) {
    fs::path log = work / "log.txt";
    int code = Shell(Q((kBuild / "v02build").string()) + " -v --target " + target + " -b " + Q(build.string()) +
                     " -o " + Q((work / output).string()) + " " + Q(source.string()) + " > " + Q(log.string()) +
                     " 2>&1");
    EXPECT_EQ(code, 0) << ReadFile(log);
    return ReadFile(log);
  };
  std::string first = Build("linux", "program");
  EXPECT_NE(first.find("as --32"), std::string::npos) << first;
  std::string windows = Build("win32", "program.exe");
  EXPECT_NE(windows.find("v02as --procedures --target win32"), std::string::npos) << windows;
  EXPECT_NE(windows.find("i686-w64-mingw32-as -o"), std::string::npos) << windows;
  EXPECT_NE(windows.find("i686-w64-mingw32-ld"), std::string::npos) << windows;
  // The translations are the same for both systems.
  EXPECT_EQ(windows.find((kBuild / "v02c").string() + " -q"), std::string::npos) << windows;
  EXPECT_EQ(Build("win32", "program.exe"), "");
  std::string back = Build("linux", "program");
  EXPECT_NE(back.find("as --32"), std::string::npos) << back;

  EXPECT_EQ(Shell(Q((work / "program").string()) + " > " + Q((work / "linux.txt").string())), 0);
  EXPECT_EQ(Shell("timeout 60 wine " + Q((work / "program.exe").string()) + " > " + Q((work / "win32.txt").string())),
            0);
  EXPECT_EQ(ReadFile(work / "linux.txt"), "rect: area 12\n24\n");
  EXPECT_EQ(ReadFile(work / "win32.txt"), "rect: area 12\n24\n");

  EXPECT_EQ(Shell(Q((kBuild / "v02build").string()) + " --target dos " + Q(source.string()) + " > " +
                  Q((work / "wrong.txt").string()) + " 2>&1"),
            2);
  EXPECT_EQ(ReadFile(work / "wrong.txt"), "v02build: unknown target 'dos' (linux or win32)\n");
  if (!HasFailure()) fs::remove_all(work);
}

// Without the Windows run-time in the tools directory (a build without the mingw-w64
// assembler), a Windows build names what is missing before it runs any command.
TEST(WindowsBuild, MissingRuntimeIsNamed) {
  fs::path work = Scratch("missing");
  fs::path tools = work / "tools";
  fs::create_directories(tools);
  for (const char* name : {"v02c", "v02as", "v02rtl.o", "V02RTL.INC", "system.vsm", "system.asm"}) {
    fs::create_symlink(kBuild / name, tools / name);
  }
  fs::path source = fs::path(V02C_SOURCE_DIR) / "examples" / "hello.v02";
  std::string command = Q((kBuild / "v02build").string()) + " --target win32 --tools " + Q(tools.string()) + " -b " +
                        Q((work / "build").string()) + " " + Q(source.string()) + " > " +
                        Q((work / "log.txt").string()) + " 2>&1";
  EXPECT_EQ(Shell(command), 1);
  EXPECT_EQ(ReadFile(work / "log.txt"), "v02build: v02rtl_win32.o missing in " + tools.string() + "\n");
  if (!HasFailure()) fs::remove_all(work);
}

}  // namespace

// A program built with -g names the source line of a run-time error on Windows too: the
// bridge writes its line table into the grouped COFF sections, and its debug sections take
// the section-relative offsets that COFF needs.
TEST(WindowsBuild, DebugInfoNamesTheLineOfARunTimeError) {
  SKIP_WITHOUT_TOOLS(true);
  fs::path work = Scratch("debug");
  fs::path source = work / "prog.v02";
  WriteFile(source,
            "proc Divide(int a  int b) ret int = (\n"
            "  int c = b\n"
            "  ret a / c\n"
            ")\n"
            "\n"
            "proc Main = (\n"
            "  WriteLn(Divide(7, 2))\n"
            "  WriteLn(Divide(1, 0))\n"
            ")\n");
  std::string log;
  ASSERT_TRUE(BuildForWindows(source, work, "-g", log)) << log;
  fs::path out = work / "stdout.txt";
  fs::path err = work / "stderr.txt";
  int code = Shell("cd " + Q(work.string()) + " && wine program.exe > " + Q(out.string()) + " 2> " + Q(err.string()));
  EXPECT_EQ(code, 200);
  EXPECT_EQ(ReadFile(out), "3\n");
  EXPECT_EQ(WithoutAddresses(ReadFile(err)), WithoutAddresses("Runtime error 200: division by zero at 0x00000000 in Divide (prog.v02:3)\n"));
  if (!HasFailure()) fs::remove_all(work);
}
