// A run's outputs are whole or absent: the assembly and unit files appear only when both are
// complete, a failed or interrupted run leaves no temporary file and earlier outputs as they
// were, a console that cannot be written does not change the outputs or the exit code, two
// runs into one directory each leave one run's files, and a source that is not a regular
// file is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

using std::chrono::milliseconds;

// A unit of `count` small procedures: about 440 bytes of assembly each and 130 of unit file.
std::string Procedures(int count, const std::string& prefix = "p") {
  std::string source;
  for (int i = 0; i < count; ++i) {
    source += "proc " + prefix + std::to_string(i) + "(int a) ret int = ret a * 2 + 1\n";
  }
  return source;
}

struct TStart {
  // RLIMIT_FSIZE in bytes; 0 leaves it.
  rlim_t FileSizeLimit = 0;
  // Standard output; -1 gives /dev/null.
  int Output = -1;
};

// Starts v02c in `directory` of the sandbox with standard input closed and standard error
// on /dev/null.
pid_t Start(const TSandbox& box, const std::vector<std::string>& arguments, const TStart& how = {},
            const std::string& directory = ".") {
  std::string workingDirectory = box.Path(directory).string();
  std::string program = TranslatorProgram();
  std::vector<std::string> words = arguments;
  std::vector<char*> argv{program.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(how.Output >= 0 ? how.Output : null, 1);
    dup2(null, 2);
    close(0);
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    if (how.FileSizeLimit != 0) {
      rlimit limit{how.FileSizeLimit, how.FileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// The wait status of the child, or -1 when it has not ended within the time (it is then
// killed): a run must never block.
int Finish(pid_t child, milliseconds limit = milliseconds(20000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return status;
}

int ExitCode(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Names in the directory that are not one of the run's final outputs.
std::vector<std::string> Temporaries(const TSandbox& box, const std::string& directory = ".") {
  std::vector<std::string> left;
  for (const std::string& name : box.List(directory)) {
    if (name.find(".part") != std::string::npos) left.push_back(name);
  }
  return left;
}

bool AppearsWithin(const TSandbox& box, milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Temporaries(box).empty()) return true;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

const std::vector<std::string> Plain = {"-q", "-y", "-x", "prog.v02"};

// Earlier outputs that a failed run must leave as they are.
void WriteOldOutputs(const TSandbox& box, const std::string& directory = ".") {
  box.Write(directory + "/prog.asm", "old assembly\n");
  box.Write(directory + "/prog.vsm", "old unit file\n");
}

void ExpectOldOutputs(const TSandbox& box, bool present, const std::string& directory = ".") {
  if (!present) {
    EXPECT_FALSE(box.Exists(directory + "/prog.asm"));
    EXPECT_FALSE(box.Exists(directory + "/prog.vsm"));
    return;
  }
  EXPECT_EQ(box.Read(directory + "/prog.asm"), "old assembly\n");
  EXPECT_EQ(box.Read(directory + "/prog.vsm"), "old unit file\n");
}

// A file-size limit stands for a full disk: the write that passes it fails. Below the unit
// file's size the unit file fails; above it the assembly file does, after the unit file was
// complete.
TEST(WholeOutputs, AFullDiskLeavesEarlierOutputsAsTheyWere) {
  struct TCase {
    rlim_t Limit;
    int Message;
  };
  const TCase cases[] = {{4096, 64}, {4 << 20, 70}};
  for (const TCase& c : cases) {
    for (bool old : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Limit) + (old ? " with old outputs" : ""));
      TSandbox box;
      box.Write("prog.v02", Procedures(20000));
      if (old) WriteOldOutputs(box);
      TStart how;
      how.FileSizeLimit = c.Limit;
      EXPECT_EQ(ExitCode(Finish(Start(box, Plain, how))), FatalExit(c.Message));
      EXPECT_TRUE(Temporaries(box).empty());
      ExpectOldOutputs(box, old);
    }
  }
}

// A real full disk where the test may mount a small file system; skipped elsewhere. The
// streamed assembly fills it before the unit file is written; with the unit file elsewhere
// the assembly file fails at its end.
TEST(WholeOutputs, AFullFileSystemLeavesEarlierOutputsAsTheyWere) {
  TSandbox box;
  fs::create_directories(box.Path("small"));
  if (mount("tmpfs", box.Path("small").c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  box.Write("prog.v02", Procedures(20000));
  fs::create_directories(box.Path("units"));
  struct TCase {
    std::vector<std::string> Arguments;
    const char* UnitDirectory;
    int Message;
  };
  const TCase cases[] = {
      {{"-q", "-y", "-x", "-i", "small", "-n", "small", "prog.v02"}, "small", 64},
      {{"-q", "-y", "-x", "-i", "units", "-n", "small", "prog.v02"}, "units", 70},
  };
  for (const TCase& c : cases) {
    for (bool old : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Message) + (old ? " with old outputs" : ""));
      if (old) {
        box.Write("small/prog.asm", "old assembly\n");
        box.Write(std::string(c.UnitDirectory) + "/prog.vsm", "old unit file\n");
      }
      EXPECT_EQ(ExitCode(Finish(Start(box, c.Arguments))), FatalExit(c.Message));
      EXPECT_TRUE(Temporaries(box, "small").empty());
      EXPECT_TRUE(Temporaries(box, "units").empty());
      EXPECT_EQ(box.Exists("small/prog.asm") ? box.Read("small/prog.asm") : "", old ? "old assembly\n" : "");
      std::string unitFile = std::string(c.UnitDirectory) + "/prog.vsm";
      EXPECT_EQ(box.Exists(unitFile) ? box.Read(unitFile) : "", old ? "old unit file\n" : "");
      box.Remove("small/prog.asm");
      box.Remove(unitFile);
    }
  }
  umount(box.Path("small").c_str());
}

// The signal comes while the temporary assembly file is being written; the run ends as the
// signal ends a process, without any of its files.
TEST(WholeOutputs, ASignalRemovesTheTemporaryFiles) {
  TSandbox box;
  box.Write("prog.v02", Procedures(300000));
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    WriteOldOutputs(box);
    pid_t child = Start(box, Plain);
    ASSERT_TRUE(AppearsWithin(box, milliseconds(10000)));
    kill(child, signal);
    int status = Finish(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(Temporaries(box).empty());
    ExpectOldOutputs(box, true);
  }
}

// The source is read through a mapping of the file; cut short by another process while it
// is read, it ends the run with a diagnostic line instead of SIGBUS, and no output is left.
TEST(WholeOutputs, ASourceCutShortWhileReadIsReported) {
  TSandbox box;
  box.Write("prog.v02", Procedures(300000));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  TStart how;
  how.Output = ends[1];
  pid_t child = Start(box, Plain, how);
  close(ends[1]);
  ASSERT_TRUE(AppearsWithin(box, milliseconds(10000)));
  ASSERT_EQ(truncate(box.Path("prog.v02").c_str(), 100), 0);
  int status = Finish(child);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  if (ExitCode(status) == 0) GTEST_SKIP() << "the run ended before the file was cut";
  EXPECT_EQ(ExitCode(status), FatalExit(74));
  EXPECT_EQ(output, "prog.v02: Fatal: source file changed while read\r\n");
  EXPECT_EQ(box.List(), (std::vector<std::string>{"prog.v02"}));
}

// What a normal run writes, for comparison.
struct TOutputs {
  std::string Assembly;
  std::string UnitFile;
  bool operator==(const TOutputs&) const = default;
};

TOutputs ReadOutputs(const TSandbox& box, const std::string& directory = ".") {
  return {box.Read(directory + "/prog.asm"), box.Read(directory + "/prog.vsm")};
}

TOutputs ReferenceOutputs(const std::string& source) {
  TSandbox box;
  box.Write("prog.v02", source);
  EXPECT_EQ(ExitCode(Finish(Start(box, Plain))), 0);
  return ReadOutputs(box);
}

// A listing into a pipe nobody reads, or onto a full device, is lost; the translation goes on
// as if it had been read.
TEST(WholeOutputs, AConsoleThatCannotBeWrittenChangesNothing) {
  std::string source = Procedures(2000);
  TOutputs expected = ReferenceOutputs(source);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  int full = open("/dev/full", O_WRONLY);
  for (int output : {ends[1], full}) {
    if (output < 0) continue;
    TSandbox box;
    box.Write("prog.v02", source);
    TStart how;
    how.Output = output;
    EXPECT_EQ(ExitCode(Finish(Start(box, {"-d", "-y", "-x", "prog.v02"}, how))), 0);
    EXPECT_TRUE(expected == ReadOutputs(box));
    EXPECT_TRUE(Temporaries(box).empty());
  }
  close(ends[1]);
  if (full >= 0) close(full);
}

// Two runs of one unit into one directory, with the same source and with two sources of the
// same unit name: both succeed, and the two files left come from one run.
TEST(WholeOutputs, TwoRunsIntoOneDirectoryEachLeaveWholeOutputs) {
  const std::string first = Procedures(20000, "a");
  const std::string second = Procedures(20000, "b");
  const TOutputs firstOutputs = ReferenceOutputs(first);
  const TOutputs secondOutputs = ReferenceOutputs(second);
  const std::vector<std::string> intoOut = {"-q", "-y", "-x", "-i", "../out", "-n", "../out", "prog.v02"};
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "same source" : "different sources");
    TSandbox box;
    box.Write("a/prog.v02", first);
    box.Write("b/prog.v02", same ? first : second);
    fs::create_directories(box.Path("out"));
    for (int pair = 0; pair < 10; ++pair) {
      pid_t one = Start(box, intoOut, {}, "a");
      pid_t two = Start(box, intoOut, {}, "b");
      EXPECT_EQ(ExitCode(Finish(one)), 0);
      EXPECT_EQ(ExitCode(Finish(two)), 0);
      TOutputs left = ReadOutputs(box, "out");
      EXPECT_TRUE(left == firstOutputs || (!same && left == secondOutputs)) << pair;
      EXPECT_TRUE(Temporaries(box, "out").empty());
    }
  }
}

// A FIFO would block the open until a writer came; a device or a directory is no source.
TEST(WholeOutputs, ASourceThatIsNoRegularFileIsNotFound) {
  TSandbox box;
  ASSERT_EQ(mkfifo(box.Path("fifo.v02").c_str(), 0600), 0);
  fs::create_directories(box.Path("folder.v02"));
  fs::create_symlink("/dev/null", box.Path("device.v02"));
  const std::vector<std::string> sources = {"fifo.v02", "folder.v02", "device.v02"};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    TStart how;
    how.Output = ends[1];
    pid_t child = Start(box, {"-q", "-y", "-x", source}, how);
    close(ends[1]);
    int status = Finish(child, milliseconds(5000));
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    EXPECT_EQ(ExitCode(status), FatalExit(3));
    EXPECT_EQ(output, source + ": Fatal: file not found\r\n");
  }
  EXPECT_EQ(box.List(), (std::vector<std::string>{"device.v02", "fifo.v02", "folder.v02"}));
}

}  // namespace
}  // namespace acceptance
