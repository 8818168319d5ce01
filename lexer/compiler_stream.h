// TCompilerStream: the whole source text in memory, handed out one byte at a time with the
// line and column of the byte just read, a one-byte undo, and mark-and-restore through the
// public Line, Column, LastChar and PrevChar fields and the position. Owns its buffer; the
// file or stream it was filled from is released (or left to its owner) by the constructor.
// ReadChar, UnreadChar and the tests of the end are inline and non-virtual: they are the
// scanner's hot path.
#pragma once

#include <cstdint>

#include "support/streams.h"
#include "support/tstring.h"

class TCompilerStream : public TStream {
 public:
  // Status of a stream built from no stream at all.
  static constexpr std::int32_t StatusNoStream = 3;
  // Status of a source of 2 GB or more: positions and sizes of a source are 32-bit, so such
  // a source is refused before anything is read.
  static constexpr std::int32_t StatusTooLarge = 6;

  explicit TCompilerStream(const char* fileName);
  explicit TCompilerStream(const TString* fileName);
  // From another stream, read from its current position (null: status 3).
  explicit TCompilerStream(TStream* source);
  ~TCompilerStream() override;
  const char* ClassName() const override { return "TCompilerStream"; }

  // Owned: Size + 1 bytes, the last one zero; null when nothing could be read.
  unsigned char* Buffer = nullptr;
  std::int32_t Line = 1;
  std::int32_t Column = 0;
  std::int32_t SavedLine = 1;
  std::int32_t SavedColumn = 0;
  unsigned char LastChar = 0;
  unsigned char PrevChar = 0;
  unsigned char SavedLastChar = 0;
  unsigned char SavedPrevChar = 0;

  // A recorded reading state for multi-character look-ahead. The saved fields of the
  // one-byte undo play no part, so a mark may span any number of reads.
  struct TMark {
    std::int32_t Line;
    std::int32_t Column;
    std::int32_t Position;
    unsigned char LastChar;
    unsigned char PrevChar;
  };

  // The byte at the position as 0 to 255, then one step on. CR LF, LF CR, a lone CR and a
  // lone LF each end one line; the break characters take columns in the line they end, and
  // a line is entered when its first other character is read.
  std::int32_t ReadChar() {
    // Past the text only zero bytes are seen, however far a caller reads.
    unsigned char c = (Buffer && Position < Size) ? Buffer[Position] : 0;
    ++Position;
    SavedLine = Line;
    SavedColumn = Column;
    SavedLastChar = LastChar;
    SavedPrevChar = PrevChar;
    ++Column;
    bool isBreak = c == 13 || c == 10;
    bool lastBreak = LastChar == 13 || LastChar == 10;
    if (!isBreak && lastBreak) {
      ++Line;
      Column = 1;
    } else if ((c == 13 && (LastChar == 13 || (LastChar == 10 && PrevChar == 13))) ||
               (c == 10 && (LastChar == 10 || (LastChar == 13 && PrevChar == 10)))) {
      // A second break character that does not pair with the first ends a blank line;
      // clearing LastChar keeps a third one from pairing with this one.
      ++Line;
      Column = 1;
      LastChar = 0;
    }
    PrevChar = LastChar;
    LastChar = c;
    return c;
  }

  // Undoes the most recent ReadChar. Only one level exists.
  void UnreadChar() {
    Line = SavedLine;
    Column = SavedColumn;
    LastChar = SavedLastChar;
    PrevChar = SavedPrevChar;
    --Position;
  }

  // Reads n bytes, none of them CR or LF, leaving every field as n calls of ReadChar would.
  // The caller has seen the bytes in Buffer, so they lie within the text.
  void SkipPlain(std::int32_t n) {
    if (n < 3) {
      for (; n > 0; --n) ReadChar();
      return;
    }
    // The first read may enter a new line; after it every byte only adds a column.
    ReadChar();
    --n;
    Position += n;
    Column += n;
    LastChar = Buffer[Position - 1];
    PrevChar = Buffer[Position - 2];
    SavedLine = Line;
    SavedColumn = Column - 1;
    SavedLastChar = PrevChar;
    SavedPrevChar = Buffer[Position - 3];
  }

  // The length of the run of bytes from the position on for which plain(c) holds; plain must
  // be false for CR and LF, so the run can be passed to SkipPlain.
  template <class F>
  std::int32_t PlainRun(F&& plain) const {
    if (!Buffer) return 0;
    const unsigned char* p = Buffer + Position;
    const unsigned char* end = Buffer + Size;
    const unsigned char* q = p;
    while (q < end && plain(*q)) ++q;
    return static_cast<std::int32_t>(q - p);
  }

  // The byte that ReadChar would return next, without reading it.
  std::int32_t PeekChar() const { return (Buffer && Position < Size) ? Buffer[Position] : 0; }
  bool AtEnd() const { return Position >= Size; }

  TMark Mark() const { return TMark{Line, Column, Position, LastChar, PrevChar}; }
  void Restore(const TMark& mark) {
    Line = mark.Line;
    Column = mark.Column;
    Position = mark.Position;
    LastChar = mark.LastChar;
    PrevChar = mark.PrevChar;
  }

  std::int32_t GetPosition() override { return Position; }
  // At or past the size (the base class asks for equality).
  std::int32_t Eof() override { return AtEnd() ? 1 : 0; }

 private:
  void LoadFrom(TStream* source);
};
