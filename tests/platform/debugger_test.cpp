// Programs built with v02build -g, under gdb in batch mode: a breakpoint at a source line,
// the frames of bt named as the source names them across two units, next and step from
// line to line, print of arguments, locals and fields, finish out of a method and of a
// procedure; and the source position in a run-time error. One program (two units, a
// procedure whose body follows its forward heading) is built once per way of building it:
// plainly with -g, and with -g and smart-linking sections assembled one object each. Each
// gdb run checks several things. Skipped when gdb is not on the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <system_error>
#include <regex>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace {

using namespace platform_test;

const char* const kMain =
    "// The debugged program: Main calls a method and a procedure of the unit Shapes, and\n"
    "// Report, whose body follows its forward heading.\n"
    "import Shapes\n"
    "\n"
    "proc Report(int value  char mark)\n"
    "\n"
    "proc Main = (\n"
    "  TBox box = new(3, \"box\")\n"
    "  int total = box.Area(4)\n"
    "  total = total + Scale(total)\n"
    "  Report(total, 'k')\n"
    "  WriteLn(100 / (total - 36))\n"
    ")\n"
    "\n"
    "proc Report(int value  char mark) = (\n"
    "  str text = \"value\"\n"
    "  char copy = mark\n"
    "  Write(text)\n"
    "  WriteLn(value)\n"
    ")\n";

const char* const kShapes =
    "// The unit of the debugged program: a class with a field of each kind and a method, and\n"
    "// a procedure with a local.\n"
    "class TBox = (\n"
    "  int Width\n"
    "  str Label\n"
    "  public (\n"
    "    create(int width  str label) = ( Width = width Label = label )\n"
    "    proc Area(int height) ret int = (\n"
    "      int area = Width * height\n"
    "      ret area\n"
    "    )\n"
    "  )\n"
    ")\n"
    "\n"
    "proc Scale(int n) ret int = (\n"
    "  int twice = n * 2\n"
    "  ret twice\n"
    ")\n";

// The number of the first line of `text` that holds `needle` (from 1), as text.
std::string LineOf(const std::string& text, const std::string& needle) {
  std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  int line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return std::to_string(line);
}

struct TBuildMode {
  const char* Name;
  const char* Switches;
};

void PrintTo(const TBuildMode& mode, std::ostream* out) { *out << mode.Name; }

const TBuildMode kModes[] = {
    {"plain", "-g"},
    {"smart_split", "-g -s --smart split"},
};

bool HaveGdb() { return Shell("command -v gdb", fs::temp_directory_path()).ExitCode == 0; }

fs::path WorkDirectory(const std::string& name) {
  return fs::temp_directory_path() / ("v02_debugger_" + std::to_string(getpid()) + "_" + name);
}

// The programs built by this process, by name; their directories go when it ends.
struct TBuiltPrograms {
  std::map<std::string, fs::path> Programs;
  ~TBuiltPrograms() {
    std::error_code ec;
    for (const auto& entry : Programs) fs::remove_all(entry.second.parent_path(), ec);
  }
};

// Builds the program with the switches (once per name) and returns the executable.
fs::path BuildProgram(const std::string& name, const std::string& switches) {
  static TBuiltPrograms programs;
  std::map<std::string, fs::path>& built = programs.Programs;
  auto found = built.find(name);
  if (found != built.end()) return found->second;
  fs::path dir = WorkDirectory(name);
  fs::remove_all(dir);
  WriteFile(dir / "main.v02", kMain);
  WriteFile(dir / "Shapes.v02", kShapes);
  TShellRun run = Shell(Q((kBuild / "v02build").string()) + " " + switches + " -o prog main.v02", dir);
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.ErrorOutput;
  built[name] = dir / "prog";
  return dir / "prog";
}

