// TCompilerStream: the whole source text in memory, handed out one byte at a time with the
// line and column of the byte just read, a one-byte undo, and mark-and-restore through the
// public Line, Column, LastChar and PrevChar fields and the position. Owns its buffer; the
// file or stream it was filled from is released (or left to its owner) by the constructor.
// The line rules are stated once, in Advance (TakeBreak and TakeRun); ReadChar and the
// readers of whole runs (Skip, SkipPlain, ReadPlain) all go through it, so that a run read at
// once leaves exactly what reading its bytes one at a time leaves. They are inline and
// non-virtual: they are the scanner's hot path.
#pragma once

#include <cstdint>
#include <memory>

#include "support/streams.h"
#include "support/tstring.h"

class TCompilerStream final : public TStream {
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
  const char* ClassName() const override { return "TCompilerStream"; }

  // Owned: the text and at least Padding zero bytes after it (Buffer[Size] is the first of
  // them), so that a scanner may load a word of eight bytes from any position up to the
  // end, and a run over bytes of a class that excludes the zero byte stops at the end
  // without a bound; null when nothing could be read.
  static constexpr std::int32_t Padding = 8;
  // A large text lies in pages of its own, which ReleaseBefore can give back.
  struct TPages {
    std::size_t Bytes;
    void operator()(unsigned char* memory) const;
  };
  std::unique_ptr<unsigned char[], TPages> Buffer;
  // The reading state and its one-byte undo. No two fields of one size lie side by side, so
  // the compiler neither loads two of them at once nor stores them at once: every read loads
  // the fields that the read before has just stored, and a load that does not match a store
  // in place and width has to wait for it to reach the cache.
  std::int32_t Line = 1;
  unsigned char LastChar = 0;
  std::int32_t Column = 0;
  unsigned char PrevChar = 0;
  std::int32_t SavedLine = 1;
  unsigned char SavedLastChar = 0;
  std::int32_t SavedColumn = 0;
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

  // Where a byte read lies: its line and column.
  struct TPlace {
    std::int32_t Line;
    std::int32_t Column;
  };

  static constexpr bool IsBreak(unsigned char c) { return c == 13 || c == 10; }

  // What a caller knows of the bytes it hands to Advance: anything; no CR or LF among them;
  // no CR or LF among them nor just before them (the mark's LastChar).
  enum TRun { rnAny, rnPlain, rnOnLine };

  // The line rules: moves the mark over the n bytes from `bytes` on. CR LF, LF CR, a lone CR
  // and a lone LF each end one line; the break characters take columns in the line they
  // end, and a line is entered when its first other character is read. Bytes other than
  // breaks are taken a run at a time (TakeRun), each break on its own (TakeBreak); what the
  // caller knows of the bytes spares the tests it makes unnecessary.
  template <TRun run = rnAny>
  static void Advance(TMark& at, const unsigned char* bytes, std::int32_t n) {
    at.Position += n;
    if constexpr (run != rnAny) {
      if (n > 0) TakeRun<run>(at, bytes, n);
    } else {
      const unsigned char* p = bytes;
      const unsigned char* end = bytes + n;
      while (p < end) {
        if (IsBreak(*p)) {
          TakeBreak(at, *p++);
          continue;
        }
        const unsigned char* q = p + 1;
        while (q < end && !IsBreak(*q)) ++q;
        TakeRun<rnPlain>(at, p, static_cast<std::int32_t>(q - p));
        p = q;
      }
    }
  }

  // The byte at the position as 0 to 255, then one step on.
  std::int32_t ReadChar() {
    // Past the text only zero bytes are seen, however far a caller reads.
    const unsigned char c = (Buffer && Position < Size) ? Buffer[Position] : 0;
    SaveCurrent();
    TMark at = Mark();
    Advance(at, &c, 1);
    Restore(at);
    return c;
  }

  // Undoes the most recent read. Only one level exists.
  void UnreadChar() {
    Line = SavedLine;
    Column = SavedColumn;
    LastChar = SavedLastChar;
    PrevChar = SavedPrevChar;
    --Position;
  }

