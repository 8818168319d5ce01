// End-to-end tests: every program under programs/ is built with v02build (v02c, the
// assembler bridge, as and ld with the run-time and the system unit) and run; its
// standard output, standard error and exit code must be exactly the expected ones beside
// it (tests/common/program_cases.h says which files). A program runs in a fresh directory
// of its own, where it may make files, with a stack of 8 MiB.
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/program_cases.h"

namespace fs = std::filesystem;

namespace {

using namespace program_cases;

const fs::path kBuild = V02C_BUILD_DIR;

class EndToEnd : public ::testing::TestWithParam<TProgram> {};

TEST_P(EndToEnd, PrintsExpectedOutputAndExitCode) {
  const TProgram& program = GetParam();
  fs::path work = fs::temp_directory_path() / ("v02_e2e_" + std::to_string(getpid()) + "_" + program.Name);
  fs::remove_all(work);
  fs::create_directories(work);
  fs::path exe = work / "program";
  std::string build = Q((kBuild / "v02build").string()) + " -b " + Q((work / "build").string()) + " -o " +
                      Q(exe.string());
  if (!program.SmartMode.empty()) build += " -s --smart " + program.SmartMode;
  build += " " + Q(program.Main.string()) + " > " + Q((work / "build.log").string()) + " 2>&1";
  ASSERT_EQ(Shell(build), 0) << "build failed:\n" << ReadFile(work / "build.log");

  // An 8 MiB stack, so that endless recursion ends soon also where the stack is unlimited.
  ExpectProgramOutputs(program, work, "ulimit -s 8192 2>/dev/null; timeout 30 " + Q(exe.string()));
  ExpectUnusedProcedures(program, work, "nm", exe);
  if (!HasFailure()) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(FindPrograms()), CaseName);

// The examples of the repository build and run too.
TEST(Examples, HelloClassesAndTwoUnits) {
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
  fs::path work = fs::temp_directory_path() / ("v02_examples_" + std::to_string(getpid()));
  fs::remove_all(work);
  for (const TExample& example : examples) {
    SCOPED_TRACE(example.Source);
    fs::path out = work / "stdout.txt";
    fs::create_directories(work);
    std::string command = Q((kBuild / "v02build").string()) + " -b " + Q((work / "build").string()) + " --run " +
                          Q((fs::path(V02C_SOURCE_DIR) / example.Source).string()) + " > " + Q(out.string()) +
                          " 2>&1";
    EXPECT_EQ(Shell(command), 0) << ReadFile(out);
    EXPECT_EQ(ReadFile(out), example.Output);
    fs::remove_all(work);
  }
}

// Builds a program from its source text in work; the executable, or empty with the log
// of the build in log.
fs::path BuildProgram(const fs::path& work, const std::string& source, std::string& log) {
  fs::create_directories(work);
  std::ofstream(work / "main.v02", std::ios::binary) << source;
  fs::path exe = work / "program";
  std::string command = Q((kBuild / "v02build").string()) + " -b " + Q((work / "build").string()) + " -o " +
                        Q(exe.string()) + " " + Q((work / "main.v02").string()) + " > " + Q((work / "log.txt").string()) +
                        " 2>&1";
  if (Shell(command) != 0) {
    log = ReadFile(work / "log.txt");
    return {};
  }
  return exe;
}

// Reads from fd into text until it holds expected or seconds pass; true when it does.
bool ReadUntil(int fd, std::string& text, const std::string& expected, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (text.find(expected) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char piece[4096];
    ssize_t n = read(fd, piece, sizeof piece);
    if (n <= 0) return text.find(expected) != std::string::npos;
    text.append(piece, static_cast<std::size_t>(n));
  }
  return true;
}

// Starts exe with standard input from in (or /dev/null for -1) and standard output to out.
pid_t Start(const fs::path& exe, int in, int out) {
  pid_t pid = fork();
  if (pid == 0) {
    if (in < 0) in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A prompt written without a line end reaches a pipe before the program waits for its
// input: standard output is written out before standard input is read.
TEST(Interactive, PromptComesBeforeTheProgramWaitsForInput) {
  fs::path work = fs::temp_directory_path() / ("v02_interactive_" + std::to_string(getpid()) + "_prompt");
  fs::remove_all(work);
  std::string log;
  fs::path exe = BuildProgram(work,
                              "proc Main = (\n  Write(\"who? \")\n  str who = ReadLn\n  Write(\"hello, \")\n"
                              "  WriteLn(who)\n)\n",
                              log);
  ASSERT_FALSE(exe.empty()) << log;
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  pid_t pid = Start(exe, input[0], output[1]);
  ASSERT_GT(pid, 0);
  close(input[0]);
  close(output[1]);
  std::string text;
  bool prompted = ReadUntil(output[0], text, "who? ", 20);
  EXPECT_TRUE(prompted) << text;
  if (prompted) {
    EXPECT_EQ(write(input[1], "Ada\n", 4), 4);
  }
  close(input[1]);
  if (!prompted) kill(pid, SIGKILL);
  ReadUntil(output[0], text, "\nnever", 20);
  close(output[0]);
  int code = WaitFor(pid);
  if (prompted) {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "who? hello, Ada\n");
  }
  if (!HasFailure()) fs::remove_all(work);
}

// On a terminal, standard output is written at every line end, while the program runs:
// here it never ends by itself and is stopped once its first line has arrived.
TEST(Interactive, TerminalGetsEveryLineAtOnce) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo terminal";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) GTEST_SKIP() << "no pseudo terminal";
  fs::path work = fs::temp_directory_path() / ("v02_interactive_" + std::to_string(getpid()) + "_terminal");
  fs::remove_all(work);
  std::string log;
  fs::path exe = BuildProgram(work, "proc Main = (\n  WriteLn(\"first line\")\n  while 1 null\n)\n", log);
  ASSERT_FALSE(exe.empty()) << log;
  pid_t pid = Start(exe, -1, slave);
  ASSERT_GT(pid, 0);
  close(slave);
  std::string text;
  EXPECT_TRUE(ReadUntil(master, text, "first line", 20)) << text;
  kill(pid, SIGKILL);
  WaitFor(pid);
  close(master);
  if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
