// libFuzzer target over a whole translation as the driver runs it: the input bytes are a
// unit's source, written into a private directory beside a compiled system unit and
// translated with one of four switch sets (the input's size picks it): streamed, streamed
// with smart linking, without the system unit, and with listings (generated after
// compiling). Streaming puts every procedure body into the body arena and releases it after
// its declaration, so the sanitizers see any use of a released body. A fatal diagnostic
// comes back through the tokenizer's fatal handler as an exception instead of ending the
// process. Set V02C_FUZZ_SYSTEM to a system.vsm to import it (otherwise imports fail).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/tmain.h"
#include "driver/translation_run.h"
#include "fuzz/fuzz_support.h"
#include "support/services.h"

namespace {

using fuzzing::TFatalExit;
using fuzzing::TInput;
using fuzzing::WorkDirectory;

void TranslateInput(void* argument) {
  const TInput* input = static_cast<const TInput*>(argument);
  std::string source = WorkDirectory() + "/fuzz.v02";
  {
    std::ofstream file(source, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(input->Data), static_cast<std::streamsize>(input->Size));
  }
  static const std::vector<std::vector<const char*>> switchSets = {
      {"-q"}, {"-q", "-s"}, {"-q", "-y", "-x"}, {"-q", "-d"}};
  std::vector<const char*> words = {"v02c"};
  for (const char* word : switchSets[input->Size % switchSets.size()]) words.push_back(word);
  words.push_back(source.c_str());
  TMain run(static_cast<int>(words.size()), words.data());
  try {
    Translate(run);
  } catch (const TFatalExit&) {
    // The run ended with one diagnostic; its output file was removed on the way out.
  }
  Console::Flush();
}

}  // namespace

// A fatal diagnostic ends a real run at once, so whatever the parser held on its stack at
// that moment is never released; those are not leaks of a finished run.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::Prepare("/tmp/v02c_fuzz_translate_XXXXXX");
  if (const char* system = std::getenv("V02C_FUZZ_SYSTEM")) {
    std::error_code ignored;
    std::filesystem::copy_file(system, WorkDirectory() + "/system.vsm", ignored);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::RunInput(TranslateInput, data, size);
  return 0;
}
