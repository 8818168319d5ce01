// What the whole-run fuzz targets share: a fatal diagnostic comes back as an exception
// through the tokenizer's fatal handler instead of ending the process, each input is a
// translator input held in a private directory, and it runs on the translator's large
// stack with the console sent to /dev/null, so that diagnostics do not flood the output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lexer/token_stream.h"
#include "support/services.h"

namespace fuzzing {

struct TFatalExit {
  std::int32_t Message;
};

[[noreturn]] inline void ThrowFatal(std::int32_t message) { throw TFatalExit{message}; }

struct TInput {
  const std::uint8_t* Data;
  std::size_t Size;
};

inline std::string& WorkDirectory() {
  static std::string directory;
  return directory;
}

// Makes the work directory from a mkdtemp pattern, silences the console and installs the
// fatal handler.
inline void Prepare(const char* pattern) {
  std::string name(pattern);
  if (mkdtemp(name.data()) == nullptr) std::abort();
  WorkDirectory() = name;
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  SetFatalHandler(ThrowFatal);
}

// Inputs above 1 MB are skipped; the others run `run` on the translator's stack.
inline void RunInput(void (*run)(void*), const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return;
  TInput input{data, size};
  RunOnLargeStack(run, &input, std::size_t{1} << 30);
}

}  // namespace fuzzing
