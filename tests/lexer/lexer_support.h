// Helpers for the lexer tests: a tokenizer over a text held in memory, a compact spelling
// of tokens for table tests, and a runner that performs a fatal path in a child process and
// returns what it wrote to standard output together with its exit status.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lexer/token_stream.h"
#include "tests/common/child_run.h"

// A tokenizer whose source is the given bytes; diagnostics name the file `name`.
std::unique_ptr<TTokenStream> OpenText(std::string_view text, const char* name = "test.v02");

// One token as text: "int 12", "char 65", "str 'text'", "sym <<=", "rw while", "id name".
std::string Describe(const TToken* token);
// Every token of the text, separated by single spaces.
std::string TokensOf(std::string_view text);
// Every token of the text with its position: "id a@1,1 sym =@1,3".
std::string PlacedTokensOf(std::string_view text);


// Writes the bytes to a fresh file under the test's temporary folder and returns its path.
std::string WriteTempFile(std::string_view name, std::string_view bytes);
