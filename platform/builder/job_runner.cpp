// TJobRunner: starting the jobs' commands with posix_spawnp, each with its output going to a
// file of its own, waiting for any of them with waitpid, and showing outputs in key order.
#include "platform/builder/job_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/builder/commands.h"

extern char** environ;

namespace fs = std::filesystem;

namespace v02build {

namespace {

using TKey = std::pair<std::size_t, std::size_t>;  // job number, place of the command in its job
constexpr TKey kNoFailure = {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()};

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// An unnamed file for a command's output: O_TMPFILE where the file system has it, else a
// named file removed at once. Closed on exec, so that no other command inherits it.
int CreateCaptureFile(const fs::path& directory) {
  const std::string dir = directory.empty() ? std::string(".") : directory.string();
  for (const std::string& place : {dir, std::string("/tmp")}) {
    int fd = -1;
#ifdef O_TMPFILE
    fd = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string pattern = place + "/.v02build-output-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      unlink(pattern.c_str());
      return fd;
    }
  }
  return -1;
}

std::string ReadCapture(int fd) {
  std::string text;
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

}  // namespace

struct TJobRunner::TState {
  enum class TCommandState { Queued, Running, Succeeded, Failed };
  struct TCommandRun {
    TCommand Command;
    TCommandState State = TCommandState::Queued;
    std::string Output;
    int Capture = -1;
  };
  enum class TJobState { Blocked, Active, Succeeded, Failed };
  struct TJobEntry {
    std::unique_ptr<TJob> Job;
    std::vector<std::size_t> Dependents;
    std::size_t Waiting = 0;
    TJobState State = TJobState::Blocked;
    // Every command the job has returned, in order: its place here is the second half of
    // its key.
    std::vector<TCommandRun> Commands;
    std::size_t BatchLeft = 0;
  };

  TRunnerOptions Options;
  std::vector<TJobEntry> Jobs;
  std::set<std::size_t> Activatable;
  std::set<TKey> Ready;
  std::map<pid_t, TKey> Running;
  TKey Failure = kNoFailure;
  int FailureCode = 0;
  std::string FailureError;
  std::size_t Flushed = 0;
  std::size_t Succeeded = 0;
  std::size_t CommandsRun = 0;
  std::string LastWhat;
  bool ProgressShown = false;
  std::string ProgressLine;

  // ---------------------------------------------------------------- progress and output

  void ShowProgress() {
    if (Options.ProgressFd < 0) return;
    std::string line = "\r[" + std::to_string(Succeeded) + "/" + std::to_string(Jobs.size()) + "] " + LastWhat;
    if (ProgressShown && line == ProgressLine) return;
    WriteAll(Options.ProgressFd, line + "\x1b[K");
    ProgressLine = line;
    ProgressShown = true;
  }

  void ClearProgress() {
    if (!ProgressShown) return;
    WriteAll(Options.ProgressFd, "\r\x1b[K");
    ProgressShown = false;
  }

  void Show(const std::string& text) {
    if (text.empty()) return;
    ClearProgress();
    WriteAll(Options.OutputFd, text);
  }

  // The output of the commands of job number job up to (and with) place last.
  std::string OutputOf(std::size_t job, std::size_t last) const {
    std::string text;
    const TJobEntry& entry = Jobs[job];
    for (std::size_t i = 0; i < entry.Commands.size() && i <= last; ++i) {
      const TCommandRun& run = entry.Commands[i];
      if (run.State != TCommandState::Succeeded && run.State != TCommandState::Failed) continue;
      if (Options.Verbose) text += ShowCommand(run.Command.Words) + "\n";
      text += run.Output;
      if (!run.Output.empty() && run.Output.back() != '\n') text += '\n';
    }
    return text;
  }

  // Shows the output of every job that has succeeded after all the jobs before it.
  void Flush() {
    while (Flushed < Jobs.size() && Jobs[Flushed].State == TJobState::Succeeded) {
      Show(OutputOf(Flushed, std::numeric_limits<std::size_t>::max()));
      ++Flushed;
    }
  }

  // ---------------------------------------------------------------- the graph

  void Fail(TKey key, int code, std::string error) {
    Jobs[key.first].State = TJobState::Failed;
    if (key < Failure) {
      Failure = key;
      FailureCode = code;
      FailureError = std::move(error);
    }
  }

  void Succeed(std::size_t job) {
    TJobEntry& entry = Jobs[job];
    entry.State = TJobState::Succeeded;
    ++Succeeded;
    for (std::size_t dependent : entry.Dependents) {
      if (--Jobs[dependent].Waiting == 0) Activatable.insert(dependent);
    }
  }

  // Asks the job for its next commands.
  void Advance(std::size_t job) {
    TJobEntry& entry = Jobs[job];
    entry.State = TJobState::Active;
    std::vector<TCommand> batch;
    std::string error;
    if (!entry.Job->Next(batch, error)) {
      Fail({job, entry.Commands.size()}, 1, error);
      return;
    }
    if (batch.empty()) {
      Succeed(job);
      return;
    }
    entry.BatchLeft = batch.size();
    for (TCommand& command : batch) {
      Ready.insert({job, entry.Commands.size()});
      entry.Commands.push_back({std::move(command), TCommandState::Queued, {}, -1});
    }
  }

