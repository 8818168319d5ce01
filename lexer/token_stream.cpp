// TTokenStream scanning: blanks and comments, numbers, character and string constants,
// longest-match symbols, reserved words and names, push-back, and the raw text of "asm".
// Names, reserved words, symbols and decimal numbers, with the blanks before them, are
// measured in the buffer and then read as one run of the source stream; comments, quoted
// constants, the other number forms and any unusual space go the general way. Either way
// every line and column comes from the stream's one statement of the line rules. Names are
// interned straight from the buffer and string constants once per token; only quoted
// constants and "asm" bodies collect their text in the one Text string.
#include "lexer/token_stream.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "lexer/tables.h"
#include "support/services.h"

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

// What a token's first character can begin; every byte outside 33 to 126 is a blank. The
// line breaks and the zero byte (which also follows the text) are blanks of their own
// classes, so that a run of the other blanks ends at them.
enum TCharClass : std::uint8_t {
  ccBlank,
  ccBreak,
  ccZero,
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

// Bytes that may continue a name, and bytes that a quoted text takes as they are (a quote
// character aside), as tables: they are tested once for every character of the text.
enum TCharFlag : std::uint8_t { cfNameChar = 1, cfPlainQuoted = 2 };
constexpr std::array<std::uint8_t, 256> CharFlags = [] {
  std::array<std::uint8_t, 256> flags{};
  for (std::int32_t c = 0; c < 256; ++c) {
    if (IsLetter(c) || IsDigit(c) || c == '_') flags[c] |= cfNameChar;
    if (c != '\\' && c != 0 && IsNotBreak(c)) flags[c] |= cfPlainQuoted;
  }
  return flags;
}();
constexpr bool IsNameChar(unsigned char c) { return (CharFlags[c] & cfNameChar) != 0; }
constexpr bool IsPlainQuoted(unsigned char c) { return (CharFlags[c] & cfPlainQuoted) != 0; }

constexpr std::array<std::uint8_t, 256> CharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::int32_t c = 0; c < 256; ++c) {
    char text[1] = {static_cast<char>(c)};
    if (c == CR || c == LF)
      classes[c] = ccBreak;
    else if (c == 0)
      classes[c] = ccZero;
    else if (IsBlank(c))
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

using TMark = TCompilerStream::TMark;

// The first byte from `p` on that is no blank, or is a line break or a zero byte.
const unsigned char* SkipPlainBlanks(const unsigned char* p) {
  while (CharClasses[*p] == ccBlank) ++p;
  return p;
}

// SkipPlainBlanks for the blanks that begin a line, which are mostly spaces: those are
// passed eight at a time (the zero bytes after the text end the run, and the padding lets
// eight bytes be loaded from any byte up to the first of them).
const unsigned char* SkipIndentation(const unsigned char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t spaces = 0x2020202020202020u;
    for (;;) {
      std::uint64_t bytes;
      std::memcpy(&bytes, p, sizeof bytes);
      if (const std::uint64_t other = bytes ^ spaces; other != 0) {
        p += std::countr_zero(other) / 8;
        break;
      }
      p += sizeof bytes;
    }
  }
  return SkipPlainBlanks(p);
}

// "//" or "/*" at `start`. The byte after the text is zero.
bool BeginsComment(const unsigned char* start) {
  return start[0] == '/' && (start[1] == '/' || start[1] == '*');
}

// A digit that begins no "0x" (nor "0X"). The byte after the text is zero.
bool BeginsDecimal(const unsigned char* start) {
  return IsDigit(start[0]) && (start[0] != '0' || LowerChar(start[1]) != 'x');
}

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

inline void TTokenStream::SetToken(std::int32_t kind, TTokenValue value, std::int32_t line,
                                   std::int32_t position) {
  TToken* token = CurrentToken;
  token->Kind = kind;
  token->Value = value;
  token->Line = line;
  token->Position = position;
}

