// The end-to-end programs (tests/e2e/programs) as test cases, for every system they are
// built for: finding them with their smart-linking variants, running one with its
// arguments and input, and checking what it printed against the expected files beside it.
//
// A program is programs/NAME.v02, or programs/DIR/main.v02 with the other units of the
// program beside it. Beside the main unit: NAME.out (expected standard output), and
// optionally NAME.code (expected exit code, default 0), NAME.err (expected standard error,
// default empty; every "0x" and eight hexadecimal digits, the address of a run-time error,
// is compared as "0x########"), NAME.pipe (expected standard output and error of a second
// run with both going into one pipe), NAME.in (standard input), NAME.args (one program
// argument per line), NAME.smart (smart-linking modes to build in addition: off, all,
// split; each is built with v02c -s) and NAME.unused (symbols of procedures nobody calls:
// present in the executable, except when sections are linked one by one).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace program_cases {

namespace fs = std::filesystem;
using platform_test::Q;
using platform_test::ReadFile;

inline const fs::path kPrograms = fs::path(V02C_SOURCE_DIR) / "tests" / "e2e" / "programs";

struct TProgram {
  std::string Name;
  fs::path Main;
  // "" for the plain build, otherwise the smart-linking mode.
  std::string SmartMode;
};

inline void PrintTo(const TProgram& program, std::ostream* os) { *os << program.Name; }

// The exit code of the command line run by sh; a signal gives 128 + its number.
inline int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline fs::path Beside(const fs::path& main, const char* extension) {
  fs::path p = main;
  p.replace_extension(extension);
  return p;
}

// Addresses of run-time errors differ between builds: each "0x" and eight hexadecimal
// digits becomes "0x########".
inline std::string WithoutAddresses(const std::string& text) {
  static const std::regex kAddress("0x[0-9a-f]{8}");
  return std::regex_replace(text, kAddress, "0x########");
}

// Every program, and each smart-linking mode it names, sorted by name.
inline std::vector<TProgram> FindPrograms() {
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

// The test name of a case: the program's name.
inline std::string CaseName(const ::testing::TestParamInfo<TProgram>& info) { return info.param.Name; }

// Runs a built program as `start` (the command line that starts the executable, run in
// work/files) with the program's arguments and input, its output into work/stdout.txt and
// work/stderr.txt, and checks the exit code and both outputs; when a .pipe file is given,
// runs it again with both outputs into one pipe and checks that too.
inline void ExpectProgramOutputs(const TProgram& program, const fs::path& work, const std::string& start) {
  fs::path files = work / "files";
  fs::create_directories(files);
  std::string run = "cd " + Q(files.string()) + " && " + start;
  std::istringstream args(ReadFile(Beside(program.Main, ".args")));
  std::string arg;
  while (std::getline(args, arg)) run += " " + Q(arg);
  fs::path input = Beside(program.Main, ".in");
  run += " < " + Q(fs::exists(input) ? input.string() : std::string("/dev/null"));
  std::string piped = run + " 2>&1 | cat > " + Q((work / "pipe.txt").string());
  run += " > " + Q((work / "stdout.txt").string()) + " 2> " + Q((work / "stderr.txt").string());
  int code = Shell(run);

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
}

// Procedures nobody calls are in the executable, except when sections are linked one by
// one from the archive. Defined symbols only: the run-time's table of procedures refers to
// every procedure weakly, which keeps an undefined entry for one that the linker left out.
inline void ExpectUnusedProcedures(const TProgram& program, const fs::path& work, const std::string& nm,
                                   const fs::path& executable) {
  fs::path unused = Beside(program.Main, ".unused");
  if (!fs::exists(unused)) return;
  fs::path symbols = work / "symbols.txt";
  ASSERT_EQ(Shell(nm + " --defined-only " + Q(executable.string()) + " > " + Q(symbols.string())), 0);
  std::string text = ReadFile(symbols);
  std::istringstream names(ReadFile(unused));
  std::string name;
  while (names >> name) {
    EXPECT_EQ(text.find(" " + name + "\n") != std::string::npos, program.SmartMode != "split") << name;
  }
}

}  // namespace program_cases
