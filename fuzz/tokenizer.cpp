// libFuzzer entry over the tokenizer: the input bytes are a source text, read to the end
// token by token, with the raw text of "asm" taken after each "asm" word as the parser does,
// and a warning and a token pushed back now and then so that the diagnostics' position
// rules run too. A lexical error is an expected outcome: the fatal hook turns it into an
// exception caught here instead of ending the fuzzer's process.
#include <cstddef>
#include <cstdint>

#include "lexer/token_stream.h"
#include "support/services.h"
#include "support/streams.h"

namespace {

struct TFatalStop {
  std::int32_t Message;
};

[[noreturn]] void StopOnFatal(std::int32_t message) { throw TFatalStop{message}; }

// Every token starts on a character of the text.
void CheckPlace(const TToken* token, std::size_t size) {
  auto limit = static_cast<std::int64_t>(size);
  if (token->Line < 1 || token->Line > limit || token->Position < 0 || token->Position > limit)
    __builtin_trap();
}

void ReadAll(TTokenStream& tokens, std::size_t size) {
  std::uint32_t count = 0;
  while (const TToken* token = tokens.NextToken()) {
    CheckPlace(token, size);
    ++count;
    if (token->Kind == tkReservedWord && token->Number() == rwAsm) {
      tokens.ReadAsmText();
    } else if (count % 64 == 0) {
      TToken copy(*token);
      tokens.PushBack(&copy);
      tokens.Warning(4);
      tokens.NextToken();
    }
  }
  tokens.Warning(4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  SetFatalHandler(StopOnFatal);
  TString name("fuzz.v02");
  TTokenStream tokens(&name);
  TMemoryStream memory;
  memory.Write(data, static_cast<std::int32_t>(size));
  memory.Seek(0, 0);
  tokens.OpenStream(&name, &memory);
  try {
    ReadAll(tokens, size);
  } catch (const TFatalStop&) {
  }
  return 0;
}
