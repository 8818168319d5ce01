// TTokenStream scanning: blanks and comments, numbers, character and string constants,
// longest-match symbols, reserved words and names, push-back, and the raw text of "asm".
// Each scanner either consumes one whole token and fills CurrentToken, or consumes nothing
// and fails. Names and string constants are interned once per token; the text of a lexeme
// is collected in the one Text string, which is reused for every token.
#include "lexer/token_stream.h"

#include <array>
#include <cstring>

#include "lexer/tables.h"
#include "support/services.h"

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

// What a token's first character can begin; every byte outside 33 to 126 is a blank.
enum TCharClass : std::uint8_t {
  ccBlank,
  ccUnknown,
  ccCharQuote,
  ccStringQuote,
  ccSymbol,
  ccNumber,
  ccLetter,
};

constexpr bool IsLetter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(std::int32_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(std::int32_t c) { return c <= 32 || c >= 127; }
constexpr bool IsNotBreak(std::int32_t c) { return c != CR && c != LF; }

// Bytes that may continue a name, and blanks that end no line, as tables: they are tested
// once for every character of the text.
enum TCharFlag : std::uint8_t { cfNameChar = 1, cfPlainBlank = 2 };
constexpr std::array<std::uint8_t, 256> CharFlags = [] {
  std::array<std::uint8_t, 256> flags{};
  for (std::int32_t c = 0; c < 256; ++c) {
    if (IsLetter(c) || IsDigit(c) || c == '_') flags[c] |= cfNameChar;
    if (IsBlank(c) && IsNotBreak(c)) flags[c] |= cfPlainBlank;
  }
  return flags;
}();
constexpr bool IsNameChar(unsigned char c) { return (CharFlags[c] & cfNameChar) != 0; }
constexpr bool IsPlainBlank(unsigned char c) { return (CharFlags[c] & cfPlainBlank) != 0; }

constexpr std::array<std::uint8_t, 256> CharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::int32_t c = 0; c < 256; ++c) {
    char text[1] = {static_cast<char>(c)};
    if (IsBlank(c))
      classes[c] = ccBlank;
    else if (c == '\'')
      classes[c] = ccCharQuote;
    else if (c == '"')
      classes[c] = ccStringQuote;
    else if (LexerTables::FindSymbol(std::string_view(text, 1)) > 0)
      classes[c] = ccSymbol;
    else if (IsDigit(c) || c == '_' || c == '$')
      classes[c] = ccNumber;
    else if (IsLetter(c))
      classes[c] = ccLetter;
    else
      classes[c] = ccUnknown;
  }
  return classes;
}();