// The blanks up to the next token and the token itself, when it is a name, a reserved word,
// a symbol (a slash that begins a comment aside) or a decimal number, are measured in one
// pass and read as one run; everything else takes NextOtherToken. Line breaks among the
// blanks are read first by ReadLineBreaks, which then comes back here; the blanks after
// the last of them and the token hold none. The zero byte after the text ends every run.
TToken* TTokenStream::NextToken() {
  TCompilerStream* source = Source;
  if (source == nullptr || source->AtEnd()) return NextOtherToken();
  const unsigned char* run = source->Buffer.get() + source->Position;
  const unsigned char* start = SkipPlainBlanks(run);
  if (CharClasses[*start] == ccBreak) return ReadLineBreaks(start);
  return TokenAfterBlanks(static_cast<std::int32_t>(start - run), start);
}

// The token at `start`, after `blanks` blanks that are no line breaks: a pushed-back token
// comes first; a token of a form that NextToken does not read takes NextOtherToken.
inline TToken* TTokenStream::TokenAfterBlanks(std::int32_t blanks, const unsigned char* start) {
  if (!Pushed->IsEmpty()) return PopAfterBlanks(blanks, start);
  switch (CharClasses[*start]) {
    case ccLetter:
      return ScanWord(blanks, start);
    case ccSymbol:
      if (BeginsComment(start)) break;
      return ScanSymbol(blanks, start);
    case ccNumber:
      if (!BeginsDecimal(start)) break;
      return ScanDecimal(blanks, start);
    default:
      break;
  }
  return NextOtherToken();
}

// Reads the blanks from the position on up to the last line break among them (`p` is the
// first), then goes on with the token after the blanks that follow.
TToken* TTokenStream::ReadLineBreaks(const unsigned char* p) {
  const unsigned char* run = Source->Buffer.get() + Source->Position;
  const unsigned char* lineStart = p + 1;
  p = SkipIndentation(lineStart);
  while (CharClasses[*p] == ccBreak) {
    lineStart = p + 1;
    p = SkipIndentation(lineStart);
  }
  // Most lines end with one line end of one or two bytes; read with a count the compiler
  // knows, those take no loop.
  const auto lines = static_cast<std::int32_t>(lineStart - run);
  if (lines == 1)
    Source->Skip(1);
  else if (lines == 2)
    Source->Skip(2);
  else
    Source->Skip(lines);
  return TokenAfterBlanks(static_cast<std::int32_t>(p - lineStart), p);
}

// A token waiting on the push-back stack once the blanks before `start` are read. A zero
// byte or a slash after them is left to NextOtherToken: the first may be followed by more
// space, and the second is matched against "//" and "/*", which leaves its mark on the
// one-byte undo even when it begins no comment.
TToken* TTokenStream::PopAfterBlanks(std::int32_t blanks, const unsigned char* start) {
  Source->SkipPlain(blanks);
  if (CharClasses[*start] == ccZero || *start == '/') return NextOtherToken();
  Pushed->PopInto(CurrentToken);
  return CurrentToken;
}

// Blanks and comments, then a pushed-back token, else the token that the next character
// can begin. A token that NextToken reads itself is then left with no blank or comment
// before it, and NextToken reads it.
TToken* TTokenStream::NextOtherToken() {
  SkipSpace();
  if (!Pushed->IsEmpty() && Pushed->PopInto(CurrentToken)) return CurrentToken;
  if (AtEnd()) return nullptr;
  const unsigned char* start = Source->Buffer.get() + Source->Position;
  bool found = false;
  switch (CharClasses[*start]) {
    case ccCharQuote:
      found = ScanCharacter();
      break;
    case ccStringQuote:
      found = ScanString();
      break;
    case ccNumber:
      if (BeginsDecimal(start)) return NextToken();
      found = ScanNumber();
      break;
    case ccSymbol:
    case ccLetter:
      return NextToken();
    default:
      break;
  }
  if (!found) Fatal(msgUnknownCharacter);
  return CurrentToken;
}

