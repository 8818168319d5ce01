// TOutputWriter: the ring of pieces between the code generator and the thread that writes
// them. The caller queues a full piece and takes a free one, making a new piece while fewer
// than RingSize exist; the thread takes the queued pieces in order, writes each outside the
// lock and puts it back among the free ones.
#include "codegen/output_writer.h"

#include <cstring>
#include <utility>

namespace {

// The thread only calls write(2); it needs little stack.
constexpr std::size_t WriterStack = std::size_t{1} << 20;

}  // namespace

TOutputWriter::TOutputWriter(const TString* name, bool ownThread) : File(name, ModeWrite) {
  if (Opened() && ownThread) Thread = StartThread(Run, this, WriterStack);
}

TOutputWriter::~TOutputWriter() { Discard(); }

void TOutputWriter::Run(void* writer) { static_cast<TOutputWriter*>(writer)->WriteQueued(); }

// The thread's loop: ends when dropping, or when finishing and nothing is left.
void TOutputWriter::WriteQueued() {
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    WorkReady.wait(guard, [this] { return Dropping || Finishing || !Queued.empty(); });
    if (Dropping || Queued.empty()) return;
    TOutputPiece piece = std::move(Queued.front());
    Queued.pop_front();
    guard.unlock();
    Write(std::string_view(piece.Data.get(), piece.Length));
    piece.Length = 0;
    guard.lock();
    Free.push_back(std::move(piece));
    PieceFree.notify_one();
  }
}

// After a failed write nothing more is written: the file is given up as a whole.
void TOutputWriter::Write(std::string_view text) {
  if (Failed) return;
  auto length = static_cast<std::int32_t>(text.size());
  if (File.Write(text.data(), length) != length) Failed = true;
}

void TOutputWriter::Queue(TOutputPiece piece) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Queued.push_back(std::move(piece));
  }
  WorkReady.notify_one();
}

// A free piece, a new one while the ring is not complete, or else the next one written.
TOutputPiece TOutputWriter::TakeFree() {
  std::unique_lock<std::mutex> guard(Lock);
  if (Free.empty() && Made + 1 < RingSize) {
    ++Made;
    guard.unlock();
    return TOutputPiece{std::unique_ptr<char[]>(new char[PieceSize]), PieceSize, 0};
  }
  PieceFree.wait(guard, [this] { return !Free.empty(); });
  TOutputPiece piece = std::move(Free.back());
  Free.pop_back();
  return piece;
}

TOutputPiece TOutputWriter::HandOver(TOutputPiece full) {
  if (Thread == nullptr) {
    Write(std::string_view(full.Data.get(), full.Length));
    full.Length = 0;
    return full;
  }
  Queue(std::move(full));
  return TakeFree();
}

void TOutputWriter::Put(std::string_view text) {
  if (Thread == nullptr) {
    Write(text);
    return;
  }
  while (!text.empty()) {
    TOutputPiece piece = TakeFree();
    piece.Length = text.size() < piece.Capacity ? text.size() : piece.Capacity;
    std::memcpy(piece.Data.get(), text.data(), piece.Length);
    text.remove_prefix(piece.Length);
    Queue(std::move(piece));
  }
}

bool TOutputWriter::Finish() {
  Stop(false);
  File.Close();
  return !Failed;
}

void TOutputWriter::Discard() {
  Stop(true);
  File.Close();
}

// Ends the thread, which first writes everything queued unless `drop`.
void TOutputWriter::Stop(bool drop) {
  if (Thread == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(Lock);
    Finishing = true;
    Dropping = drop;
  }
  WorkReady.notify_one();
  JoinThread(Thread);
  Thread = nullptr;
  Queued.clear();
}