// Value of a folded digit in the base, or -1.
std::int32_t DigitValue(std::int32_t c, std::int32_t base) {
  if (IsDigit(c)) return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TTokenStream::TTokenStream(const TString* fileName) {
  FileName = new TString;
  CurrentToken = new TToken;
  Text = new TString;
  Pushed = new TTokenStack;
  ReservedWords = new TReservedWords;
  Symbols = new TSymbols;
  // "Result" is the first identifier, so the implicit result variable's entry always exists.
  Identifiers = new TTree(std::string_view("Result"));
  Identifiers->AllowDuplicates = 0;
  Strings = new TTree(std::string_view());
  Strings->AllowDuplicates = 0;
  Open(fileName);
}

TTokenStream::~TTokenStream() {
  delete FileName;
  delete Source;
  delete ReservedWords;
  delete Symbols;
  delete Identifiers;
  delete Strings;
  delete CurrentToken;
  delete Pushed;
  delete Text;
}

// The name for diagnostics, and the end of the previous source.
void TTokenStream::BeginSource(const TString* fileName) {
  if (fileName)
    FileName->Assign(fileName);
  else
    FileName->Assign("", 0);
  delete Source;
  Source = nullptr;
}

TCompilerStream* TTokenStream::Open(const TString* fileName) {
  BeginSource(fileName);
  Source = new TCompilerStream(FileName);
  return Source;
}

TCompilerStream* TTokenStream::OpenStream(const TString* fileName, TStream* stream) {
  BeginSource(fileName);
  Source = new TCompilerStream(stream);
  return Source;
}

bool TTokenStream::IsOpen() const { return Source != nullptr && Source->Status == 0; }

void TTokenStream::SetCaseSensitive(std::int32_t flag) {
  CaseSensitive = flag;
  ReservedWords->CaseSensitive = flag;
  Identifiers->CaseSensitive = flag;
}

void TTokenStream::PushBack(const TToken* token) { Pushed->Push(token); }

unsigned char TTokenStream::Fold(std::int32_t c) const {
  return CaseSensitive ? static_cast<unsigned char>(c) : LowerChar(static_cast<unsigned char>(c));
}

// Text := the bytes (which hold no zero byte), copied in place while they fit.
void TTokenStream::SetText(const char* text, std::int32_t length) {
  if (length > Text->Capacity) {
    Text->Assign(text, length);
    return;
  }
  std::memcpy(Text->Data, text, static_cast<std::size_t>(length));
  Text->Length = length;
  Text->Data[length] = 0;
}

void TTokenStream::SetToken(std::int32_t kind, TTokenValue value, std::int32_t line,
                            std::int32_t position) {
  CurrentToken->Kind = kind;
  CurrentToken->Value = value;
  CurrentToken->Line = line;
  CurrentToken->Position = position;
}

// Pushed-back tokens come first; otherwise the scanner that the next character can begin is
// the only one of ScanCharacter, ScanString, ScanSymbol, ScanNumber, ScanWord (tried in that
// order) that could succeed, so it is called directly.
TToken* TTokenStream::NextToken() {
  SkipSpace();
  if (Pushed->PopInto(CurrentToken)) return CurrentToken;
  if (AtEnd()) return nullptr;
  bool found = false;
  switch (CharClasses[static_cast<unsigned char>(Source->PeekChar())]) {
    case ccCharQuote:
      found = ScanCharacter();
      break;
    case ccStringQuote:
      found = ScanString();
      break;
    case ccSymbol:
      found = ScanSymbol();
      break;
    case ccNumber:
      found = ScanNumber();
      break;
    case ccLetter:
      found = ScanWord();
      break;
    default:
      break;
  }
  if (!found) Fatal(msgUnknownCharacter);
  return CurrentToken;
}

// Blanks and comments, in any order and number. SkipBlanks stops only before a non-blank,
// so right after it only a comment can follow.
void TTokenStream::SkipSpace() {
  for (;;) {
    SkipBlanks();
    if (!SkipComment()) return;
  }
}

// Runs of blanks other than CR and LF are passed over in one step.
bool TTokenStream::SkipBlanks() {
  bool skipped = false;
  while (!AtEnd()) {
    std::int32_t c = Source->PeekChar();
    if (!IsBlank(c)) break;
    skipped = true;
    if (c == CR || c == LF)
      Source->ReadChar();
    else
      Source->SkipPlain(Source->PlainRun(IsPlainBlank));
  }
  return skipped;
}

// A line comment ends before its CR or LF (or at the end of the text); a block comment ends
// at the first "*/" and does not nest.
bool TTokenStream::SkipComment() {
  if (Source == nullptr || Source->PeekChar() != '/') return false;
  if (MatchText("//")) {
    Source->SkipPlain(Source->PlainRun(IsNotBreak));
    return true;
  }
  if (!MatchText("/*")) return false;
  for (;;) {
    Source->SkipPlain(Source->PlainRun([](unsigned char c) { return c != '*' && IsNotBreak(c); }));
    if (AtEnd()) Fatal(msgCommentNotClosed);
    if (Source->ReadChar() == '*' && MatchChar('/')) return true;
  }
}

bool TTokenStream::MatchChar(unsigned char c) {
  if (AtEnd()) return false;
  if (Fold(Source->ReadChar()) != Fold(c)) {
    Source->UnreadChar();
    return false;
  }
  StartLine = Source->Line;
  StartPosition = Source->Column;
  return true;
}

// All or nothing: on a mismatch, or the end of the text, the stream goes back to the mark.
bool TTokenStream::MatchText(std::string_view text) {
  TCompilerStream::TMark mark = Source->Mark();
  std::int32_t line = 0;
  std::int32_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AtEnd() || Fold(Source->ReadChar()) != Fold(static_cast<unsigned char>(text[i]))) {
      Source->Restore(mark);
      return false;
    }
    if (i == 0) {
      line = Source->Line;
      column = Source->Column;
    }
  }
  StartLine = line;
  StartPosition = column;
  return true;
}

