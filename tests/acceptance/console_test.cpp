// A normal run of the v02c executable: what it prints and in which order (banner, the two
// progress lines, the statistics line and the empty line after it), where it puts the
// assembly and unit files, and what a failed run leaves behind: no assembly file after a
// fatal error, and one "can't write assembly file" line when the output cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

const std::string BannerStart =
    "Vorlan, generation 02 by Tesk [06-04-02]\r\n"
    "Version 0.02 beta, build 150 (2003/07/06 21:42:48)\r\n";

// Takes the four banner lines off the front of the output (the third, the rights notice,
// has a wording of its own); fails the test when they are not there.
std::string AfterBanner(const std::string& output) {
  EXPECT_EQ(output.compare(0, BannerStart.size(), BannerStart), 0) << output;
  std::size_t notice = output.find("\r\n", BannerStart.size());
  if (notice == std::string::npos || notice == BannerStart.size()) {
    ADD_FAILURE() << "no rights notice line: " << output;
    return "";
  }
  std::string rest = output.substr(notice + 2);
  if (rest.compare(0, 2, "\r\n") != 0) {
    ADD_FAILURE() << "no empty fourth banner line: " << output;
    return "";
  }
  return rest.substr(2);
}

// "N lines, T milliseconds, R lines per second" and an empty line; checks R = N * 1000 / T.
void ExpectStatistics(const std::string& text, long long lines) {
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, std::regex("(\\d+) lines, (\\d+) milliseconds, (\\d+) lines per second\r\n\r\n")))
      << text;
  EXPECT_EQ(std::stoll(m[1]), lines);
  long long milliseconds = std::stoll(m[2]);
  EXPECT_GE(milliseconds, 1);
  EXPECT_EQ(std::stoll(m[3]), std::stoll(m[1]) * 1000 / milliseconds);
}

const char* Source = "const a = 1\nproc Twice(int n) ret int = ret n * 2\nclass C = ( int x )\n";

TEST(NormalRun, PrintsBannerProgressLinesAndStatisticsInOrder) {
  TSandbox box;
  box.Write("prog.v02", Source);
  TRun run = box.Run({"-y", "-x", "prog"});
  EXPECT_EQ(run.ExitCode, 0);
  std::string rest = AfterBanner(run.Output);
  const std::string progress = "Compiling file: prog.v02\r\nWriting file: prog.asm\r\n";
  ASSERT_EQ(rest.compare(0, progress.size(), progress), 0) << rest;
  ExpectStatistics(rest.substr(progress.size()), 3);
  EXPECT_EQ(run.ErrorOutput, "");
  EXPECT_TRUE(box.Exists("prog.asm"));
  EXPECT_TRUE(box.Exists("prog.vsm"));
  // The assembly file is text with CR LF line ends.
  std::string assembly = box.Read("prog.asm");
  ASSERT_FALSE(assembly.empty());
  EXPECT_EQ(assembly.substr(assembly.size() - 2), "\r\n");
  EXPECT_EQ(assembly.find("\n"), assembly.find("\r\n") + 1);
}

