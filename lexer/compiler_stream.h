// TCompilerStream: the whole source text in memory, handed out one byte at a time with the
// line and column of the byte just read, a one-byte undo, and mark-and-restore through the
// public Line, Column, LastChar and PrevChar fields and Seek.
#pragma once

#include <cstdint>

#include "support/streams.h"
#include "support/tstring.h"

class TCompilerStream : public TStream {
 public:
  explicit TCompilerStream(const char* fileName);
  explicit TCompilerStream(const TString* fileName);
  // From another stream (null: status 3).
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

  // Inline: this is the scanner's hot path.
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
      ++Line;
      Column = 1;
      LastChar = 0;
    }
    PrevChar = LastChar;
    LastChar = c;
    return c;
  }
  void UnreadChar();
  std::int32_t GetPosition() override { return Position; }
  std::int32_t Eof() override { return Position >= Size ? 1 : 0; }
};
