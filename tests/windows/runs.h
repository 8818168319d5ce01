// Runs of the two translators for the Windows tests: v02c of this build and v02c.exe under
// wine (through the build's v02c-wine), each as a child process in a working directory of
// its own, with standard output and standard error into files, several at once. What a run
// leaves is read back as one record: console text, exit status and every file of its folder.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace windows_tests {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One translator run: program and words, working directory, and where its console goes.
struct TJob {
  std::string Program;
  std::vector<std::string> Arguments;
  fs::path Directory;
  fs::path Console;
  fs::path Errors;
  // The exit status as the parent sees it (0 to 255; 256 minus n for an exit code of -n),
  // or -1 when the child did not exit.
  int Status = -1;
};

inline pid_t StartJob(const TJob& job) {
  std::vector<std::string> words = job.Arguments;
  std::string program = job.Program;
  std::vector<char*> argv{program.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int output = open(job.Console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = open(job.Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int input = open("/dev/null", O_RDONLY);
    if (output < 0 || errors < 0 || input < 0) _exit(125);
    dup2(input, 0);
    dup2(output, 1);
    dup2(errors, 2);
    if (chdir(job.Directory.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Runs every job, at most `parallel` at a time; the jobs of one list that share a directory
// must be given in one job each (their order among each other is not kept).
inline void RunJobs(std::vector<TJob*> jobs, std::size_t parallel = 4) {
  std::map<pid_t, TJob*> running;
  std::size_t next = 0;
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && running.size() < parallel) {
      pid_t child = StartJob(*jobs[next]);
      if (child > 0) running[child] = jobs[next];
      ++next;
    }
    int status = 0;
    pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    auto found = running.find(done);
    if (found == running.end()) continue;
    found->second->Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    running.erase(found);
  }
}

// What a sequence of runs in one folder left: each run's console text (with the figures of
// the statistics line and the object addresses of listings masked, as they change from run
// to run) and status, and the bytes of every file of the folder by name.
struct TOutcome {
  std::vector<std::string> Consoles;
  std::vector<int> Statuses;
  std::map<std::string, std::string> Files;
};

inline std::string Masked(const std::string& console) {
  static const std::regex statistics("(\\d+ lines, )\\d+( milliseconds, )\\d+( lines per second)");
  static const std::regex address("#\\d{5,}");
  return std::regex_replace(std::regex_replace(console, statistics, "$1#$2#$3"), address, "#@");
}

inline std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// A short account of where two outcomes differ; empty when they are the same.
inline std::string Difference(const TOutcome& native, const TOutcome& windows) {
  std::string text;
  for (std::size_t i = 0; i < native.Consoles.size() && i < windows.Consoles.size(); ++i) {
    if (native.Statuses[i] != windows.Statuses[i]) {
      text += "run " + std::to_string(i) + ": status " + std::to_string(native.Statuses[i]) +
              " on Linux, " + std::to_string(windows.Statuses[i]) + " under wine\n";
    }
    if (native.Consoles[i] != windows.Consoles[i]) {
      text += "run " + std::to_string(i) + ": console differs\n--- Linux\n" + native.Consoles[i] +
              "--- wine\n" + windows.Consoles[i];
    }
  }
  for (const auto& [name, bytes] : native.Files) {
    auto other = windows.Files.find(name);
    if (other == windows.Files.end()) {
      text += name + ": only on Linux\n";
    } else if (other->second != bytes) {
      text += name + ": bytes differ (" + std::to_string(bytes.size()) + " on Linux, " +
              std::to_string(other->second.size()) + " under wine)\n";
    }
  }
  for (const auto& [name, bytes] : windows.Files) {
    if (native.Files.count(name) == 0) text += name + ": only under wine\n";
  }
  return text;
}

}  // namespace windows_tests
