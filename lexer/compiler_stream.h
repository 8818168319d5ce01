// TCompilerStream: the whole source text in memory, handed out one byte at a time with the
// line and column of the byte just read, a one-byte undo, and mark-and-restore through the
// public Line, Column, LastChar and PrevChar fields and the position. Owns its buffer; the
// file or stream it was filled from is released (or left to its owner) by the constructor.
// ReadChar, UnreadChar, the steps over whole runs and the tests of the end are inline and
// non-virtual: they are the scanner's hot path. ReadChar states the line rules byte by
// byte; every faster step (StepChar, StepBreak, StepPlain on a mark, ReadPlain, ReadBreak)
// must leave exactly what the same bytes read one at a time leave.
#pragma once

#include <cstdint>

#include "support/streams.h"
#include "support/tstring.h"

// On cache lines of its own: a scanner writes the reading state for every token, and a
// neighbour in the same line used on another processor would make those writes wait.
class alignas(64) TCompilerStream : public TStream {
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
  // Over the text of another stream, which keeps the buffer and must outlive this one; the
  // reading state starts at the beginning of the text.
  struct TBorrowText {};
  TCompilerStream(const TCompilerStream& text, TBorrowText);
  ~TCompilerStream() override;
  const char* ClassName() const override { return "TCompilerStream"; }

  // Owned: the text and at least Padding zero bytes after it (Buffer[Size] is the first of
  // them), so that a scanner may load a word of eight bytes from any position up to the
  // end; null when nothing could be read.
  static constexpr std::int32_t Padding = 8;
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

  // The whole reading state, the one-byte undo included: what a scanner on another thread
  // hands over so that this stream continues exactly where that one stands.
  struct TState {
    std::int32_t Line;
    std::int32_t Column;
    std::int32_t Position;
    std::int32_t SavedLine;
    std::int32_t SavedColumn;
    unsigned char LastChar;
    unsigned char PrevChar;
    unsigned char SavedLastChar;
    unsigned char SavedPrevChar;
  };

  TState State() const {
    return TState{Line,     Column,   Position,      SavedLine,    SavedColumn,
                  LastChar, PrevChar, SavedLastChar, SavedPrevChar};
  }
  void SetState(const TState& state) {
    Line = state.Line;
    Column = state.Column;
    Position = state.Position;
    SavedLine = state.SavedLine;
    SavedColumn = state.SavedColumn;
    LastChar = state.LastChar;
    PrevChar = state.PrevChar;
    SavedLastChar = state.SavedLastChar;
    SavedPrevChar = state.SavedPrevChar;
  }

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

  // Moving a mark on as ReadChar moves the stream, so that a scanner can pass over a run of
  // bytes in local variables and hand the outcome back once through Commit. StepChar takes
  // one byte other than CR and LF, StepBreak one CR or LF, StepPlain n >= 1 bytes of the
  // buffer from the mark's position on, none of them CR or LF (only the first of them can
  // enter a new line; every later one adds a column).
  static void StepChar(TMark& at, unsigned char c) {
    bool enters = at.LastChar == 13 || at.LastChar == 10;
    at.Line += enters ? 1 : 0;
    at.Column = enters ? 1 : at.Column + 1;
    at.PrevChar = at.LastChar;
    at.LastChar = c;
    ++at.Position;
  }

  static void StepBreak(TMark& at, unsigned char c) {
    ++at.Position;
    ++at.Column;
    unsigned char other = c == 13 ? 10 : 13;
    if (at.LastChar == c || (at.LastChar == other && at.PrevChar == c)) {
      // A second break character that does not pair with the first ends a blank line;
      // clearing the previous byte keeps a third one from pairing with this one.
      ++at.Line;
      at.Column = 1;
      at.PrevChar = 0;
    } else {
      at.PrevChar = at.LastChar;
    }
    at.LastChar = c;
  }

  static void StepPlain(TMark& at, const unsigned char* buffer, std::int32_t n) {
    StepChar(at, buffer[at.Position]);
    if (n > 1) {
      at.Position += n - 1;
      at.Column += n - 1;
      at.PrevChar = buffer[at.Position - 2];
      at.LastChar = buffer[at.Position - 1];
    }
  }