// Reads the `blanks` bytes ahead of a token and its `length` bytes, none of them CR or LF;
// the token starts where its first byte is. The start is returned as well as stored, so
// that it stays in registers while the token's text is written.
inline TCompilerStream::TPlace TTokenStream::ReadTokenBytes(std::int32_t blanks,
                                                            std::int32_t length) {
  const TCompilerStream::TPlace start = Source->ReadPlain(blanks, length);
  StartLine = start.Line;
  StartPosition = start.Column;
  return start;
}

// A letter, then letters, digits and underscores, without a length limit; the zero byte
// after the text ends the run. Reserved words are matched with letter case unless
// ReservedWords ignores it; any other name is interned in Identifiers straight from the
// buffer. A name of up to eight bytes is looked up as one number (the buffer's padding lets
// eight bytes be loaded from its start). Neither kind needs its text in Text.
TToken* TTokenStream::ScanWord(std::int32_t blanks, const unsigned char* start) {
  const unsigned char* p = start + 1;
  while (IsNameChar(*p)) ++p;
  auto length = static_cast<std::int32_t>(p - start);
  const TCompilerStream::TPlace place = ReadTokenBytes(blanks, length);
  const std::string_view name(reinterpret_cast<const char*>(start),
                              static_cast<std::size_t>(length));
  std::int32_t word = -1;
  TTree* entry = nullptr;
  if (length <= static_cast<std::int32_t>(LexerTables::LongestWord)) {
    std::uint64_t key;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&key, start, sizeof key);
      key &= ~std::uint64_t{0} >> (64 - 8 * length);
    } else {
      key = LexerTables::PackWord(name);
    }
    word = MatchWord(key, length);
    if (word <= 0) entry = Identifiers->Insert(name, key);
  } else {
    entry = Identifiers->Insert(name);
  }
  if (word <= 0) {
    SetToken(tkIdentifier, TToken::EntryValue(entry), place.Line, place.Column);
    return CurrentToken;
  }
  SetToken(tkReservedWord, word, place.Line, place.Column);
  return CurrentToken;
}

// The reserved word whose packed key a name of `length` bytes (1 to 8) has, by the letter
// case that ReservedWords asks for, or -1.
inline std::int32_t TTokenStream::MatchWord(std::uint64_t key, std::int32_t length) const {
  if (!ReservedWords->CaseSensitive)
    key = LexerTables::FoldWord(key, static_cast<std::size_t>(length));
  return LexerTables::FindWordKey(key);
}

// Longest match: characters are added while the text so far is a symbol; every prefix of a
// symbol is a symbol, so the last text found is the longest one. The character that would
// make the text no symbol is looked at in the buffer and left unread, which is what reading
// it and putting it back would leave. No symbol is longer than three characters. A text is
// only looked up longer when its next byte can follow in one.
TToken* TTokenStream::ScanSymbol(std::int32_t blanks, const unsigned char* start) {
  std::int32_t number = LexerTables::SingleSymbols[*start];
  std::int32_t length = 1;
  const unsigned char* end = Source->Buffer.get() + Source->Size;
  while (LexerTables::SymbolFollowers[start[length]] && start + length < end) {
    std::int32_t longer = LexerTables::FindSymbol(std::string_view(
        reinterpret_cast<const char*>(start), static_cast<std::size_t>(length) + 1));
    if (longer <= 0) break;
    ++length;
    number = longer;
  }
  const TCompilerStream::TPlace place = ReadTokenBytes(blanks, length);
  SetToken(tkSymbol, number, place.Line, place.Column);
  return CurrentToken;
}

// What ReadDecimal leaves after a number that starts with a digit: the digits and
// underscores (which are skipped) with 32-bit wrapping, then the byte after them, when the
// text goes on, read and put back. The zero byte after the text ends the run.
TToken* TTokenStream::ScanDecimal(std::int32_t blanks, const unsigned char* start) {
  const unsigned char* p = start;
  std::uint32_t value = 0;
  for (;; ++p) {
    std::uint32_t digit = static_cast<std::uint32_t>(*p) - '0';
    if (digit < 10)
      value = value * 10 + digit;
    else if (*p != '_')
      break;
  }
  const TCompilerStream::TPlace place =
      ReadTokenBytes(blanks, static_cast<std::int32_t>(p - start));
  if (!Source->AtEnd()) Source->SaveCurrent();
  Number = static_cast<std::int32_t>(value);
  SetToken(tkInteger, Number, place.Line, place.Column);
  return CurrentToken;
}

