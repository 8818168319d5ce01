// TOutputWriter: writes the assembly file the code generator streams, on a thread of its own,
// so that the generator hands over a full buffer and goes on in a free one while the system
// copies the text. Owns the file, the thread and the ring of buffers (pieces); writes pieces
// in the order handed over, keeps the first failed write for Finish and drops all after it.
// Without a thread it writes each piece at once. One thread at a time calls it; removing the
// file by name is left to the caller.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "support/services.h"
#include "support/streams.h"
#include "support/tstring.h"

// A buffer of Capacity bytes, of which the first Length hold text.
struct TOutputPiece {
  std::unique_ptr<char[]> Data;
  std::size_t Capacity = 0;
  std::size_t Length = 0;
};

class TOutputWriter final {
 public:
  // The size of the pieces the writer makes, and how many pieces there are at most, the one
  // being filled by the caller included; the caller waits only when all the others are
  // queued or being written.
  static constexpr std::size_t PieceSize = std::size_t{1} << 20;
  static constexpr std::size_t RingSize = 4;

  // Creates (or truncates) the file; with ownThread, starts the thread that writes it. When
  // the thread cannot be started, the writer writes synchronously.
  TOutputWriter(const TString* name, bool ownThread);
  // As Discard, when neither Finish nor Discard was called.
  ~TOutputWriter();
  TOutputWriter(const TOutputWriter&) = delete;
  TOutputWriter& operator=(const TOutputWriter&) = delete;

  // Whether the file was created; when not, nothing else may be called.
  bool Opened() const { return File.Status == 0 && File.Handle != InvalidHandle; }
  bool Threaded() const { return Thread != nullptr; }

  // Queues `full` after the text handed over before it and returns an empty piece to fill
  // next, of PieceSize bytes or more (a large piece handed over may come back).
  TOutputPiece HandOver(TOutputPiece full);
  // Queues a copy of `text`, in pieces of the ring.
  void Put(std::string_view text);
  // Waits until everything queued is written, then closes the file. False when any write
  // failed.
  bool Finish();
  // Stops writing, drops what is still queued and closes the file; it is not removed.
  void Discard();

 private:
  TFileStream File;
  // Owned; null when writing synchronously, and once finished or discarded.
  TThread* Thread = nullptr;

  std::mutex Lock;
  // The thread waits on WorkReady for a queued piece or the end; the caller waits on
  // PieceFree for a free piece.
  std::condition_variable WorkReady;
  std::condition_variable PieceFree;
  // Guarded by Lock (the writer's own when there is no thread).
  std::deque<TOutputPiece> Queued;
  std::vector<TOutputPiece> Free;
  // How many pieces the writer made; with the caller's first one there are at most RingSize.
  std::size_t Made = 0;
  // Finishing: write what is queued and end. Dropping: end after the write under way.
  bool Finishing = false;
  bool Dropping = false;
  // Set by the first write that fails; the thread's own until it has ended, when Finish
  // reads it.
  bool Failed = false;

  static void Run(void* writer);
  void WriteQueued();
  void Write(std::string_view text);
  void Queue(TOutputPiece piece);
  TOutputPiece TakeFree();
  void Stop(bool drop);
};
