// Runs the built v02c as a process inside a fresh temporary directory: source files are
// written there, the translator runs with a chosen working directory, and the tests read
// back its standard output (bytes, CR LF included), its exit status and the files it left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/translator.h"

namespace acceptance {

namespace fs = std::filesystem;

struct TRun {
  std::string Output;
  // The process's exit status (0 to 255), or -1 - signal number when a signal ended it.
  int ExitCode = -1;
  std::string ErrorOutput;
};

// Exit status of a fatal error with the given message number, as Linux reports it.
constexpr int FatalExit(int message) { return 256 - message; }

// A temporary directory, removed with everything in it when the sandbox goes.
class TSandbox {
 public:
  TSandbox();
  ~TSandbox();
  TSandbox(const TSandbox&) = delete;
  TSandbox& operator=(const TSandbox&) = delete;

  const fs::path& Root() const { return RootPath; }
  fs::path Path(const std::string& relative) const { return RootPath / relative; }

  // Writes the bytes to the file, creating its directories.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void Remove(const std::string& relative) const;
  // The names of the entries of a directory of the sandbox, sorted.
  std::vector<std::string> List(const std::string& relative = ".") const;

  // The translator that Run starts: the built v02c (or the one named by V02C_TRANSLATOR),
  // or a copy of it elsewhere, whose library directory (the fourth place of unit files) is
  // another.
  std::string Program = TranslatorProgram();

  // Runs v02c with the arguments, the working directory being `directory` of the sandbox;
  // a non-zero `addressSpace` limits the process's virtual memory to that many bytes.
  TRun Run(const std::vector<std::string>& arguments, const std::string& directory = ".",
           std::uint64_t addressSpace = 0) const;

 private:
  fs::path RootPath;
};

// The four bytes of a 32-bit little-endian integer.
std::string Int32(std::uint32_t value);

}  // namespace acceptance