// Blanks and comments, in any order and number. SkipBlanks stops only before a non-blank,
// so right after it only a comment can follow.
void TTokenStream::SkipSpace() {
  if (Source == nullptr) return;
  for (;;) {
    SkipBlanks();
    if (!SkipComment()) return;
  }
}

// Every blank up to the next other byte or the end of the text, line breaks and zero bytes
// included, as one run.
void TTokenStream::SkipBlanks() {
  Source->Skip(Source->RunLength([](unsigned char c) { return IsBlank(c); }));
}

// A line comment ends before its CR or LF (or at the end of the text); a block comment ends
// at the first "*/" and does not nest. A slash that begins neither is read together with
// the byte after it and put back, as matching "//" and "/*" against it does.
bool TTokenStream::SkipComment() {
  TCompilerStream* source = Source;
  std::int32_t at = source->Position;
  if (at >= source->Size || source->Buffer[at] != '/') return false;
  bool followed = at + 1 < source->Size;
  unsigned char next = source->Buffer[at + 1];
  if (followed && next == '/') {
    SkipLineComment();
    return true;
  }
  if (followed && next == '*') {
    SkipBlockComment();
    return true;
  }
  TMark mark = source->Mark();
  source->ReadChar();
  if (followed) source->ReadChar();
  source->Restore(mark);
  return false;
}

// From the "//" to the line break, which is left for SkipBlanks; the token start is the first
// slash, as matching "//" leaves it.
void TTokenStream::SkipLineComment() {
  TCompilerStream* source = Source;
  const unsigned char* start = source->Buffer.get() + source->Position;
  const unsigned char* end = source->Buffer.get() + source->Size;
  const unsigned char* p = start + 2;
  while (p < end && IsNotBreak(*p)) ++p;
  ReadTokenBytes(0, static_cast<std::int32_t>(p - start));
}

void TTokenStream::SkipBlockComment() {
  MatchText("/*");
  for (;;) {
    Source->SkipPlain(Source->RunLength([](unsigned char c) { return c != '*' && IsNotBreak(c); }));
    if (AtEnd()) Fatal(msgCommentNotClosed);
    if (Source->ReadChar() == '*' && MatchChar('/')) return;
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
  if (ReadPlainQuoted(quote)) return true;
  if (!MatchChar(quote)) return false;
  std::int32_t line = StartLine;
  std::int32_t position = StartPosition;
  Text->Assign("", 0);
  QuotedLength = 0;
  std::int32_t lineStart = -1;
  for (;;) {
    // Ordinary characters go into Text a run at a time.
    std::int32_t run = Source->RunLength(
        [quote](unsigned char c) { return c != quote && c != '\\' && c != 0 && IsNotBreak(c); });
    if (run > 0) {
      const char* plain = reinterpret_cast<const char*>(Source->Buffer.get()) + Source->Position;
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

// A quoted text without escapes and line breaks, read in one step as ReadQuoted would read
// it; false, reading nothing, for any other text.
bool TTokenStream::ReadPlainQuoted(unsigned char quote) {
  if (AtEnd()) return false;
  const unsigned char* start = Source->Buffer.get() + Source->Position;
  const unsigned char* end = Source->Buffer.get() + Source->Size;
  if (start[0] != quote) return false;
  const unsigned char* p = start + 1;
  while (p < end && *p != quote && IsPlainQuoted(*p)) ++p;
  if (p == end || *p != quote) return false;
  std::int32_t length = static_cast<std::int32_t>(p - start) - 1;
  SetText(reinterpret_cast<const char*>(start) + 1, length);
  QuotedLength = length;
  ReadTokenBytes(0, length + 2);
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
