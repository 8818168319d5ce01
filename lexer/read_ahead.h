// TReadAhead: scans the tokens of a source on a second thread, ahead of the parser. A scanner
// of its own (a TTokenStream over the same text, interning in the same name tables) fills a
// ring of chunks; the parser's stream takes each item together with the reading state the
// scanner had right after it, so that diagnostics, the "asm" text and the line count see
// exactly the stream that scanning on the parser's thread would have left.
// Three things keep the result identical to scanning in place:
// - while it runs, only the scanner touches the name tables (the parser's stream interns
//   nothing of its own then), so every name is entered in source order;
// - the scanner stops after every "asm" word and waits: the parser's stream reads the raw
//   text itself and hands the state after it back (Resume); a parser that wants the token
//   after the word instead ends the read-ahead and scans on by itself;
// - a fatal error of the scanner travels as an item and is reported when the parser's
//   stream reaches it, with the state at which it was found.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lexer/compiler_stream.h"
#include "lexer/token.h"
#include "support/services.h"

class TTokenStream;

class TReadAhead {
 public:
  enum TItemKind : std::int32_t { ikToken, ikEnd, ikFatal };

  // One scanned item and the reading state right after it; for ikFatal, Value is the
  // message number and State the state at which the error was found.
  struct TItem {
    TTokenValue Value;
    std::int32_t Line;
    std::int32_t Position;
    std::int32_t Kind;
    std::int32_t What;
    TCompilerStream::TState State;
  };

  // Starts scanning from the owner's current reading state (tokens waiting on the owner's
  // push-back stack stay the owner's); null when no thread could be started.
  static std::unique_ptr<TReadAhead> Start(TTokenStream* owner);
  // Stops the scanner wherever it is and waits for its thread.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // The next item, valid until the next call; null when every item has been taken and no
  // more will come before the scanner is told to go on: it waits after an "asm" word, or it
  // failed for want of memory. The parser's stream then scans on by itself.
  const TItem* Take() {
    if (ReadIndex < ReadCount) return &Reading->Items[ReadIndex++];
    return TakeFromNextChunk();
  }
  // Whether the last item taken is the "asm" word the scanner waits after.
  bool WaitsAfterTaken();
  // Lets the waiting scanner go on from the given state (after the raw text of the "asm").
  void Resume(const TCompilerStream::TState& state);

 private:
  static constexpr std::int32_t ChunkItems = 256;
  static constexpr std::int32_t ChunkCount = 32;
  // A parser's stream that ran out of chunks looks again this many times before it sleeps,
  // and then sleeps until this many chunks are ready (or no more will come first).
  static constexpr std::int32_t SpinRounds = 2000;
  static constexpr std::int32_t WakeBatch = ChunkCount / 4;
  struct TChunk {
    TItem Items[ChunkItems];
    std::int32_t Count;
  };
  // Thrown by the scanner when it was told to stop.
  struct TStopped {};

  explicit TReadAhead(TTokenStream* owner);
  const TItem* TakeFromNextChunk();
  bool AwaitChunk();
  static void RunScanner(void* self);
  void Scan();
  void ScanItems();
  TItem& NextSlot() { return Chunks[Filling % ChunkCount].Items[FillCount++]; }
  void Publish(bool more);
  void PublishAndWait();
  void AwaitRoom();
  void Wake(std::condition_variable& sleeper);

  // Borrowed: the parser's stream, and the state the scanner starts from.
  const TTokenStream* Owner;
  TCompilerStream::TState StartState;
  // The scanner's own, made on its thread, so that the fields it writes for every token lie
  // in memory of that thread and share no cache line with the parser's.
  std::unique_ptr<TTokenStream> Scanner;
  std::unique_ptr<TChunk[]> Chunks;
  TThread* Thread = nullptr;

  // Chunks are handed over through two counters, each written by one side only and kept on
  // a cache line of its own: chunks published by the scanner and chunks given back by the
  // parser's stream (the one being read is neither). A side that has to wait says so in its
  // flag and sleeps on its condition; the other side wakes it under the lock.
  alignas(64) std::atomic<std::uint64_t> Published{0};
  std::atomic<bool> ScannerSleeping{false};
  alignas(64) std::atomic<std::uint64_t> Released{0};
  std::atomic<bool> ParserSleeping{false};
  // The chunk count at which a sleeping parser's stream is woken.
  std::atomic<std::uint64_t> WakeParserAt{0};
  std::atomic<bool> Stopping{false};

  alignas(64) std::mutex Lock;
  std::condition_variable ScannerWake;
  std::condition_variable ParserWake;
  // Guarded by Lock: the scanner waits after an "asm" word; the state to go on from once it
  // may; the scanner's thread has nothing more to publish.
  bool Waiting = false;
  bool Resumed = false;
  TCompilerStream::TState ResumeState{};
  bool Finished = false;

  // The scanner's own: the chunk it fills and how many items it holds.
  alignas(64) std::uint64_t Filling = 0;
  std::int32_t FillCount = 0;
  // The parser's own: the chunk being read, if any, its number and how far it is read.
  alignas(64) TChunk* Reading = nullptr;
  std::uint64_t Taking = 0;
  std::int32_t ReadIndex = 0;
  std::int32_t ReadCount = 0;
};