// Runs gdb in batch mode on the program with the commands, and returns what each command
// printed, in order (its own output, with the program's where it came in between).
std::vector<std::string> RunGdb(const fs::path& program, const std::vector<std::string>& commands) {
  std::string script;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    script += "echo \\n@@" + std::to_string(i) + "@@\\n\n" + commands[i] + "\n";
  }
  fs::path scriptFile = program.parent_path() / "commands.gdb";
  WriteFile(scriptFile, script);
  TShellRun run = Shell("timeout 120 gdb -q -nx -batch -x " + Q(scriptFile.string()) + " " + Q(program.string()) +
                            " 2>&1",
                        program.parent_path());
  std::vector<std::string> outputs(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::string mark = "@@" + std::to_string(i) + "@@\n";
    std::size_t from = run.Output.find(mark);
    if (from == std::string::npos) continue;
    from += mark.size();
    std::size_t to = run.Output.find("\n@@" + std::to_string(i + 1) + "@@\n", from);
    outputs[i] = run.Output.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return outputs;
}

// Checks that the output of command i matches the pattern somewhere.
void ExpectOutput(const std::vector<std::string>& outputs, const std::vector<std::string>& commands, std::size_t i,
                  const std::string& pattern) {
  ASSERT_LT(i, outputs.size());
  EXPECT_TRUE(std::regex_search(outputs[i], std::regex(pattern)))
      << "gdb command '" << commands[i] << "' printed:\n" << outputs[i] << "\nexpected to match: " << pattern;
}

class Debugger : public ::testing::TestWithParam<TBuildMode> {
 protected:
  void SetUp() override {
    if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed";
    Program = BuildProgram(GetParam().Name, GetParam().Switches);
    ASSERT_TRUE(fs::exists(Program));
  }
  fs::path Program;
};

TEST_P(Debugger, MethodFramesFieldsAndFinish) {
  std::string area = LineOf(kShapes, "int area =");
  std::string call = LineOf(kMain, "int total =");
  std::vector<std::string> commands = {
      "break Shapes.v02:" + area, "run",         "bt",           "print height", "print this.Width",
      "print this.Label",         "print *this", "next",         "print area",   "finish",
      "print box.Width",          "print box.Label",
  };
  std::vector<std::string> out = RunGdb(Program, commands);
  ExpectOutput(out, commands, 0, "Breakpoint 1 at 0x[0-9a-f]+: file Shapes.v02, line " + area + "\\.");
  ExpectOutput(out, commands, 1, "Breakpoint 1, TBox\\.Area \\(this=0x[0-9a-f]+, height=4\\) at Shapes\\.v02:" + area);
  ExpectOutput(out, commands, 2, "#0  TBox\\.Area \\(this=0x[0-9a-f]+, height=4\\) at Shapes\\.v02:" + area + "\n");
  ExpectOutput(out, commands, 2, "#1  0x[0-9a-f]+ in Main \\(\\) at main\\.v02:" + call + "\n");
  ExpectOutput(out, commands, 3, "^\\$1 = 4\n");
  ExpectOutput(out, commands, 4, "^\\$2 = 3\n");
  ExpectOutput(out, commands, 5, "^\\$3 = (\\(str\\) )?0x[0-9a-f]+ \"box\"\n");
  ExpectOutput(out, commands, 6, "^\\$4 = \\{Width = 3, Label = 0x[0-9a-f]+ \"box\"\\}\n");
  ExpectOutput(out, commands, 7, "^" + std::to_string(std::stoi(area) + 1) + "\t +ret area\n");
  ExpectOutput(out, commands, 8, "^\\$5 = 12\n");
  ExpectOutput(out, commands, 9, "in Main \\(\\) at main\\.v02:" + call + "\n");
  ExpectOutput(out, commands, 9, "Value returned is \\$6 = 12\n");
  // A field through an object local of the caller.
  ExpectOutput(out, commands, 10, "^\\$7 = 3\n");
  ExpectOutput(out, commands, 11, "^\\$8 = (\\(str\\) )?0x[0-9a-f]+ \"box\"\n");
}