// ReadDecimal and ReadHex: a run of digits of the base and underscores (which are skipped),
// at most maxCount digits when maxCount is not 0, into Number with 32-bit wrapping. The
// token start is the first character read. Fails, consuming nothing, unless at least one
// digit or underscore was taken.
bool TTokenStream::ReadDigits(std::int32_t base, std::int32_t maxCount) {
  Number = 0;
  if (AtEnd()) return false;
  std::uint32_t value = 0;
  std::int32_t count = 0;
  bool taken = false;
  std::int32_t c = LowerChar(static_cast<unsigned char>(Source->ReadChar()));
  StartLine = Source->Line;
  StartPosition = Source->Column;
  for (;;) {
    std::int32_t digit = DigitValue(c, base);
    if (digit >= 0) {
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
      ++count;
    } else if (c != '_') {
      Source->UnreadChar();
      break;
    }
    taken = true;
    if (maxCount != 0 && count >= maxCount) break;
    if (AtEnd()) break;
    c = LowerChar(static_cast<unsigned char>(Source->ReadChar()));
  }
  Number = static_cast<std::int32_t>(value);
  return taken;
}

// number = ("0x" | "$") (hexdigit | "_") {hexdigit | "_"} | (digit | "_") {digit | "_"}
// The "x" may be a capital; a hexadecimal prefix without a digit after it is fatal.
bool TTokenStream::ScanNumber() {
  std::int32_t line = 0;
  std::int32_t position = 0;
  std::int32_t first = Source->PeekChar();
  bool hex = first == '$' ? MatchChar('$') : first == '0' && MatchText("0x");
  if (hex) {
    line = StartLine;
    position = StartPosition;
    if (!ReadHex(0)) Fatal(msgHexExpected);
  } else {
    if (!ReadDecimal(0)) return false;
    line = StartLine;
    position = StartPosition;
  }
  SetToken(tkInteger, Number, line, position);
  return true;
}

// A letter, then letters, digits and underscores, without a length limit. The name is taken
// from the buffer in one piece once its end is known.
bool TTokenStream::ReadName() {
  if (AtEnd()) return false;
  if (!IsLetter(Source->PeekChar())) return false;
  std::int32_t first = Source->Position;
  std::int32_t length = Source->PlainRun(IsNameChar);
  Source->ReadChar();
  StartLine = Source->Line;
  StartPosition = Source->Column;
  Source->SkipPlain(length - 1);
  SetText(reinterpret_cast<const char*>(Source->Buffer) + first, Source->Position - first);
  return true;
}

// Reserved words are matched with letter case; any other name is interned in Identifiers.
bool TTokenStream::ScanWord() {
  if (!ReadName()) return false;
  std::string_view name = Text->View();
  std::int32_t word = ReservedWords->CaseSensitive ? LexerTables::FindReservedWord(name)
                                                   : ReservedWords->Search(name);
  if (word > 0) {
    SetToken(tkReservedWord, word, StartLine, StartPosition);
  } else {
    SetToken(tkIdentifier, TToken::EntryValue(Identifiers->Insert(name)), StartLine, StartPosition);
  }
  return true;
}

// Longest match: characters are added while the text so far is a symbol; every prefix of a
// symbol is a symbol, so the last text found is the longest one. The character that would
// make the text no symbol is looked at in the buffer and left unread, which is what reading
// it and putting it back would leave. No symbol is longer than three characters.
bool TTokenStream::ScanSymbol() {
  if (AtEnd()) return false;
  char text[4];
  std::int32_t length = 1;
  text[0] = static_cast<char>(Source->PeekChar());
  std::int32_t number = LexerTables::FindSymbol(std::string_view(text, 1));
  if (number <= 0) return false;
  Source->ReadChar();
  StartLine = Source->Line;
  StartPosition = Source->Column;
  while (!AtEnd()) {
    text[length] = static_cast<char>(Source->PeekChar());
    std::int32_t longer = LexerTables::FindSymbol(std::string_view(text, length + 1));
    if (longer <= 0) break;
    Source->ReadChar();
    ++length;
    number = longer;
  }
  SetText(text, length);
  SetToken(tkSymbol, number, StartLine, StartPosition);
  return true;
}

