// The scheduling of a build: a graph of jobs and a runner that starts their commands as
// child processes, several at once, as make -j does. The runner knows nothing of units or
// tools; the build's steps (program_builder.cpp) are jobs that say which commands to run.
//
// Order. Jobs are numbered as they are added, and a job depends only on jobs added before it,
// so the numbering is an order in which the jobs could run one after the other. Every command
// gets a key (job number, place in its job), and of the commands that may start the one with
// the smallest key starts first; with one command at a time the build runs exactly in that
// order.
//
// Output. Each command's standard output and error go to a file of their own and are shown
// whole, once, after the command has ended, in key order: the output of a job is written when
// every job before it has succeeded. With -v the command line is written before its output.
//
// Failure. A command that fails (or a job that fails in-process) ends the build: no command
// with a larger key is started, the running ones are waited for, and commands with a smaller
// key (which one command at a time would have run before) still run. The failure reported is
// the one with the smallest key; what is shown is the output of every job before it and of
// the failed job up to the failed command, so that messages and exit code do not depend on
// how many commands ran at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace v02build {

// A command of a job: a program and its words (the program looked up in PATH when it holds
// no slash), started without a shell.
struct TCommand {
  std::vector<std::string> Words;
  // What it does, for the progress line and a failure's message: "translating W36.v02".
  std::string What;
};

class TJob {
 public:
  virtual ~TJob() = default;

  // The next commands of the job, which may all run at once. Called when every job this one
  // depends on has succeeded, and again each time all the commands it returned before have
  // succeeded. A job that leaves batch empty has succeeded; one that returns false has failed
  // with the one-line message in error.
  virtual bool Next(std::vector<TCommand>& batch, std::string& error) = 0;

  // Called when a command of this job has ended, with its exit code and all it wrote; the
  // output may be changed here before it is shown.
  virtual void Ended(const TCommand& command, int exitCode, std::string& output) {
    (void)command, (void)exitCode, (void)output;
  }
};

// The most commands that run at once (each holds a file descriptor for its output).
inline constexpr unsigned kMaxJobs = 256;

struct TRunnerOptions {
  // How many commands run at once, 1 to kMaxJobs.
  unsigned Jobs = 1;
  // Write each command line before the command's output.
  bool Verbose = false;
  // Where the self-rewriting progress line goes (a terminal), -1 for none.
  int ProgressFd = -1;
  // Where the commands' output (and command lines) go.
  int OutputFd = 2;
  // A directory for the files that hold the commands' output while they run.
  std::filesystem::path ScratchDirectory;
};

struct TRunResult {
  bool Ok = true;
  // The failed command's exit code (128 + signal when a signal ended it, 127 when it could not
  // be started); 1 for a job that failed in-process.
  int ExitCode = 0;
  // One line: "translating W36.v02 failed (command, exit code 1)".
  std::string Error;
  std::size_t CommandsRun = 0;
};

class TJobRunner {
 public:
  explicit TJobRunner(TRunnerOptions options);
  ~TJobRunner();
  TJobRunner(const TJobRunner&) = delete;
  TJobRunner& operator=(const TJobRunner&) = delete;

  // Adds a job that starts when the jobs named by dependencies (numbers returned by earlier
  // calls) have succeeded; returns its number.
  std::size_t Add(std::unique_ptr<TJob> job, std::vector<std::size_t> dependencies);
  std::size_t JobCount() const;

  // Runs every job; returns when all have succeeded or after the first failure.
  TRunResult Run();

 private:
  struct TState;
  std::unique_ptr<TState> State;
};

// The number of processors this process may run on (sched_getaffinity), at least 1.
unsigned UsableProcessors();

}  // namespace v02build