  // The stream at the mark `at`, with `before` (the state ahead of the last byte read) as
  // the one-byte undo.
  void Commit(const TMark& at, const TMark& before) {
    Restore(at);
    SavedLine = before.Line;
    SavedColumn = before.Column;
    SavedLastChar = before.LastChar;
    SavedPrevChar = before.PrevChar;
  }

  // Reads n >= 1 bytes, none of them CR or LF, leaving every field as n calls of ReadChar
  // would; the caller has seen the bytes in Buffer, so they lie within the text. Only the
  // first byte can enter a new line, and the undo goes back over the last byte alone.
  void ReadPlain(std::int32_t n) {
    if (LastChar == 13 || LastChar == 10)
      ReadAfterBreak(n);
    else if (n > 1)
      ReadOnLine(n);
    else
      ReadOneOnLine();
  }

  // ReadPlain of one byte on the line of the byte before it.
  void ReadOneOnLine() {
    const unsigned char last = LastChar;
    const unsigned char first = Buffer[Position];
    SaveCurrent();
    ++Column;
    ++Position;
    PrevChar = last;
    LastChar = first;
  }

  // ReadPlain of more than one byte on the line of the byte before them.
  void ReadOnLine(std::int32_t n) {
    const std::int32_t column = Column + n;
    const std::int32_t position = Position + n;
    const std::int32_t line = Line;
    const unsigned char* end = Buffer + position;
    const unsigned char first = end[-1];
    const unsigned char second = end[-2];
    const unsigned char third = n > 2 ? end[-3] : LastChar;
    SavedLine = line;
    SavedColumn = column - 1;
    Column = column;
    Position = position;
    SavedLastChar = second;
    SavedPrevChar = third;
    LastChar = first;
    PrevChar = second;
  }

  // ReadPlain right after a line break: the first byte enters the next line. All fields
  // are read before any is written.
  void ReadAfterBreak(std::int32_t n) {
    const std::int32_t line = Line;
    const std::int32_t column = Column;
    const std::int32_t position = Position + n;
    const unsigned char last = LastChar;
    const unsigned char prev = PrevChar;
    const unsigned char* end = Buffer + position;
    const unsigned char first = end[-1];
    if (n > 1) {
      const unsigned char second = end[-2];
      SavedLine = line + 1;
      SavedColumn = n - 1;
      SavedLastChar = second;
      SavedPrevChar = n > 2 ? end[-3] : last;
      PrevChar = second;
    } else {
      SavedLine = line;
      SavedColumn = column;
      SavedLastChar = last;
      SavedPrevChar = prev;
      PrevChar = last;
    }
    Line = line + 1;
    Column = n;
    Position = position;
    LastChar = first;
  }

  // Reads the CR or LF byte c at the position, leaving every field as ReadChar would.
  void ReadBreak(unsigned char c) {
    TMark at = Mark();
    StepBreak(at, c);
    Commit(at, Mark());
  }

  // Reads the line end at the position, which follows a byte that is no line break: CR LF
  // or LF CR as one pair, else the one CR or LF there. Returns the number of bytes read.
  std::int32_t ReadLineEnd() {
    const unsigned char first = Buffer[Position];
    const unsigned char second = Buffer[Position + 1];
    const unsigned char last = LastChar;
    SaveCurrent();
    // CR and LF differ in three bits only.
    if (second == (first ^ 7)) {
      SavedColumn = Column + 1;
      SavedLastChar = first;
      SavedPrevChar = last;
      Column += 2;
      Position += 2;
      PrevChar = first;
      LastChar = second;
      return 2;
    }
    ++Column;
    ++Position;
    PrevChar = last;
    LastChar = first;
    return 1;
  }

  // Like ReadPlain for any n, none read for n <= 0.
  void SkipPlain(std::int32_t n) {
    if (n > 0) ReadPlain(n);
  }

  // What reading one more byte and undoing the read leaves: the saved fields equal the
  // current ones.
  void SaveCurrent() {
    SavedLine = Line;
    SavedColumn = Column;
    SavedLastChar = LastChar;
    SavedPrevChar = PrevChar;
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
  bool OwnsBuffer = true;
  // Non-zero when the buffer is a large block (its size), which goes back as one.
  std::size_t BlockBytes = 0;
  void LoadFrom(TStream* source);
  void AllocateBuffer(std::size_t bytes);
};
