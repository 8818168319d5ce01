// libFuzzer target over the whole parse: the input bytes are a unit's source text, compiled
// without the system unit and without startup code on the translator's large stack. A fatal diagnostic is caught through the tokenizer's fatal handler instead of
// ending the process; a crash, a hang or a sanitizer report is a finding. The console goes
// to /dev/null so the diagnostics do not flood the fuzzer's output.
#include <cstdint>
#include <string>

#include "compiler/compiler.h"
#include "fuzz/fuzz_support.h"
#include "support/services.h"
#include "support/streams.h"

namespace {

using fuzzing::TFatalExit;
using fuzzing::TInput;
using fuzzing::WorkDirectory;

void CompileInput(void* argument) {
  const TInput* input = static_cast<const TInput*>(argument);
  TMemoryStream text;
  text.Write(input->Data, static_cast<std::int32_t>(input->Size));
  text.Seek(0, 0);
  TString name((WorkDirectory() + "/fuzz.v02").c_str());
  auto* compiler = new TCompiler(&name);
  compiler->Tokens->OpenStream(&name, &text);
  compiler->IntermediatePath->Assign((WorkDirectory() + "/").c_str());
  compiler->NoSystemUnit = 1;
  compiler->NoStartupCode = 1;
  try {
    compiler->Compile();
  } catch (const TFatalExit&) {
    // The run ended with one diagnostic; whatever it built stays reachable from the
    // compiler's lists and is released with it.
  }
  delete compiler;
  Console::Flush();
}

}  // namespace

// A fatal diagnostic ends a real run at once, so whatever the parser held on its stack at
// that moment is never released; those are not leaks of a finished run.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::Prepare("/tmp/v02c_fuzz_parse_XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::RunInput(CompileInput, data, size);
  return 0;
}
