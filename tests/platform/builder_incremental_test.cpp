// Tests of v02build's parallel and incremental builds: the result does not depend on -j, the
// first failure stops the build with its message shown once, a step runs again only when
// something it reads changed (by content: an interface change reaches the importers, a body
// change does not, a changed translator retranslates every unit), the build directory and
// its state file may be deleted or damaged at any time, and the progress line shows on a
// terminal only. Commands are counted from the -v output, one line per command.
#include <gtest/gtest.h>
// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace platform_test;

const fs::path kTools = V02C_BUILD_DIR;

struct TRun {
  int Code = -1;
  std::string Output;  // standard output and error together
};

// Runs words with standard output and error into one file, no shell in between.
TRun RunTool(const std::vector<std::string>& words, const fs::path& log) {
  TRun run;
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Output = ReadFile(log);
  return run;
}

// The commands of a -v output by kind: "translate", "bridge", "assemble", "archive", "link",
// each with the names of the files it works on.
struct TCommands {
  std::map<std::string, int> Count;
  std::vector<std::string> Translated;  // source file names, in the order shown
};

TCommands ReadCommands(const std::string& output, const fs::path& tools) {
  TCommands commands;
  std::istringstream lines(output);
  std::string line;
  const std::string translator = (tools / "v02c").string() + " ", bridge = (tools / "v02as").string() + " ";
  while (std::getline(lines, line)) {
    if (line.rfind(translator, 0) == 0) {
      ++commands.Count["translate"];
      commands.Translated.push_back(fs::path(line.substr(line.rfind(' ') + 1)).filename().string());
    } else if (line.rfind(bridge, 0) == 0) {
      ++commands.Count["bridge"];
    } else if (line.rfind("as ", 0) == 0) {
      ++commands.Count["assemble"];
    } else if (line.rfind("ar ", 0) == 0) {
      ++commands.Count["archive"];
    } else if (line.rfind("ld ", 0) == 0) {
      ++commands.Count["link"];
    }
  }
  return commands;
}

int Total(const TCommands& commands) {
  int total = 0;
  for (const auto& [kind, count] : commands.Count) total += count;
  return total;
}

// A program in a directory of its own: main imports W1 to Wn, each of which imports Base;
// W1 also imports W2 and W3, so that some translations wait for others.
class TProgram {
 public:
  TProgram(const std::string& name, int units) : Units(units) {
    Dir = fs::temp_directory_path() / ("v02_incremental_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    WriteFile(Dir / "Base.v02", BaseText(""));
    for (int k = 1; k <= units; ++k) WriteFile(Dir / Unit(k), UnitText(k, "r * " + std::to_string(k)));
    std::string main = "import ";
    for (int k = 1; k <= units; ++k) main += (k > 1 ? ", W" : "W") + std::to_string(k);
    main += "\nproc Main = (\n  int total = 0\n";
    for (int k = 1; k <= units; ++k) main += "  total += W" + std::to_string(k) + "Value(" + std::to_string(k) + ")\n";
    main += "  WriteLn(total)\n)\n";
    WriteFile(Dir / "main.v02", main);
  }
  ~TProgram() { fs::remove_all(Dir); }

  static std::string Unit(int k) { return "W" + std::to_string(k) + ".v02"; }
  static std::string BaseText(const std::string& more) {
    return "// Base\nproc BaseValue(int n) ret int = ret n + 1\n" + more;
  }
  static std::string UnitText(int k, const std::string& expression) {
    std::string imports = k == 1 ? "import Base, W2, W3\n" : "import Base\n";
    return imports + "proc W" + std::to_string(k) + "Value(int n) ret int = (\n  int r = BaseValue(n)\n  r = " +
           expression + "\n  ret r\n)\n";
  }
  // What the program writes: the sum of (k + 1) * k.
  std::string Expected() const {
    long total = 0;
    for (int k = 1; k <= Units; ++k) total += (k + 1L) * k;
    return std::to_string(total) + "\n";
  }

  TRun Build(std::vector<std::string> options, const fs::path& tools = kTools) const {
    std::vector<std::string> words = {(kTools / "v02build").string(), "--tools", tools.string(), "-b",
                                      (Dir / "b").string()};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back((Dir / "main.v02").string());
    return RunTool(words, Dir / "log.txt");
  }
  TRun RunProgram() const { return RunTool({(Dir / "b" / "main").string()}, Dir / "run.txt"); }

  fs::path Dir;
  int Units;
};

// The build's files that do not depend on how many commands ran at once.
std::map<std::string, std::string> Results(const fs::path& build) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(build)) {
    std::string extension = entry.path().extension().string();
    if (extension == ".vsm" || extension == ".asm" || extension == ".o" || extension == ".a" ||
        entry.path().filename() == "main") {
      files[entry.path().filename().string()] = ReadFile(entry.path());
    }
  }
  return files;
}

