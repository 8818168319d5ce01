// libFuzzer target over ImportUnit: the input is the content of a compiled unit file. The
// file is written into a private directory and imported by a fresh compiler; fatal
// diagnostics (a used unit that is not there, a parent class that is missing) come back
// through the lexer's fatal hook as an exception instead of ending the process.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "support/services.h"

namespace {

struct TFatal {};

[[noreturn]] void ThrowFatal(std::int32_t) { throw TFatal{}; }

const std::string& Directory() {
  static const std::string directory = [] {
    char name[] = "/tmp/v02c_fuzz_unit_XXXXXX";
    std::string made = mkdtemp(name);
    if (made.empty()) std::abort();
    // Diagnostics of rejected inputs would flood the fuzzer's output.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    return made + "/";
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = Directory();
  std::string path = directory + "fuzzed.vsm";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  SetFatalHandler(ThrowFatal);
  TString source(directory + "main.v02");
  auto compiler = std::make_unique<TCompiler>(&source);
  compiler->IntermediatePath->Assign(directory);
  try {
    compiler->ImportUnit("fuzzed");
  } catch (const TFatal&) {
  }
  Console::Flush();
  return 0;
}