  // Jobs whose dependencies have all succeeded, lowest number first; none after a failure
  // that comes before them.
  void Activate() {
    while (!Activatable.empty()) {
      std::size_t job = *Activatable.begin();
      Activatable.erase(Activatable.begin());
      if (job < Failure.first) Advance(job);
    }
  }

  // ---------------------------------------------------------------- child processes

  void Ended(TKey key, int code, std::string output) {
    TJobEntry& entry = Jobs[key.first];
    TCommandRun& run = entry.Commands[key.second];
    entry.Job->Ended(run.Command, code, output);
    run.Output = std::move(output);
    if (code != 0) {
      run.State = TCommandState::Failed;
      Fail(key, code,
           run.Command.What + " failed (" + ShowCommand(run.Command.Words) + ", exit code " + std::to_string(code) + ")");
    } else {
      run.State = TCommandState::Succeeded;
    }
    // A job goes on, even past a failure elsewhere, so that it can record what it made; the
    // commands it asks for then only run when they come before the failure.
    if (--entry.BatchLeft == 0 && entry.State == TJobState::Active) Advance(key.first);
  }

  void Start(TKey key) {
    TCommandRun& run = Jobs[key.first].Commands[key.second];
    LastWhat = run.Command.What;
    ++CommandsRun;
    run.State = TCommandState::Running;
    const std::vector<std::string>& words = run.Command.Words;
    int capture = CreateCaptureFile(Options.ScratchDirectory);
    if (words.empty() || capture < 0) {
      if (capture >= 0) close(capture);
      Ended(key, 127, words.empty() ? "empty command\n" : "cannot create a file for the output of a command\n");
      return;
    }
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, capture, 1);
    posix_spawn_file_actions_adddup2(&actions, capture, 2);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      close(capture);
      Ended(key, 127, "cannot start " + words[0] + ": " + std::strerror(error) + "\n");
      return;
    }
    run.Capture = capture;
    Running[pid] = key;
    ShowProgress();
  }

  void StartReady() {
    while (Running.size() < Options.Jobs && !Ready.empty() && *Ready.begin() < Failure) {
      TKey key = *Ready.begin();
      Ready.erase(Ready.begin());
      Start(key);
      Activate();
    }
  }

  bool CanStart() const { return !Ready.empty() && *Ready.begin() < Failure && Running.size() < Options.Jobs; }

  void WaitForOne() {
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) return;
      // No child left although some are counted as running: they cannot be waited for.
      for (auto& [lost, key] : Running) {
        TCommandRun& run = Jobs[key.first].Commands[key.second];
        close(run.Capture);
        run.Capture = -1;
      }
      std::map<pid_t, TKey> lost = std::move(Running);
      Running.clear();
      for (auto& [child, key] : lost) Ended(key, 127, "lost the command's process\n");
      return;
    }
    auto found = Running.find(pid);
    if (found == Running.end()) return;  // not a command of this runner
    TKey key = found->second;
    Running.erase(found);
    TCommandRun& run = Jobs[key.first].Commands[key.second];
    std::string output = ReadCapture(run.Capture);
    close(run.Capture);
    run.Capture = -1;
    Ended(key, ExitCodeOf(status), std::move(output));
    ShowProgress();
  }

  TRunResult Run() {
    for (std::size_t job = 0; job < Jobs.size(); ++job) {
      if (Jobs[job].Waiting == 0) Activatable.insert(job);
    }
    for (;;) {
      Activate();
      Flush();
      StartReady();
      if (Running.empty()) {
        if (!Activatable.empty() || CanStart()) continue;
        break;
      }
      WaitForOne();
    }
    Flush();
    TRunResult result;
    result.CommandsRun = CommandsRun;
    if (Failure != kNoFailure) {
      // Every job before the failed one has succeeded and been shown.
      Show(OutputOf(Failure.first, Failure.second));
      result.Ok = false;
      result.ExitCode = FailureCode;
      result.Error = FailureError;
    }
    ClearProgress();
    return result;
  }
};

TJobRunner::TJobRunner(TRunnerOptions options) : State(std::make_unique<TState>()) {
  State->Options = std::move(options);
  State->Options.Jobs = std::max(1u, std::min(State->Options.Jobs, kMaxJobs));
}

TJobRunner::~TJobRunner() = default;

std::size_t TJobRunner::Add(std::unique_ptr<TJob> job, std::vector<std::size_t> dependencies) {
  std::size_t number = State->Jobs.size();
  State->Jobs.emplace_back();
  TState::TJobEntry& entry = State->Jobs.back();
  entry.Job = std::move(job);
  std::set<std::size_t> unique(dependencies.begin(), dependencies.end());
  for (std::size_t dependency : unique) {
    if (dependency >= number) continue;  // only earlier jobs can be waited for
    State->Jobs[dependency].Dependents.push_back(number);
    ++State->Jobs[number].Waiting;
  }
  return number;
}

std::size_t TJobRunner::JobCount() const { return State->Jobs.size(); }

TRunResult TJobRunner::Run() { return State->Run(); }

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace v02build