TEST(BuilderIncremental, SameResultWithOneOrEightCommandsAtOnce) {
  for (const std::vector<std::string>& switches : std::vector<std::vector<std::string>>{{}, {"-s"}}) {
    SCOPED_TRACE(switches.empty() ? "plain" : "smart linking");
    TProgram program(switches.empty() ? "same" : "same_smart", 24);
    std::vector<std::string> one = switches, eight = switches;
    one.insert(one.end(), {"-j", "1"});
    eight.push_back("-j8");
    TRun serial = program.Build(one);
    ASSERT_EQ(serial.Code, 0) << serial.Output;
    // Nothing is written on success when the output is not a terminal.
    EXPECT_EQ(serial.Output, "");
    std::map<std::string, std::string> first = Results(program.Dir / "b");
    EXPECT_EQ(program.RunProgram().Output, program.Expected());

    fs::remove_all(program.Dir / "b");
    TRun parallel = program.Build(eight);
    ASSERT_EQ(parallel.Code, 0) << parallel.Output;
    EXPECT_EQ(parallel.Output, "");
    std::map<std::string, std::string> second = Results(program.Dir / "b");
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "the files differ between -j 1 and -j 8";
    EXPECT_GT(first.count("main"), 0u);
    EXPECT_EQ(program.RunProgram().Output, program.Expected());

    // The -v output is the same whatever the number: every command, in the build's order.
    fs::remove_all(program.Dir / "b");
    one.push_back("-v");
    eight.push_back("-v");
    std::string serialLog = program.Build(one).Output;
    fs::remove_all(program.Dir / "b");
    std::string parallelLog = program.Build(eight).Output;
    EXPECT_EQ(serialLog, parallelLog);
    TCommands commands = ReadCommands(parallelLog, kTools);
    EXPECT_EQ(commands.Count["translate"], 26);
    EXPECT_EQ(commands.Count["link"], 1);
  }
}

