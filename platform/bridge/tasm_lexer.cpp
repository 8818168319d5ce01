// Line tokenizer of the assembler bridge: see tasm_lexer.h. Numbers follow TASM's default
// radix 10 with the suffixes h (hexadecimal), b/y (binary), o/q (octal) and d/t (decimal);
// a hexadecimal number must start with a digit (0FFh).
#include "platform/bridge/tasm_lexer.h"

#include <cctype>

namespace v02as {

namespace {

// Cuts one line of assembler text into tokens in a single pass from left to right. TokenizeLine
// picks a token's kind from its first character, consumes the characters that belong to it and
// appends it; a run that starts with a digit goes through ParseNumber for its value. An error
// stops the pass at once and leaves the tokens found so far in the list, so the list counts only
// when the result is true.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '$' || c == '@';
}

bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Reads the digits of a number whose text (letters and digits) is `text`.
bool ParseNumber(const std::string& text, std::int64_t& value) {
  std::string digits = Lower(text);
  int radix = 10;
  char last = digits.back();
  // The h is tested first and only the last letter counts as a suffix, so b and d stay digits in a
  // hexadecimal number: 1bh is 27, but 1b is binary 1.
  if (last == 'h') {
    radix = 16;
    digits.pop_back();
  } else if (last == 'o' || last == 'q') {
    radix = 8;
    digits.pop_back();
  } else if ((last == 'b' || last == 'y') && digits.size() > 1) {
    radix = 2;
    digits.pop_back();
  } else if ((last == 'd' || last == 't') && digits.size() > 1) {
    digits.pop_back();
  }
  if (digits.empty()) return false;
  std::uint64_t result = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    if (digit >= radix) return false;
    result = result * radix + digit;
    // Checked after each digit, so the next multiplication starts from at most 32 bits and cannot
    // overflow: 4294967295 passes, 4294967296 is refused.
    if (result > 0xFFFFFFFFull) return false;
  }
  value = static_cast<std::int64_t>(result);
  return true;
}

}  // namespace

std::string Lower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool IsWord(const TasmToken& token, const char* word) {
  // Only the token's text is lowered, so word must be given in lower case to match.
  return token.Kind == TokKind::Name && Lower(token.Text) == word;
}

bool TokenizeLine(const std::string& line, std::vector<TasmToken>& tokens, std::string& error) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    TasmToken token;
    token.Column = static_cast<int>(i) + 1;
    // Blanks add no token, so an indented .model is still one name; later in the line the dot is
    // punctuation and a % is an error.
    bool lineStart = tokens.empty();
    if (IsNameStart(c) || (c == '.' && lineStart && i + 1 < line.size() && IsNameChar(line[i + 1])) ||
        (c == '%' && lineStart)) {
      std::size_t start = i++;
      while (i < line.size() && IsNameChar(line[i])) ++i;
      token.Kind = TokKind::Name;
      token.Text = line.substr(start, i - start);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = i;
      while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) ++i;
      token.Kind = TokKind::Number;
      token.Text = line.substr(start, i - start);
      if (!ParseNumber(token.Text, token.Number)) {
        error = "invalid number '" + token.Text + "'";
        return false;
      }
    } else if (c == '\'' || c == '"') {
      char quote = c;
      ++i;
      std::string text;
      for (;;) {
        if (i >= line.size()) {
          error = "string not closed";
          return false;
        }
        if (line[i] == quote) {
          // A doubled quote stands for one: 'it''s' gives it's. The other kind of quote is plain
          // text here.
          if (i + 1 < line.size() && line[i + 1] == quote) {
            text += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += line[i++];
      }
      token.Kind = TokKind::String;
      token.Text = text;
    } else if (std::string("[]()+-*/,:.=<>").find(c) != std::string::npos) {
      token.Kind = TokKind::Punct;
      token.Text = std::string(1, c);
      ++i;
    } else {
      error = std::string("unexpected character '") + c + "'";
      return false;
    }
    tokens.push_back(token);
  }
  return true;
}

}  // namespace v02as