  // Reads n bytes of the text (none for n <= 0), leaving every field as n calls of ReadChar
  // would: the undo goes back over the last byte alone.
  void Skip(std::int32_t n) { ReadBytes<rnAny>(n); }
  // Skip for bytes that hold no CR or LF.
  void SkipPlain(std::int32_t n) { ReadBytes<rnPlain>(n); }

  // SkipPlain of skip + length bytes (length >= 1) that returns where the byte after the
  // first `skip` lies: the start of a token of `length` bytes after as many blanks.
  TPlace ReadPlain(std::int32_t skip, std::int32_t length) {
    const unsigned char* p = Buffer.get() + Position;
    const std::int32_t n = skip + length;
    TMark at = Mark();
    TMark before = at;
    if (n > 1) {
      // All but the last byte as one run, so that the line is entered once; the last byte
      // follows a byte of the run, which is no line break.
      Advance<rnPlain>(at, p, n - 1);
      before = at;
      Advance<rnOnLine>(at, p + n - 1, 1);
    } else {
      Advance<rnPlain>(at, p, 1);
    }
    Commit(at, before);
    // The bytes hold no line break, so the token lies on the line the run ends on and each
    // of its bytes takes one column.
    return TPlace{at.Line, at.Column - length + 1};
  }

  // What reading one more byte and undoing the read leaves: the saved fields equal the
  // current ones.
  void SaveCurrent() {
    SavedLine = Line;
    SavedColumn = Column;
    SavedLastChar = LastChar;
    SavedPrevChar = PrevChar;
  }

  // The length of the run of bytes from the position on for which in(c) holds. When in is
  // false for CR and LF, the run can be passed to SkipPlain.
  template <class F>
  std::int32_t RunLength(F&& in) const {
    if (!Buffer) return 0;
    const unsigned char* p = Buffer.get() + Position;
    const unsigned char* end = Buffer.get() + Size;
    const unsigned char* q = p;
    while (q < end && in(*q)) ++q;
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
  // The text before `position` is never read again: its memory goes back to the system a
  // few megabytes at a time, so that a long source is not held whole while it is compiled.
  // Nothing reads there afterwards (it would find zero bytes, or a mapped file's own).
  void ReleaseBefore(std::int32_t position);
  // At or past the size (the base class asks for equality).
  std::int32_t Eof() override { return AtEnd() ? 1 : 0; }

 private:
  bool MapFrom(TFileStream* file, std::string_view name);
  void LoadFrom(TStream* source);
  // Where the text released by ReleaseBefore ends.
  std::int32_t ReleasedUpTo = 0;

  template <TRun run>
  void ReadBytes(std::int32_t n) {
    if (n <= 0) return;
    const unsigned char* p = Buffer.get() + Position;
    TMark at = Mark();
    Advance<run>(at, p, n - 1);
    const TMark before = at;
    Advance<run>(at, p + n - 1, 1);
    Commit(at, before);
  }

  // Advance over one CR or LF, the position aside.
  static void TakeBreak(TMark& at, unsigned char c) {
    ++at.Column;
    // CR and LF differ in three bits only.
    const unsigned char other = c ^ 7;
    if (at.LastChar == c || (at.LastChar == other && at.PrevChar == c)) {
      // A second break character that does not pair with the first ends a blank line;
      // clearing the byte before it keeps a third one from pairing with this one.
      ++at.Line;
      at.Column = 1;
      at.PrevChar = 0;
    } else {
      at.PrevChar = at.LastChar;
    }
    at.LastChar = c;
  }

  // Advance over k >= 1 bytes that are no CR or LF, the position aside: only the first can
  // enter a line, and each takes a column.
  template <TRun run>
  static void TakeRun(TMark& at, const unsigned char* bytes, std::int32_t k) {
    if (run != rnOnLine && IsBreak(at.LastChar)) {
      ++at.Line;
      at.Column = 0;
    }
    at.Column += k;
    at.PrevChar = k > 1 ? bytes[k - 2] : at.LastChar;
    at.LastChar = bytes[k - 1];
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
};
