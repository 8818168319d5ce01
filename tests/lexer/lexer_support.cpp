// Helpers for the lexer tests (see lexer_support.h).
#include "tests/lexer/lexer_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/services.h"
#include "support/streams.h"
#include "tests/common/test_directory.h"

// Turns source text held in memory into a tokenizer and its tokens into short strings that tests
// can compare. OpenText fills a tokenizer from a memory stream, Collect draws tokens from it until
// null and joins what Describe makes of each, with positions if asked. A lexical error on the way
// takes the fatal path, so texts with errors belong in a child process or under a fatal handler.
std::unique_ptr<TTokenStream> OpenText(std::string_view text, const char* name) {
  TString fileName(name);
  TString missing("");
  auto tokens = std::make_unique<TTokenStream>(&missing);
  TMemoryStream memory;
  memory.Write(text.data(), static_cast<std::int32_t>(text.size()));
  // Writing leaves the position at the end, and a source is read from the current position;
  // without the seek the tokenizer would see no text.
  memory.Seek(0, 0);
  tokens->OpenStream(&fileName, &memory);
  return tokens;
}

// The token must not be null. Names and strings carry a table entry in Value, the other kinds a
// plain number.
std::string Describe(const TToken* token) {
  switch (token->Kind) {
    case tkInteger:
      return "int " + std::to_string(token->Number());
    case tkCharacter:
      return "char " + std::to_string(token->Number());
    case tkString:
      return "str '" + std::string(TTokenStream::EntryText(token->Value)) + "'";
    case tkSymbol:
      return "sym " + std::string(SymbolText(token->Number()));
    case tkReservedWord:
      return "rw " + std::string(ReservedWordText(token->Number()));
    case tkIdentifier:
      return "id " + std::string(TTokenStream::EntryText(token->Value));
    default:
      return "none";
  }
}

static std::string Collect(std::string_view text, bool placed) {
  auto tokens = OpenText(text);
  std::string result;
  while (const TToken* token = tokens->NextToken()) {
    if (!result.empty()) result += ' ';
    result += Describe(token);
    if (!placed) continue;
    result += '@';
    result += std::to_string(token->Line);
    result += ',';
    result += std::to_string(token->Position);
  }
  return result;
}

std::string TokensOf(std::string_view text) { return Collect(text, false); }
std::string PlacedTokensOf(std::string_view text) { return Collect(text, true); }

std::string WriteTempFile(std::string_view name, std::string_view bytes) {
  std::string path = TestDirectory() + std::string(name);
  // Binary mode keeps CR and LF as given, and the file is closed on return, before a caller opens
  // it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}