TEST_P(Debugger, NextAndStepAcrossUnitsWithArgumentsAndLocals) {
  std::string first = LineOf(kMain, "int total =");
  std::string scaled = LineOf(kMain, "total = total + Scale");
  std::string report = LineOf(kMain, "Report(total, 'k')");
  std::string twice = LineOf(kShapes, "int twice =");
  std::string text = LineOf(kMain, "str text =");
  std::string write = LineOf(kMain, "Write(text)");
  std::vector<std::string> commands = {
      "break main.v02:" + first, "run",  "next", "step",       "bt",          "finish",      "next",
      "step",                    "next", "next", "print text", "print copy",  "print value", "print mark",
      "info locals",             "bt",
  };
  std::vector<std::string> out = RunGdb(Program, commands);
  ExpectOutput(out, commands, 1, "Breakpoint 1, Main \\(\\) at main\\.v02:" + first + "\n");
  ExpectOutput(out, commands, 2, "^" + scaled + "\t  total = total \\+ Scale\\(total\\)\n");
  ExpectOutput(out, commands, 3, "^Scale \\(n=12\\) at Shapes\\.v02:" + twice + "\n");
  ExpectOutput(out, commands, 4, "#0  Scale \\(n=12\\) at Shapes\\.v02:" + twice + "\n");
  ExpectOutput(out, commands, 4, "#1  0x[0-9a-f]+ in Main \\(\\) at main\\.v02:" + scaled + "\n");
  ExpectOutput(out, commands, 5, "Value returned is \\$1 = 24\n");
  ExpectOutput(out, commands, 6, "^" + report + "\t  Report\\(total, 'k'\\)\n");
  ExpectOutput(out, commands, 7, "^Report \\(value=36, mark=107 'k'\\) at main\\.v02:" + text + "\n");
  ExpectOutput(out, commands, 9, "^" + write + "\t  Write\\(text\\)\n");
  ExpectOutput(out, commands, 10, "^\\$2 = (\\(str\\) )?0x[0-9a-f]+ \"value\"\n");
  ExpectOutput(out, commands, 11, "^\\$3 = 107 'k'\n");
  ExpectOutput(out, commands, 12, "^\\$4 = 36\n");
  ExpectOutput(out, commands, 13, "^\\$5 = 107 'k'\n");
  ExpectOutput(out, commands, 14, "text = 0x[0-9a-f]+ \"value\"\n");
  ExpectOutput(out, commands, 14, "copy = 107 'k'\n");
  ExpectOutput(out, commands, 15, "#0  Report \\(value=36, mark=107 'k'\\) at main\\.v02:" + write + "\n");
  ExpectOutput(out, commands, 15, "#1  0x[0-9a-f]+ in Main \\(\\) at main\\.v02:" + report + "\n");
}

TEST_P(Debugger, RunTimeErrorNamesTheSourceLine) {
  TShellRun run = Shell(Q(Program.string()), Program.parent_path());
  EXPECT_EQ(run.ExitCode, 200);
  std::string line = LineOf(kMain, "WriteLn(100 /");
  EXPECT_TRUE(std::regex_match(run.ErrorOutput, std::regex("Runtime error 200: division by zero at 0x[0-9a-f]{8} "
                                                           "in Main \\(main\\.v02:" + line + "\\)\n")))
      << run.ErrorOutput;
  EXPECT_EQ(run.Output, "value36\n");
}

INSTANTIATE_TEST_SUITE_P(BuildModes, Debugger, ::testing::ValuesIn(kModes));

// Without -g the same program has no debug sections and its error line no source position.
TEST(DebuggerOff, NoDebugInformationWithoutTheSwitch) {
  fs::path program = BuildProgram("without", "");
  TShellRun run = Shell(Q(program.string()), program.parent_path());
  EXPECT_EQ(run.ExitCode, 200);
  EXPECT_TRUE(std::regex_match(run.ErrorOutput,
                               std::regex("Runtime error 200: division by zero at 0x[0-9a-f]{8} in Main\n")))
      << run.ErrorOutput;
  std::string image = ReadFile(program);
  EXPECT_EQ(image.find(".debug_info"), std::string::npos);
  // The section's name, not the run-time's weak symbols of its bounds.
  EXPECT_EQ(image.find(std::string("\0v02_lines\0", 11)), std::string::npos);
  std::string module = ReadFile(WorkDirectory("without") / ".v02build" / "main.asm");
  EXPECT_EQ(module.find(";@"), std::string::npos);
}

}  // namespace
