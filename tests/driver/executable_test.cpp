// The built v02c run as a process: its standard output, byte for byte, and its exit code for
// the command lines that show the banner, the help screen and the unknown-switch warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Starts the built v02c in a child process, collects through a pipe what it prints, and compares
// text and exit code with the expected ones. RunV02c reads the pipe to its end before it waits for
// the child, then hands both results back in a TRun. The exit code stays -1 when the pipe can't be
// made or the child doesn't end by a normal exit, so such a run can't pass for a successful one.
struct TRun {
  std::string Output;
  int ExitCode = -1;
};

// Runs V02C_EXE with the arguments, standard input closed, and collects standard output.
TRun RunV02c(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  TRun run;
  if (pipe(pipeEnds) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(0);
    std::vector<char*> argv;
    std::string program = V02C_EXE;
    argv.push_back(program.data());
    // execv wants writable character pointers, which the const arguments don't give. The copies
    // are complete before their addresses are taken and live until the call.
    std::vector<std::string> copies = arguments;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and buffered output that
    // the child inherited from the test process.
    _exit(127);
  }
  // While the parent keeps its own write end open, read would never report the end of the output.
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    run.Output.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  return run;
}

const std::string Banner =
    "Vorlan, generation 02 by Tesk [06-04-02]\r\n"
    "Version 0.02 beta, build 150 (2003/07/06 21:42:48)\r\n"
    "Copyright (c) 2026 the v02c developers\r\n"
    "\r\n";

const std::string Help =
    "Syntax: v02c [switches] file [switches]\r\n"
    "\r\n"
    "-d      display symbol tables and syntax trees\r\n"
    "-i xxx  intermediate path, i.e. -i temp\r\n"
    "-n xxx  output file directory, i.e. -n temp\r\n"
    "-q      operate quietly\r\n"
    "-s      enable smart linking technology support\r\n"
    "-x      disable automatic startup code generation\r\n"
    "-y      don't import System unit\r\n"
    "-?      show this help screen\r\n"
    "\r\n";

struct TRunCase {
  std::vector<std::string> Arguments;
  std::string Output;
};

class Executable : public testing::TestWithParam<TRunCase> {};

TEST_P(Executable, PrintsAndExitsZero) {
  const TRunCase& c = GetParam();
  TRun run = RunV02c(c.Arguments);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, c.Output);
}

// With no source file the banner and help appear even under -q, and the exit code is still 0.
// Warnings come before the banner, and the switch is named in lower case without its dash.
INSTANTIATE_TEST_SUITE_P(
    Driver, Executable,
    testing::Values(TRunCase{{}, Banner + Help}, TRunCase{{"-q"}, Banner + Help},
                    TRunCase{{"-q", "-?"}, Banner + Help}, TRunCase{{"-?", "-q"}, Banner + Help},
                    TRunCase{{"/d", "/q"}, Banner + Help}, TRunCase{{"-h", "prog"}, Banner + Help},
                    TRunCase{{"-zap"},
                             "Warning: unknown switch 'zap' is ignored\r\n" + Banner + Help},
                    TRunCase{{"-Zap", "-", "-?"},
                             "Warning: unknown switch 'zap' is ignored\r\n"
                             "Warning: unknown switch '' is ignored\r\n" +
                                 Banner + Help}));

}  // namespace
