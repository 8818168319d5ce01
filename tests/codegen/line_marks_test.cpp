// Source line marks (-g) over every golden case: each case is translated with its own
// switches and again with -g added. The console text and exit code are the same; the
// assembly with -g is the other one plus the mark lines and nothing else, whatever held
// text, smart-linking sections or streaming made of it; the line after the header names
// the source; every procedure definition is preceded by its mark; and every mark names a
// line of the source.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of a "// key:" line among the leading comment lines of a source.
std::string Setting(const std::string& source, const std::string& key) {
  std::istringstream lines(source);
  std::string line;
  std::string prefix = "// " + key + ":";
  while (std::getline(lines, line)) {
    if (line.rfind("//", 0) != 0) break;
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

std::vector<fs::path> CaseSources() {
  std::vector<fs::path> sources;
  fs::path root = fs::path(V02C_TEST_DATA) / "cases";
  if (!fs::is_directory(root)) return sources;
  for (const auto& file : fs::recursive_directory_iterator(root)) {
    if (file.path().extension() == ".v02") sources.push_back(file.path());
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

struct TRun {
  std::string Console;
  int ExitCode = 0;
  std::string Assembly;
  bool HasAssembly = false;
};

// The case's switches without -g, and with it when `debug` is set.
std::string Switches(const std::string& source, bool debug) {
  std::istringstream words(Setting(source, "args"));
  std::string args;
  for (std::string word; words >> word;) {
    if (word != "-g") args += " " + word;
  }
  return debug ? args + " -g" : args;
}

// Translates the case in a directory of its own (its units first, with their switches).
TRun Translate(const fs::path& source, const fs::path& work, bool debug) {
  fs::remove_all(work);
  fs::create_directories(work);
  std::string text = ReadFile(source);
  auto run = [&](const std::string& name, const std::string& args) {
    std::string command = "cd '" + work.string() + "' && '" + V02C_EXE + "' -q " + args + " '" + name +
                          ".v02' > console.txt 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  std::istringstream units(Setting(text, "units"));
  for (std::string unit; units >> unit;) {
    fs::path unitSource = source.parent_path() / (unit + ".v02");
    fs::copy_file(unitSource, work / (unit + ".v02"));
    run(unit, Setting(ReadFile(unitSource), "args"));
  }
  std::string name = source.stem().string();
  fs::copy_file(source, work / (name + ".v02"), fs::copy_options::overwrite_existing);
  TRun result;
  result.ExitCode = run(name, Switches(text, debug));
  result.Console = ReadFile(work / "console.txt");
  result.HasAssembly = fs::exists(work / (name + ".asm"));
  if (result.HasAssembly) result.Assembly = ReadFile(work / (name + ".asm"));
  return result;
}

bool IsMark(const std::string& line) { return line.rfind(";@", 0) == 0 || line.rfind("\t;@", 0) == 0; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LineMarks : public ::testing::TestWithParam<fs::path> {};

TEST_P(LineMarks, AddOnlyCommentLinesNamingSourceLines) {
  const fs::path& source = GetParam();
  fs::path scratch = fs::path(V02C_BUILD_DIR) / "line_marks" / source.parent_path().filename() / source.stem();
  TRun plain = Translate(source, scratch / "plain", false);
  TRun marked = Translate(source, scratch / "marked", true);
  EXPECT_EQ(marked.Console, plain.Console);
  EXPECT_EQ(marked.ExitCode, plain.ExitCode);
  ASSERT_EQ(marked.HasAssembly, plain.HasAssembly);
  if (!plain.HasAssembly) return;

  std::vector<std::string> lines = Lines(marked.Assembly);
  std::string stripped;
  for (const std::string& line : lines) {
    if (!IsMark(line)) stripped += line + "\n";
  }
  EXPECT_TRUE(stripped == plain.Assembly) << "the assembly differs in more than the marks";

  std::string file = ";@file \"" + source.stem().string() + ".v02\"\r";
  auto named = std::find(lines.begin(), lines.end(), file);
  ASSERT_NE(named, lines.end()) << "no line " << file;
  EXPECT_TRUE(named != lines.begin() && (named[-1] == ".MODEL FLAT, C\r" || named[-1] == ";NOWARN MCP\r"))
      << "the source is named before the end of the header";
  std::size_t sourceLines = Lines(ReadFile(source)).size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("\t;@line ", 0) == 0) {
      std::size_t number = std::stoul(lines[i].substr(8));
      EXPECT_LE(number, sourceLines) << "line " << i + 1 << ": " << lines[i];
    }
    if (lines[i] == "; Procedure definition\r") {
      ASSERT_GE(i, 2u);
      EXPECT_EQ(lines[i - 2].rfind("\t;@line ", 0), 0u) << "no mark before the procedure at line " << i + 1;
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(GoldenCases, LineMarks, ::testing::ValuesIn(CaseSources()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LineMarks);

}  // namespace
