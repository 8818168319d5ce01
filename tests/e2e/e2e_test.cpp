// End-to-end tests: every program under programs/ is built with v02build (v02c, the
// assembler bridge, as and ld with the run-time and the system unit) and run; its
// standard output and exit code must be exactly the expected ones.
//
// A program is programs/NAME.v02, or programs/DIR/main.v02 with the other units of the
// program beside it. Beside the main unit: NAME.out (expected standard output), and
// optionally NAME.code (expected exit code, default 0), NAME.in (standard input),
// NAME.args (one program argument per line), NAME.smart (smart-linking modes to build
// in addition: off, all, split; each is built with v02c -s) and NAME.unused (symbols of
// procedures nobody calls: present in the executable, except when sections are linked
// one by one).
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

  std::string run = "timeout 30 " + Q(exe.string());
  std::istringstream args(ReadFile(Beside(program.Main, ".args")));
  std::string arg;
  while (std::getline(args, arg)) run += " " + Q(arg);
  fs::path input = Beside(program.Main, ".in");
  run += " < " + Q(fs::exists(input) ? input.string() : std::string("/dev/null"));
  run += " > " + Q((work / "stdout.txt").string());
  int code = Shell(run);

  fs::path unused = Beside(program.Main, ".unused");
  if (fs::exists(unused)) {
    ASSERT_EQ(Shell("nm " + Q(exe.string()) + " > " + Q((work / "symbols.txt").string())), 0);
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

}  // namespace
