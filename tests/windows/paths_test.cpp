// v02c.exe under wine with what only Windows gives it: the command line as one text split by
// the translator's own quoting rules, switches with a slash whatever their length, and file
// names with backslashes and drive letters (wine's Z: is the Linux root). Each row runs in a
// folder of its own holding prog.v02, src/prog.v02, "my prog.v02" and the empty folders out
// and tmp; what it prints, its
// exit status and the files it leaves are checked, and the assembly and unit files must
// equal those of v02c on Linux for the same source.
#include <gtest/gtest.h>

#include <set>

#include "tests/windows/runs.h"

namespace windows_tests {
namespace {

const std::string Source = "const answer = 42\nproc Twice(int a) ret int = ret a * 2\n";

fs::path Scratch() { return fs::path(V02C_BUILD_DIR) / "windows-paths"; }

// The Windows name of a Linux path under wine: Z: and backslashes.
std::string WindowsName(const fs::path& path) {
  std::string name = "Z:" + path.generic_string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// "{dir}" in a text stands for the Windows name of the row's folder.
std::string Expand(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, folder);
  return text;
}

struct TPathRow {
  std::string Name;
  std::vector<std::string> Arguments;
  std::string Console;
  int Status;
  // Files the run must leave beside the three sources.
  std::vector<std::string> Outputs;
};

const std::string Banner =
    "Vorlan, generation 02 by Tesk [06-04-02]\r\n"
    "Version 0.02 beta, build 150 (2003/07/06 21:42:48)\r\n"
    "Copyright (c) 2026 the v02c developers\r\n\r\n";
const std::string Statistics = "2 lines, # milliseconds, # lines per second\r\n\r\n";

const std::vector<TPathRow> PathRows = {
    {"absolute_backslash_names_and_slash_switches",
     {"/Q", "/Y", "/X", "/N", "{dir}\\out\\", "{dir}\\src\\prog.v02"}, "", 0,
     {"out/prog.asm", "out/prog.vsm"}},
    {"progress_lines_name_the_files_as_given",
     {"/y", "/x", "{dir}\\src\\prog", "/n", "{dir}\\out\\\\"},
     Banner + "Compiling file: {dir}\\src\\prog.v02\r\nWriting file: {dir}\\out/prog.asm\r\n" +
         Statistics,
     0, {"out/prog.asm", "out/prog.vsm"}},
    {"relative_backslash_name_writes_beside_the_source",
     {"/q", "/y", "/x", "src\\prog"}, "", 0, {"src/prog.asm", "src/prog.vsm"}},
    {"intermediate_path_with_backslashes", {"/q", "/y", "/x", "/i", "tmp\\\\", "prog"}, "", 0,
     {"prog.asm", "tmp/prog.vsm"}},
    {"a_long_slash_word_is_a_switch_by_its_first_letter", {"/quiet", "/y", "/x", "prog"}, "", 0,
     {"prog.asm", "prog.vsm"}},
    {"an_unknown_slash_switch_is_ignored_with_a_warning", {"/q", "/Zap", "/y", "/x", "prog"},
     "Warning: unknown switch 'zap' is ignored\r\n", 0, {"prog.asm", "prog.vsm"}},
    {"a_quoted_word_keeps_its_blank", {"/q", "/y", "/x", "my prog"}, "", 0,
     {"my prog.asm", "my prog.vsm"}},
    {"single_quotes_join_two_words", {"/q", "/y", "/x", "'my", "prog'"}, "", 0,
     {"my prog.asm", "my prog.vsm"}},
    {"a_missing_source_named_with_its_drive", {"/q", "{dir}\\nothere"},
     "{dir}\\nothere.v02: Fatal: file not found\r\n", 256 - 3, {}},
    {"help_for_a_slash_question_mark", {"/?"},
     Banner + "Syntax: v02c [switches] file [switches]\r\n\r\n"
              "-d      display symbol tables and syntax trees\r\n"
              "-i xxx  intermediate path, i.e. -i temp\r\n"
              "-n xxx  output file directory, i.e. -n temp\r\n"
              "-q      operate quietly\r\n"
              "-s      enable smart linking technology support\r\n"
              "-x      disable automatic startup code generation\r\n"
              "-y      don't import System unit\r\n"
              "-?      show this help screen\r\n\r\n",
     0, {}},
};

TEST(WindowsCommandLine, NamesQuotingAndSlashSwitches) {
  if (!fs::exists(V02C_WINE_RUN)) GTEST_SKIP() << "v02c.exe under wine is not available";
  std::vector<TJob> jobs(PathRows.size());
  std::vector<TJob*> queue;
  for (std::size_t i = 0; i < PathRows.size(); ++i) {
    fs::path root = Scratch() / PathRows[i].Name;
    fs::remove_all(root);
    for (const char* name : {"prog.v02", "src/prog.v02", "my prog.v02"}) WriteFile(root / "work" / name, Source);
    fs::create_directories(root / "work" / "out");
    fs::create_directories(root / "work" / "tmp");
    std::string folder = WindowsName(root / "work");
    jobs[i].Program = V02C_WINE_RUN;
    for (const std::string& word : PathRows[i].Arguments) jobs[i].Arguments.push_back(Expand(word, folder));
    jobs[i].Directory = root / "work";
    jobs[i].Console = root / "console.out";
    jobs[i].Errors = root / "console.err";
    queue.push_back(&jobs[i]);
  }
  // The same source translated on Linux, for the bytes of the outputs.
  fs::path reference = Scratch() / "native";
  fs::remove_all(reference);
  WriteFile(reference / "prog.v02", Source);
  TJob native{V02C_EXE, {"-q", "-y", "-x", "prog.v02"}, reference, Scratch() / "native.out",
              Scratch() / "native.err"};
  queue.push_back(&native);
  RunJobs(queue);
  ASSERT_EQ(native.Status, 0);
  const std::string assembly = ReadFile(reference / "prog.asm");
  const std::string unit = ReadFile(reference / "prog.vsm");

  for (std::size_t i = 0; i < PathRows.size(); ++i) {
    const TPathRow& row = PathRows[i];
    fs::path work = jobs[i].Directory;
    std::string folder = WindowsName(work);
    EXPECT_EQ(jobs[i].Status, row.Status) << row.Name;
    EXPECT_EQ(Masked(ReadFile(jobs[i].Console)), Expand(row.Console, folder)) << row.Name;
    EXPECT_EQ(ReadFile(jobs[i].Errors), "") << row.Name;
    std::map<std::string, std::string> files = FilesOf(work);
    for (const char* name : {"prog.v02", "src/prog.v02", "my prog.v02"}) files.erase(name);
    std::set<std::string> left;
    for (const auto& [name, bytes] : files) left.insert(name);
    EXPECT_EQ(left, std::set<std::string>(row.Outputs.begin(), row.Outputs.end())) << row.Name;
    for (const std::string& name : row.Outputs) {
      const std::string& expected = name.ends_with(".asm") ? assembly : unit;
      EXPECT_TRUE(files[name] == expected) << row.Name << ": " << name << " differs from Linux's";
    }
  }
}

}  // namespace
}  // namespace windows_tests
