// Files and shell commands for the platform tests: reading and writing whole files, quoting
// a word for sh, and running a command line in a directory with its standard streams
// collected.
#pragma once

// GCC 12 reports a false -Wrestrict overlap inside std::string for "literal" + string.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform_test {

namespace fs = std::filesystem;

// The build tree (v02c, v02build and the platform files) and the source tree.
inline const fs::path kBuild = V02C_BUILD_DIR;
inline const fs::path kSource = V02C_SOURCE_DIR;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the directories of the path first.
inline void WriteFile(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The word in single quotes for sh, a quote inside it kept.
inline std::string Q(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct TShellRun {
  int ExitCode = -1;
  std::string Output;
  std::string ErrorOutput;
};

// Runs the command line with sh in `directory`, standard input from /dev/null and its
// standard output and error into files of their own.
inline TShellRun Shell(const std::string& command, const fs::path& directory) {
  fs::path out = directory / ".stdout", err = directory / ".stderr";
  std::string line = "cd " + Q(directory.string()) + " && { " + command + " ; } > " + Q(out.string()) + " 2> " +
                     Q(err.string()) + " < /dev/null";
  int status = std::system(line.c_str());
  TShellRun run;
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  run.Output = ReadFile(out);
  run.ErrorOutput = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

}  // namespace platform_test