TEST(NormalRun, OutputDirectoryTakesBothFiles) {
  TSandbox box;
  box.Write("src/prog.v02", Source);
  fs::create_directories(box.Path("out"));
  TRun run = box.Run({"-y", "-x", "src/prog.v02", "-n", "out"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::string rest = AfterBanner(run.Output);
  const std::string progress = "Compiling file: src/prog.v02\r\nWriting file: out/prog.asm\r\n";
  ASSERT_EQ(rest.compare(0, progress.size(), progress), 0) << rest;
  ExpectStatistics(rest.substr(progress.size()), 3);
  EXPECT_EQ(box.List("out"), (std::vector<std::string>{"prog.asm", "prog.vsm"}));
  EXPECT_EQ(box.List("src"), (std::vector<std::string>{"prog.v02"}));
  // The same unit translated in place gives the same assembly text.
  TRun inPlace = box.Run({"-q", "-y", "-x", "src/prog.v02"});
  EXPECT_EQ(inPlace.ExitCode, 0);
  EXPECT_EQ(box.Read("src/prog.asm"), box.Read("out/prog.asm"));
}

// From 2,147,484 lines on, lines times 1000 no longer fits 32 bits: the rate must still be
// the true quotient.
TEST(NormalRun, StatisticsOfAUnitOfMoreThanTwoMillionLines) {
  TSandbox box;
  box.Write("big.v02", "const a = 1\n" + std::string(2200000, '\n') + "const b = 2\n");
  TRun run = box.Run({"-y", "-x", "big.v02"});
  EXPECT_EQ(run.ExitCode, 0);
  std::string rest = AfterBanner(run.Output);
  const std::string progress = "Compiling file: big.v02\r\nWriting file: big.asm\r\n";
  ASSERT_EQ(rest.compare(0, progress.size(), progress), 0) << rest;
  ExpectStatistics(rest.substr(progress.size()), 2200002);
}

TEST(NormalRun, ListingComesBetweenTheProgressLines) {
  TSandbox box;
  box.Write("prog.v02", Source);
  TRun run = box.Run({"-y", "-x", "-d", "prog"});
  EXPECT_EQ(run.ExitCode, 0);
  std::string rest = AfterBanner(run.Output);
  const std::string compiling = "Compiling file: prog.v02\r\n// Constants ==========================\r\n";
  EXPECT_EQ(rest.compare(0, compiling.size(), compiling), 0) << rest.substr(0, 200);
  std::size_t writing = rest.find("Writing file: prog.asm\r\n");
  ASSERT_NE(writing, std::string::npos);
  EXPECT_LT(rest.find("// Classes ============================\r\n"), writing);
  ExpectStatistics(rest.substr(writing + std::string("Writing file: prog.asm\r\n").size()), 3);
}

TEST(FailedRun, MissingSourceFile) {
  TSandbox box;
  TRun run = box.Run({"-q", "nothere"});
  EXPECT_EQ(run.Output, "nothere.v02: Fatal: file not found\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(3));
  EXPECT_TRUE(box.List().empty());
}

TEST(FailedRun, AFatalErrorLeavesNoAssemblyFile) {
  struct TCase {
    const char* Source;
    const char* Line;
    // The code generator's errors come after the unit file and the "Writing file: " line.
    bool InGenerator;
  };
  const TCase cases[] = {
      {"const a = b\n", "prog.v02(1,11): Fatal: unknown identifier\r\n", false},
      {"proc f = last\n", "prog.v02(1,10): Fatal: \"last\" statement outside the loop\r\n", true},
  };
  for (const TCase& c : cases) {
    TSandbox box;
    box.Write("prog.v02", c.Source);
    TRun run = box.Run({"-y", "-x", "prog.v02"});
    EXPECT_EQ(run.ExitCode, FatalExit(c.InGenerator ? 56 : 32));
    std::string expected = std::string("Compiling file: prog.v02\r\n") +
                           (c.InGenerator ? "Writing file: prog.asm\r\n" : "") + c.Line;
    EXPECT_EQ(AfterBanner(run.Output), expected);
    EXPECT_EQ(box.List(), (std::vector<std::string>{"prog.v02"}));
  }
}

// Positions and sizes of a source are 32-bit: a source of 2 GB or more is refused at once,
// by name, before any of it is read (the file here is sparse and costs no disk).
TEST(FailedRun, ASourceOfTwoGigabytesIsRefused) {
  for (std::uintmax_t size : {std::uintmax_t{INT32_MAX}, std::uintmax_t{3} << 30}) {
    SCOPED_TRACE(size);
    TSandbox box;
    box.Write("huge.v02", "proc Main = null\n");
    fs::resize_file(box.Path("huge.v02"), size);
    TRun run = box.Run({"-y", "-x", "huge"});
    EXPECT_EQ(AfterBanner(run.Output), "Compiling file: huge.v02\r\nhuge.v02: Fatal: source file too large\r\n");
    EXPECT_EQ(run.ExitCode, FatalExit(72));
    EXPECT_EQ(box.List(), (std::vector<std::string>{"huge.v02"}));
  }
}

// The module is written while it is generated; an error far into a large unit, after
// megabytes of it have reached the disk, still leaves no file of any name, and the unit
// file written before it is removed too.
TEST(FailedRun, AnErrorLateInALargeModuleLeavesNoFile) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "proc p" + std::to_string(i) + "(int a) ret int = ret a * 2 + 1\n";
  source += "proc f = last\n";
  TSandbox box;
  box.Write("prog.v02", source);
  TRun run = box.Run({"-q", "-y", "-x", "prog.v02"});
  EXPECT_EQ(run.Output, "prog.v02(20001,10): Fatal: \"last\" statement outside the loop\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(56));
  EXPECT_EQ(box.List(), (std::vector<std::string>{"prog.v02"}));
}

// Memory the system refuses ends the run as a fatal error does: one line naming the source,
// the exit code minus 73, and no output file. The unit needs far more memory than the
// process may take; the limits reach from failing in the first declarations to failing
// late in the module.
TEST(FailedRun, RunningOutOfMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  std::string source;
  for (int i = 0; i < 300000; ++i) {
    source += "proc p" + std::to_string(i) + "(int a) ret int = (\n  int s = a * 2\n  ret s + 1\n)\n";
  }
  TSandbox box;
  box.Write("prog.v02", source);
  for (std::uint64_t megabytes : {48, 64, 96}) {
    SCOPED_TRACE(megabytes);
    TRun run = box.Run({"-q", "-y", "-x", "prog.v02"}, ".", megabytes << 20);
    EXPECT_EQ(run.Output, "prog.v02: Fatal: out of memory\r\n");
    EXPECT_EQ(run.ExitCode, FatalExit(73));
    EXPECT_EQ(box.List(), (std::vector<std::string>{"prog.v02"}));
  }
}

TEST(FailedRun, UnwritableAssemblyFileIsReported) {
  const std::string line = "missing/prog.asm: Fatal: can't write assembly file\r\n";
  {
    // The output directory does not exist; the unit file for tmp/ is not left there either.
    TSandbox box;
    box.Write("prog.v02", Source);
    fs::create_directories(box.Path("tmp"));
    TRun run = box.Run({"-q", "-y", "-x", "-i", "tmp", "-n", "missing", "prog.v02"});
    EXPECT_EQ(run.Output, line);
    EXPECT_EQ(run.ExitCode, FatalExit(70));
    EXPECT_FALSE(box.Exists("missing"));
    EXPECT_TRUE(box.List("tmp").empty());
    EXPECT_EQ(box.List(), (std::vector<std::string>{"prog.v02", "tmp"}));
    // Not quiet: the progress lines come first and no statistics follow.
    run = box.Run({"-y", "-x", "-i", "tmp", "-n", "missing", "prog.v02"});
    EXPECT_EQ(AfterBanner(run.Output), "Compiling file: prog.v02\r\nWriting file: missing/prog.asm\r\n" + line);
    EXPECT_EQ(run.ExitCode, FatalExit(70));
  }
  {
    // The assembly file's name is taken by a directory: nothing half-written is left.
    TSandbox box;
    box.Write("prog.v02", Source);
    fs::create_directories(box.Path("out/prog.asm"));
    TRun run = box.Run({"-q", "-y", "-x", "-n", "out", "prog.v02"});
    EXPECT_EQ(run.Output, "out/prog.asm: Fatal: can't write assembly file\r\n");
    EXPECT_EQ(run.ExitCode, FatalExit(70));
    EXPECT_EQ(box.List("out"), (std::vector<std::string>{"prog.asm"}));
    EXPECT_TRUE(fs::is_directory(box.Path("out/prog.asm")));
    EXPECT_TRUE(fs::is_empty(box.Path("out/prog.asm")));
  }
  if (geteuid() != 0) {
    // A directory without write permission for the assembly file (the unit file elsewhere).
    TSandbox box;
    box.Write("prog.v02", Source);
    fs::create_directories(box.Path("locked"));
    fs::create_directories(box.Path("tmp"));
    fs::permissions(box.Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    TRun run = box.Run({"-q", "-y", "-x", "-i", "tmp", "-n", "locked", "prog.v02"});
    EXPECT_EQ(run.Output, "locked/prog.asm: Fatal: can't write assembly file\r\n");
    EXPECT_EQ(run.ExitCode, FatalExit(70));
    fs::permissions(box.Path("locked"), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(box.Path("locked")));
  }
}

}  // namespace
}  // namespace acceptance