TEST(BuilderIncremental, FirstFailureStopsTheBuildWithItsMessageOnce) {
  TProgram program("failure", 30);
  // Two broken units: the one first in the build order is reported, whatever -j is.
  WriteFile(program.Dir / TProgram::Unit(9), "import Base\nproc W9Value(int n) ret int = ret missing9\n");
  WriteFile(program.Dir / TProgram::Unit(20), "import Base\nproc W20Value(int n) ret int = ret missing20\n");
  std::string logs[3];
  int index = 0;
  for (const char* jobs : {"-j1", "-j8", "-j30"}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(program.Dir / "b");
    TRun run = program.Build({jobs});
    logs[index++] = run.Output;
    // The exit code is the translator's.
    EXPECT_NE(run.Code, 0);
    EXPECT_NE(run.Code, 1) << run.Output;
    std::string message = "W9.v02(2,";
    std::size_t at = run.Output.find(message);
    ASSERT_NE(at, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(message, at + 1), std::string::npos) << "shown twice:\n" << run.Output;
    EXPECT_EQ(run.Output.find("W20.v02("), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("v02build: translating W9.v02 failed"), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(program.Dir / "b" / "main")) << "linked after a failure";
    EXPECT_FALSE(fs::exists(program.Dir / "b" / "main.asm")) << "the main unit translated after a failure";
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0], logs[2]);

  // Mended, the program builds; what was translated before the failure is not translated again.
  WriteFile(program.Dir / TProgram::Unit(9), TProgram::UnitText(9, "r * 9"));
  WriteFile(program.Dir / TProgram::Unit(20), TProgram::UnitText(20, "r * 20"));
  TRun run = program.Build({"-j8", "-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_LT(ReadCommands(run.Output, kTools).Count["translate"], 32);
  EXPECT_EQ(program.RunProgram().Output, program.Expected());
}

TEST(BuilderIncremental, InterfaceChangeReachesImportersBodyChangeDoesNot) {
  TProgram program("interface", 6);
  ASSERT_EQ(program.Build({}).Code, 0);

  // Nothing changed: no command at all.
  TRun run = program.Build({"-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(run.Output, "");

  // A change inside a body of W4: its unit file comes out the same, so only W4 is translated,
  // bridged and assembled, and the program linked.
  WriteFile(program.Dir / TProgram::Unit(4), TProgram::UnitText(4, "r * 4 + 1000"));
  run = program.Build({"-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  TCommands commands = ReadCommands(run.Output, kTools);
  EXPECT_EQ(commands.Translated, std::vector<std::string>{"W4.v02"}) << run.Output;
  EXPECT_EQ(commands.Count["bridge"], 1);
  EXPECT_EQ(commands.Count["assemble"], 1);
  EXPECT_EQ(commands.Count["link"], 1);
  EXPECT_EQ(Total(commands), 4);
  long expected = std::stol(program.Expected()) + 1000;
  EXPECT_EQ(program.RunProgram().Output, std::to_string(expected) + "\n");

  // A body change in Base, imported by every unit: Base alone again.
  WriteFile(program.Dir / "Base.v02", "// Base\nproc BaseValue(int n) ret int = ret n + 2 - 1\n");
  commands = ReadCommands(program.Build({"-v"}).Output, kTools);
  EXPECT_EQ(commands.Translated, std::vector<std::string>{"Base.v02"});
  EXPECT_EQ(Total(commands), 4);

  // A new public procedure in Base changes its unit file: every unit that reads it is
  // translated again (W1 to W6 import it, main reads it through them), Base first.
  WriteFile(program.Dir / "Base.v02", TProgram::BaseText("proc Extra ret int = ret 7\n"));
  run = program.Build({"-v", "-j4"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  commands = ReadCommands(run.Output, kTools);
  ASSERT_EQ(commands.Translated.size(), 8u) << run.Output;
  EXPECT_EQ(commands.Translated.front(), "Base.v02");
  EXPECT_EQ(commands.Translated.back(), "main.v02");
  EXPECT_EQ(program.RunProgram().Output, std::to_string(expected) + "\n");

  // A new procedure in W5 only: W5 and main, which imports it; W1 to W4 and W6 stay.
  WriteFile(program.Dir / TProgram::Unit(5), TProgram::UnitText(5, "r * 5") + "proc W5More = null\n");
  commands = ReadCommands(program.Build({"-v"}).Output, kTools);
  EXPECT_EQ(commands.Translated, (std::vector<std::string>{"W5.v02", "main.v02"}));

  // Other switches are a change too.
  commands = ReadCommands(program.Build({"-v", "-s"}).Output, kTools);
  EXPECT_EQ(commands.Count["translate"], 8);
}

TEST(BuilderIncremental, DeletedBuildDirectoryOrDamagedStateRebuilds) {
  TProgram program("deleted", 5);
  TRun run = program.Build({"-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  TCommands full = ReadCommands(run.Output, kTools);
  EXPECT_EQ(full.Count["translate"], 7);
  EXPECT_EQ(full.Count["bridge"], 8);  // with the system unit

  fs::remove_all(program.Dir / "b");
  run = program.Build({"-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(ReadCommands(run.Output, kTools).Count, full.Count);
  EXPECT_EQ(program.RunProgram().Output, program.Expected());

  // A damaged state file (cut short, a flipped digit, rubbish, empty) means: build everything
  // again; a build never fails on it.
  fs::path state = program.Dir / "b" / "v02build.state";
  std::string good = ReadFile(state);
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == '1' ? '2' : '1';
  for (const std::string& bad : {good.substr(0, good.size() / 2), flipped, std::string("\x01\xff rubbish\n"),
                                 std::string()}) {
    WriteFile(state, bad);
    run = program.Build({"-v"});
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadCommands(run.Output, kTools).Count["translate"], 7);
    EXPECT_EQ(program.RunProgram().Output, program.Expected());
    EXPECT_EQ(ReadFile(state), good);
  }

  // A deleted output is made again, and only it.
  fs::remove(program.Dir / "b" / "W3.o");
  run = program.Build({"-v"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  TCommands commands = ReadCommands(run.Output, kTools);
  EXPECT_EQ(commands.Count["translate"], 0);
  EXPECT_EQ(commands.Count["assemble"], 1);
  EXPECT_EQ(Total(commands), 2);  // bridged and assembled; the object is the same, so no link
  fs::remove(program.Dir / "b" / "main");
  commands = ReadCommands(program.Build({"-v"}).Output, kTools);
  EXPECT_EQ(Total(commands), 1);
  EXPECT_EQ(commands.Count["link"], 1);
}

TEST(BuilderIncremental, ChangedTranslatorRetranslatesEveryUnit) {
  TProgram program("translator", 5);
  ASSERT_EQ(program.Build({}).Code, 0);
  // A copy of the tools with the same content elsewhere: nothing to do, change is judged by
  // content and not by names or times.
  fs::path tools = program.Dir / "tools";
  fs::create_directories(tools);
  for (const char* name : {"v02c", "v02as", "v02rtl.o", "V02RTL.INC", "system.vsm", "system.asm"}) {
    fs::copy_file(kTools / name, tools / name, fs::copy_options::overwrite_existing);
  }
  TRun run = program.Build({"-v"}, tools);
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(run.Output, "");

  // The translator with other content (bytes appended): every unit is translated again; their
  // outputs come out the same, so nothing else runs.
  std::ofstream(tools / "v02c", std::ios::binary | std::ios::app) << "another build";
  run = program.Build({"-v"}, tools);
  ASSERT_EQ(run.Code, 0) << run.Output;
  TCommands commands = ReadCommands(run.Output, tools);
  EXPECT_EQ(commands.Count["translate"], 7) << run.Output;
  EXPECT_EQ(Total(commands), 7) << run.Output;

  // Another bridge: every module is bridged again.
  std::ofstream(tools / "v02as", std::ios::binary | std::ios::app) << "another build";
  commands = ReadCommands(program.Build({"-v"}, tools).Output, tools);
  EXPECT_EQ(commands.Count["translate"], 0);
  EXPECT_EQ(commands.Count["bridge"], 8);
  EXPECT_EQ(program.RunProgram().Output, program.Expected());
}

// On a terminal the progress line rewrites itself and is gone at the end.
TEST(BuilderIncremental, ProgressLineOnATerminal) {
  TProgram program("progress", 4);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  std::vector<std::string> words = {(kTools / "v02build").string(), "-b", (program.Dir / "b").string(), "-j2",
                                    (program.Dir / "main.v02").string()};
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  std::string shown;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the builder has closed the terminal
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("\r[0/14] translating Base.v02"), std::string::npos) << shown;
  EXPECT_NE(shown.find("] linking main"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line only";
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K");
}

}  // namespace
