// Splits one line of TASM source (MASM mode) into tokens for the assembler bridge:
// names (letters, digits, _ ? $ @; a leading dot only as the first token of a line),
// numbers with TASM's radix suffixes, quoted strings, and punctuation. A semicolon
// outside quotes starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace v02as {

enum class TokKind { Name, Number, String, Punct };

struct TasmToken {
  TokKind Kind = TokKind::Punct;
  // Name: the spelling as written; String: the text between the quotes (doubled quotes
  // already undone); Punct: the character.
  std::string Text;
  std::int64_t Number = 0;
  // Column (1-based) of the first character, for diagnostics.
  int Column = 0;
};

// Tokenizes one line. On a malformed line returns false with a message in error.
bool TokenizeLine(const std::string& line, std::vector<TasmToken>& tokens, std::string& error);

// Lower-cases ASCII letters: TASM without /ml or /mx matches every name this way.
std::string Lower(const std::string& text);

// True when the token is the name `word` in any letter case.
bool IsWord(const TasmToken& token, const char* word);

}  // namespace v02as
