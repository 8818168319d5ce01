// Helpers for the lexer tests: a tokenizer over a text held in memory, a compact spelling
// of tokens for table tests, and a runner that performs a fatal path in a child process and
// returns what it wrote to standard output together with its exit status.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lexer/token_stream.h"

// A tokenizer whose source is the given bytes; diagnostics name the file `name`.
std::unique_ptr<TTokenStream> OpenText(std::string_view text, const char* name = "test.v02");

// One token as text: "int 12", "char 65", "str 'text'", "sym <<=", "rw while", "id name".
std::string Describe(const TToken* token);
// Every token of the text, separated by single spaces.
std::string TokensOf(std::string_view text);
// Every token of the text with its position: "id a@1,1 sym =@1,3".
std::string PlacedTokensOf(std::string_view text);

struct TChildRun {
  std::string Output;
  // The exit status as the system reports it (256 minus n for an exit code of -n), or -1
  // when the child did not exit normally.
  int ExitStatus = -1;
};
// Runs body in a forked child with standard output captured; the console is flushed when
// the body returns, and the child then exits with 0.
TChildRun RunInChild(const std::function<void()>& body);

// Writes the bytes to a fresh file under the test's temporary folder and returns its path.
std::string WriteTempFile(std::string_view name, std::string_view bytes);
