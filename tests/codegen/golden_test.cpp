// Golden cases of the assembly writer. Every cases/<group>/<name>.v02 is translated by the
// v02c executable in a scratch directory of its own; the .asm it writes must equal
// <name>.asm beside the source byte for byte, and the console text followed by a line
// "[exit code N]" must equal <name>.out (no .out file: nothing printed and exit code 0;
// no .asm file: no assembly file may be written).
//
// A case's first lines may hold settings as comments:
//   // args: -y -s        switches for the run (-q is always added)
//   // units: a b         sources of the same folder translated first (with their own args),
//                         so that their compiled unit files are there to be imported
// After every run the scratch directory may hold only the sources, compiled unit files and
// assembly files: a left-over temporary file fails the case.
//
// V02C_TRANSLATOR names another translator to run in place of the built v02c (see
// tests/common/translator.h); its outputs must equal the same expected files.
//
// With V02C_UPDATE_GOLDEN=1 the expected files are rewritten from the current output; review
// the change as a diff before keeping it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/translator.h"

namespace fs = std::filesystem;

namespace {

struct TGoldenCase {
  std::string Group;
  std::string Name;
  fs::path Source;
};

void PrintTo(const TGoldenCase& golden, std::ostream* out) {
  *out << golden.Group << "/" << golden.Name;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool UpdateMode() {
  const char* value = std::getenv("V02C_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

// The value of a "// key:" line among the leading comment lines of a source.
std::string Setting(const std::string& source, const std::string& key) {
  std::istringstream lines(source);
  std::string line;
  std::string prefix = "// " + key + ":";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("//", 0) != 0) break;
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<TGoldenCase> FindCases() {
  std::vector<TGoldenCase> cases;
  fs::path root = fs::path(V02C_TEST_DATA) / "cases";
  if (!fs::is_directory(root)) return cases;
  for (const auto& group : fs::directory_iterator(root)) {
    if (!group.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(group.path())) {
      if (file.path().extension() != ".v02") continue;
      cases.push_back({group.path().filename().string(), file.path().stem().string(), file.path()});
    }
  }
  std::sort(cases.begin(), cases.end(), [](const TGoldenCase& a, const TGoldenCase& b) {
    return a.Group != b.Group ? a.Group < b.Group : a.Name < b.Name;
  });
  return cases;
}

struct TRunResult {
  std::string Console;
  int ExitCode = 0;
};

// Runs v02c -q <args> <name>.v02 inside the directory; the exit code is given as the signed
// byte, so a fatal error shows minus its message number.
TRunResult RunTranslator(const fs::path& directory, const std::string& args,
                         const std::string& name, const fs::path& consoleFile) {
  std::string command = "cd '" + directory.string() + "' && '" + TranslatorProgram() + "' -q " + args + " '" +
                        name + ".v02' > '" + consoleFile.string() + "' 2>&1";
  int status = std::system(command.c_str());
  TRunResult result;
  result.Console = ReadFile(consoleFile);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.ExitCode = code > 127 ? code - 256 : code;
  return result;
}

std::string Escaped(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The first line where two texts differ, shown with tabs and carriage returns visible.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::size_t line = 1;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
    ++i;
  }
  auto lineAt = [start](const std::string& text) {
    std::size_t end = text.find('\n', start);
    return Escaped(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
  };
  return "first difference in line " + std::to_string(line) + "\n  expected: " + lineAt(expected) +
         "\n  actual:   " + lineAt(actual);
}

// Compares a produced text with its expected file, or rewrites the file in update mode; an
// absent produced text means the file must not exist.
void CheckExpected(const fs::path& expectedFile, const std::string* produced, const char* what) {
  if (UpdateMode()) {
    if (produced) {
      WriteFile(expectedFile, *produced);
    } else {
      fs::remove(expectedFile);
    }
    return;
  }
  bool expectedExists = fs::exists(expectedFile);
  if (!produced) {
    EXPECT_FALSE(expectedExists) << what << " expected in " << expectedFile << " but none produced";
    return;
  }
  ASSERT_TRUE(expectedExists) << what << " produced but " << expectedFile
                              << " is missing (run with V02C_UPDATE_GOLDEN=1)";
  std::string expected = ReadFile(expectedFile);
  EXPECT_TRUE(expected == *produced) << what << " differs from " << expectedFile << "\n"
                                     << FirstDifference(expected, *produced);
}

class GoldenTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenTest, MatchesExpectedOutput) {
  const TGoldenCase& golden = GetParam();
  fs::path folder = golden.Source.parent_path();
  // Another translator works apart, so that both suites can run side by side.
  fs::path scratch = fs::path(V02C_BUILD_DIR) / (TranslatorIsOther() ? "golden-other" : "golden") /
                     golden.Group / golden.Name;
  fs::path work = scratch / "work";
  fs::remove_all(scratch);
  fs::create_directories(work);

  std::string source = ReadFile(golden.Source);
  std::set<std::string> allowed;
  for (const std::string& unit : Words(Setting(source, "units"))) {
    fs::path unitSource = folder / (unit + ".v02");
    ASSERT_TRUE(fs::exists(unitSource)) << "unit source " << unitSource << " missing";
    fs::copy_file(unitSource, work / (unit + ".v02"));
    allowed.insert(unit + ".v02");
    allowed.insert(unit + ".asm");
    TRunResult unitRun = RunTranslator(work, Setting(ReadFile(unitSource), "args"), unit,
                                       scratch / (unit + ".console"));
    ASSERT_EQ(unitRun.ExitCode, 0) << "unit " << unit << " failed:\n" << unitRun.Console;
  }
  fs::copy_file(golden.Source, work / (golden.Name + ".v02"), fs::copy_options::overwrite_existing);
  allowed.insert(golden.Name + ".v02");
  allowed.insert(golden.Name + ".asm");

  TRunResult run = RunTranslator(work, Setting(source, "args"), golden.Name,
                                 scratch / (golden.Name + ".console"));

  fs::path asmFile = work / (golden.Name + ".asm");
  std::string assembly;
  bool hasAssembly = fs::exists(asmFile);
  if (hasAssembly) assembly = ReadFile(asmFile);
  std::string console;
  bool hasConsole = !run.Console.empty() || run.ExitCode != 0;
  if (hasConsole) console = run.Console + "[exit code " + std::to_string(run.ExitCode) + "]\r\n";

  CheckExpected(folder / (golden.Name + ".asm"), hasAssembly ? &assembly : nullptr, "assembly");
  CheckExpected(folder / (golden.Name + ".out"), hasConsole ? &console : nullptr, "console");
  if (run.ExitCode != 0) {
    EXPECT_FALSE(hasAssembly) << "a failed run left an assembly file";
  }

  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    if (!entry.is_regular_file()) continue;
    std::string file = entry.path().filename().string();
    bool known = entry.path().parent_path() == work &&
                 (allowed.count(file) != 0 || entry.path().extension() == ".vsm");
    EXPECT_TRUE(known) << "unexpected file left behind: " << entry.path();
  }
}

std::string CaseName(const ::testing::TestParamInfo<TGoldenCase>& info) {
  std::string name = info.param.Group + "_" + info.param.Name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(FindCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

}  // namespace
