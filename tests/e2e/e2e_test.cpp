// End-to-end tests: every program under programs/ is built with v02build (v02c, the
// assembler bridge, as and ld with the run-time and the system unit) and run; its
// standard output and exit code must be exactly the expected ones.
//
// A program is programs/NAME.v02, or programs/DIR/main.v02 with the other units of the
// program beside it. Beside the main unit: NAME.out (expected standard output), and
// optionally NAME.code (expected exit code, default 0), NAME.err (expected standard error,
// default empty; every "0x" and eight hexadecimal digits, the address of a run-time error,
// is compared as "0x########"), NAME.pipe (expected standard output and error of a second
// run with both going into one pipe), NAME.in (standard input), NAME.args (one program
// argument per line), NAME.smart (smart-linking modes to build in addition: off, all,
// split; each is built with v02c -s) and NAME.unused (symbols of procedures nobody calls:
// present in the executable, except when sections are linked one by one). A program runs
// in a fresh directory of its own, where it may make files, with a stack of 8 MiB.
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
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kPrograms = fs::path(V02C_TEST_DATA) / "programs";
const fs::path kBuild = V02C_BUILD_DIR;

struct TProgram {
  std::string Name;
  fs::path Main;
  // "" for the plain build, otherwise the smart-linking mode.
  std::string SmartMode;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path Beside(const fs::path& main, const char* extension) {
  fs::path p = main;
  p.replace_extension(extension);
  return p;
}

std::string Q(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<TProgram> FindPrograms() {
  std::vector<TProgram> programs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kPrograms, ec)) {
    fs::path main;
    if (entry.is_regular_file() && entry.path().extension() == ".v02") main = entry.path();
    if (entry.is_directory() && fs::exists(entry.path() / "main.v02")) main = entry.path() / "main.v02";
    if (main.empty()) continue;
    std::string name = entry.path().stem().string();
    programs.push_back({name, main, ""});
    std::istringstream modes(ReadFile(Beside(main, ".smart")));
    std::string mode;
    while (modes >> mode) programs.push_back({name + "_smart_" + mode, main, mode});
  }
  std::sort(programs.begin(), programs.end(), [](const TProgram& a, const TProgram& b) { return a.Name < b.Name; });
  return programs;
}

// Addresses of run-time errors differ between builds: each "0x" and eight hexadecimal
// digits becomes "0x########".
std::string WithoutAddresses(const std::string& text) {
  static const std::regex kAddress("0x[0-9a-f]{8}");
  return std::regex_replace(text, kAddress, "0x########");
}

void PrintTo(const TProgram& program, std::ostream* os) { *os << program.Name; }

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

  fs::path files = work / "files";
  fs::create_directories(files);
  // An 8 MiB stack, so that endless recursion ends soon also where the stack is unlimited.
  std::string run = "ulimit -s 8192 2>/dev/null; cd " + Q(files.string()) + " && timeout 30 " + Q(exe.string());
  std::istringstream args(ReadFile(Beside(program.Main, ".args")));
  std::string arg;
  while (std::getline(args, arg)) run += " " + Q(arg);
  fs::path input = Beside(program.Main, ".in");
  run += " < " + Q(fs::exists(input) ? input.string() : std::string("/dev/null"));
  std::string piped = run + " 2>&1 | cat > " + Q((work / "pipe.txt").string());
  run += " > " + Q((work / "stdout.txt").string()) + " 2> " + Q((work / "stderr.txt").string());
  int code = Shell(run);

  fs::path unused = Beside(program.Main, ".unused");
  if (fs::exists(unused)) {
    // Defined symbols only: the run-time's table of procedures refers to every procedure
    // weakly, which keeps an undefined entry for one that the linker left out.
    ASSERT_EQ(Shell("nm --defined-only " + Q(exe.string()) + " > " + Q((work / "symbols.txt").string())), 0);
    std::string symbols = ReadFile(work / "symbols.txt");
    std::istringstream names(ReadFile(unused));
    std::string name;
    while (names >> name) {
      bool present = symbols.find(" " + name + "\n") != std::string::npos;
      EXPECT_EQ(present, program.SmartMode != "split") << name;
    }
  }

  fs::path expectedCode = Beside(program.Main, ".code");
  EXPECT_EQ(code, fs::exists(expectedCode) ? std::stoi(ReadFile(expectedCode)) : 0);
  EXPECT_EQ(ReadFile(work / "stdout.txt"), ReadFile(Beside(program.Main, ".out")));
  EXPECT_EQ(WithoutAddresses(ReadFile(work / "stderr.txt")), ReadFile(Beside(program.Main, ".err")));
  fs::path expectedPipe = Beside(program.Main, ".pipe");
  if (fs::exists(expectedPipe)) {
    fs::remove_all(files);
    fs::create_directories(files);
    Shell(piped);
    EXPECT_EQ(WithoutAddresses(ReadFile(work / "pipe.txt")), ReadFile(expectedPipe));
  }
  if (!HasFailure()) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(FindPrograms()),
                         [](const ::testing::TestParamInfo<TProgram>& info) { return info.param.Name; });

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