// The character after a backslash: \x and one or two hex digits, up to three decimal digits
// (\65 is "A"), a letter of a control character, or the character itself. Returns -1 for
// \s, which stands for no character.
std::int32_t TTokenStream::ReadEscape() {
  if (AtEnd()) Fatal(msgStringNotClosed);
  if (Fold(Source->ReadChar()) == 'x') {
    if (!ReadHex(2)) Fatal(msgHexExpected);
    return Number & 0xFF;
  }
  Source->UnreadChar();
  if (ReadDecimal(3)) return Number & 0xFF;
  std::int32_t e = Source->ReadChar();
  switch (e) {
    case 'a':
      return 7;
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'v':
      return 11;
    case 's':
      return -1;
    default:
      return e;
  }
}

// The text between two quote characters, escapes resolved, into Text; the token start is the
// opening quote. Line breaks are kept. \s cuts Text back to just after its last line break
// when only spaces have followed it, which lets a string continued on the next line drop
// that line's indentation.
bool TTokenStream::ReadQuoted(unsigned char quote) {
  if (!MatchChar(quote)) return false;
  std::int32_t line = StartLine;
  std::int32_t position = StartPosition;
  Text->Assign("", 0);
  QuotedLength = 0;
  std::int32_t lineStart = -1;
  for (;;) {
    // Ordinary characters go into Text a run at a time.
    std::int32_t run = Source->PlainRun(
        [quote](unsigned char c) { return c != quote && c != '\\' && c != 0 && IsNotBreak(c); });
    if (run > 0) {
      const char* plain = reinterpret_cast<const char*>(Source->Buffer) + Source->Position;
      Text->Append(plain, run);
      QuotedLength += run;
      if (lineStart >= 0 &&
          std::string_view(plain, static_cast<std::size_t>(run)).find_first_not_of(' ') !=
              std::string_view::npos)
        lineStart = -1;
      Source->SkipPlain(run);
    }
    if (AtEnd()) Fatal(msgStringNotClosed);
    std::int32_t c = Source->ReadChar();
    if (c == quote) break;
    if (c == '\\') {
      c = ReadEscape();
      if (c < 0) {
        if (lineStart >= 0 && Text->Length > lineStart) {
          QuotedLength -= Text->Length - lineStart;
          Text->Delete(lineStart, Text->Length - lineStart);
        }
        continue;
      }
    }
    // A zero byte cannot be part of a TString's text; it is counted but not stored.
    Text->AppendChar(static_cast<char>(c));
    ++QuotedLength;
    if (c == CR || c == LF)
      lineStart = Text->Length;
    else if (c != ' ')
      lineStart = -1;
  }
  StartLine = line;
  StartPosition = position;
  return true;
}

// 'c': the character's code, 0 for the empty constant.
bool TTokenStream::ScanCharacter() {
  if (!ReadQuoted('\'')) return false;
  if (QuotedLength > 1) Fatal(msgCharacterTooLong);
  std::int32_t code = Text->Length > 0 ? static_cast<unsigned char>(Text->Data[0]) : 0;
  SetToken(tkCharacter, code, StartLine, StartPosition);
  return true;
}

// "text": interned in Strings, so equal constants share one entry.
bool TTokenStream::ScanString() {
  if (!ReadQuoted('"')) return false;
  SetToken(tkString, TToken::EntryValue(Strings->Insert(Text->View())), StartLine, StartPosition);
  return true;
}

// The raw body of an "asm" statement as a string token: a parenthesised text with nested
// parentheses (without the outer pair), or the rest of the line (without its line break).
// Tokens waiting on the push-back stack are not consulted. Null at the end of the text.
TToken* TTokenStream::ReadAsmText() {
  SkipSpace();
  if (AtEnd()) return nullptr;
  std::int32_t line = Source->Line;
  std::int32_t position = Source->Column;
  Text->Assign("", 0);
  if (MatchChar('(')) {
    line = StartLine;
    position = StartPosition;
    std::int32_t depth = 1;
    while (!AtEnd() && depth > 0) {
      std::int32_t c = Source->ReadChar();
      if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      if (depth > 0) Text->AppendChar(static_cast<char>(c));
    }
    if (depth > 0) Fatal(msgRightParenExpected);
  } else {
    while (!AtEnd()) {
      std::int32_t c = Source->ReadChar();
      if (c == CR || c == LF) break;
      Text->AppendChar(static_cast<char>(c));
    }
  }
  SetToken(tkString, TToken::EntryValue(Strings->Insert(Text->View())), line, position);
  return CurrentToken;
}
