// The module generated while the unit is read must be the module generated after it. Each
// case translates the same sources twice with the built v02c: as usual, where the generator
// runs alongside the compiler, and with -d, where the listings keep the generator until the
// unit is compiled. The assembly and unit files must be equal byte for byte, and the
// directory may hold no temporary file afterwards. Diagnostics are compared where the
// listings do not interfere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/test_directory.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
  std::string Output;
  int ExitStatus = -1;
};

TRun RunV02c(const fs::path& directory, std::vector<std::string> arguments) {
  int pipeEnds[2];
  TRun run;
  if (pipe(pipeEnds) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::string program = V02C_EXE;
    std::vector<char*> argv{program.data()};
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    run.Output.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Procedures with locals, loops, conditions, calls and string constants.
std::string Procedures(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string id = prefix + std::to_string(i);
    text += "proc Work" + id + "(int a) ret int = (\r\n  int i, s\r\n  str t = \"text " + id +
            "\"\r\n  s = 0\r\n  for i = 1 to a (\r\n    if i % 3 == 0 s += Twice(i)\r\n  )\r\n"
            "  while s > 100 s = s / 2\r\n  ret s\r\n)\r\n";
  }
  return text;
}

struct TCase {
  std::string Name;
  // Sources translated first, in order, with -q -y -x: units the case imports.
  std::vector<std::pair<std::string, std::string>> Units;
  std::string Main;
  std::vector<std::string> Switches;
};

std::vector<TCase> Cases() {
  const std::string library = "proc Twice(int a) ret int = ret a + a\r\nproc Other(str s) = null\r\n";
  return {
      {"many_procedures", {}, "proc Twice(int a) ret int = ret a + a\r\n" + Procedures("p", 1500), {}},
      {"smart_linking_with_classes",
       {},
       "proc Twice(int a) ret int = ret a + a\r\nclass TItem = (\r\n  int V\r\n  public\r\n"
       "  proc Get ret int virtual = ret V + Twice(V)\r\n)\r\n" +
           Procedures("s", 1500) + "proc UseItem(TItem x) ret int = ret x.Get\r\n",
       {"-s"}},
      {"forward_declarations",
       {},
       "proc Twice(int a) ret int\r\nproc Late(int a) ret int\r\n" + Procedures("f", 1500) +
           "proc Late(int a) ret int = ret Twice(a) + 1\r\nproc Twice(int a) ret int = ret a + a\r\n",
       {}},
      {"imported_heading_replaced_late",
       {{"library", library}},
       "import library\r\n" + Procedures("r", 1500) +
           "proc Twice(int a) ret int = ret a * 2\r\n",
       {}},
      {"imported_heading_replaced_early",
       {{"library", library}},
       "import library\r\nproc Twice(int a) ret int = ret a * 2\r\n" + Procedures("e", 500), {}},
  };
}

class ConcurrentGenerationTest : public testing::TestWithParam<TCase> {};

TEST_P(ConcurrentGenerationTest, ModuleEqualsTheOneGeneratedAfterCompiling) {
  const TCase& c = GetParam();
  fs::path directory = fs::path(TestDirectory()) / ("concurrent_" + c.Name);
  fs::create_directories(directory);
  for (const auto& [name, text] : c.Units) {
    WriteFile(directory / (name + ".v02"), text);
    ASSERT_EQ(RunV02c(directory, {"-q", "-y", "-x", name}).ExitStatus, 0) << name;
  }
  WriteFile(directory / "main.v02", c.Main);
  std::vector<std::string> switches = {"-q", "-y", "-x"};
  switches.insert(switches.end(), c.Switches.begin(), c.Switches.end());

  std::vector<std::string> listed = switches;
  listed.push_back("-d");
  listed.push_back("main");
  TRun after = RunV02c(directory, listed);
  ASSERT_EQ(after.ExitStatus, 0) << after.Output.substr(after.Output.size() > 2000 ? after.Output.size() - 2000 : 0);
  std::string expectedAsm = ReadFile(directory / "main.asm");
  std::string expectedUnit = ReadFile(directory / "main.vsm");
  fs::remove(directory / "main.asm");
  fs::remove(directory / "main.vsm");

  switches.push_back("main");
  TRun alongside = RunV02c(directory, switches);
  EXPECT_EQ(alongside.ExitStatus, 0);
  EXPECT_EQ(alongside.Output, "");
  EXPECT_FALSE(expectedAsm.empty());
  EXPECT_TRUE(ReadFile(directory / "main.asm") == expectedAsm);
  EXPECT_TRUE(ReadFile(directory / "main.vsm") == expectedUnit);
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string extension = entry.path().extension().string();
    EXPECT_TRUE(extension == ".v02" || extension == ".vsm" || extension == ".asm")
        << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Units, ConcurrentGenerationTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

// The generator's diagnostics belong after the compilation: a generator error in an early
// procedure gives way to a syntax error further on, which alone is reported, and no file is
// left behind. Without that later error, the generator's warning and fatal error follow
// "Writing file: ".
TEST(ConcurrentGenerationDiagnosticsTest, GeneratorErrorsWaitForTheCompilation) {
  fs::path directory = fs::path(TestDirectory()) / "concurrent_diagnostics";
  fs::create_directories(directory);
  const std::string failing =
      "proc Arrays = (\r\n  int numbers[] = (1, -2)\r\n)\r\nproc Twice(int a) ret int = ret a\r\n";
  WriteFile(directory / "late.v02", failing + Procedures("d", 300) + "proc Broken = (\r\n");
  TRun late = RunV02c(directory, {"-q", "-y", "-x", "late"});
  EXPECT_EQ(late.Output.find("Warning"), std::string::npos) << late.Output;
  EXPECT_EQ(late.Output.find("constant expression required"), std::string::npos) << late.Output;
  EXPECT_NE(late.Output.find("late.v02("), std::string::npos) << late.Output;
  EXPECT_NE(late.ExitStatus, 0);

  WriteFile(directory / "only.v02", failing + Procedures("o", 300));
  TRun only = RunV02c(directory, {"-y", "-x", "only"});
  std::string tail = "Writing file: only.asm\r\n"
                     "only.v02(2,23): Warning: feature not implemented\r\n"
                     "only.v02(2,23): Fatal: constant expression required\r\n";
  ASSERT_GE(only.Output.size(), tail.size());
  EXPECT_EQ(only.Output.substr(only.Output.size() - tail.size()), tail);
  EXPECT_EQ(only.ExitStatus, 256 - 39);

  for (const auto& entry : fs::directory_iterator(directory)) {
    EXPECT_NE(entry.path().extension(), ".asm") << entry.path();
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

}  // namespace
