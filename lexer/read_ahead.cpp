// TReadAhead: the scanner's thread and the ring of chunks between it and the parser's stream.
// Items are handed over a chunk at a time through the two counters, so the threads share no
// lock on the way; the scanner runs at most ChunkCount chunks ahead and, once the ring is
// full, sleeps until half of it is free again. The lock only pairs a sleeper's last look at
// the counters with the other side's wake-up, and guards the rare events: the wait after an
// "asm" word, the end of the scanner, the order to stop.
#include "lexer/read_ahead.h"

#include "lexer/token_stream.h"

namespace {

// The scanner does not recurse; its frames are small.
constexpr std::size_t ScannerStack = std::size_t{1} << 20;

// One round of waiting for the other thread: tells the processor that this is a spin.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

std::unique_ptr<TReadAhead> TReadAhead::Start(TTokenStream* owner) {
  std::unique_ptr<TReadAhead> ahead(new TReadAhead(owner));
  ahead->Thread = StartThread(RunScanner, ahead.get(), ScannerStack);
  if (ahead->Thread == nullptr) return nullptr;
  return ahead;
}

TReadAhead::TReadAhead(TTokenStream* owner)
    : Owner(owner), StartState(owner->Source->State()), Chunks(new TChunk[ChunkCount]) {}

TReadAhead::~TReadAhead() {
  Stopping.store(true);
  Wake(ScannerWake);
  JoinThread(Thread);
}

// Under the lock, so that a sleeper that has just found nothing to do is already waiting.
void TReadAhead::Wake(std::condition_variable& sleeper) {
  std::lock_guard<std::mutex> guard(Lock);
  sleeper.notify_one();
}

// Gives the chunk just read back and goes on with the next one; null when there will be
// none (the scanner waits after an "asm" word, or has ended) and every item has been taken.
const TReadAhead::TItem* TReadAhead::TakeFromNextChunk() {
  if (Reading != nullptr) {
    Reading = nullptr;
    Released.store(++Taking);
    if (ScannerSleeping.load() && Published.load() - Taking <= ChunkCount / 2) Wake(ScannerWake);
  }
  if (Published.load(std::memory_order_acquire) <= Taking && !AwaitChunk()) return nullptr;
  Reading = &Chunks[Taking % ChunkCount];
  ReadCount = Reading->Count;
  ReadIndex = 1;
  return &Reading->Items[0];
}

// Waits until chunk Taking is published; false when none will come first. The scanner
// publishes a chunk every few microseconds, so the parser's stream looks again for a while
// before it sleeps; asleep, it is woken once a batch of chunks is ready, not for every one,
// since each wake-up costs both threads a system call.
bool TReadAhead::AwaitChunk() {
  for (std::int32_t round = 0; round < SpinRounds; ++round) {
    if (Published.load(std::memory_order_acquire) > Taking) return true;
    Relax();
  }
  std::unique_lock<std::mutex> lock(Lock);
  WakeParserAt.store(Taking + WakeBatch);
  ParserSleeping.store(true);
  ParserWake.wait(lock, [this] { return Published.load() >= Taking + WakeBatch || Waiting || Finished; });
  ParserSleeping.store(false);
  return Published.load() > Taking;
}

bool TReadAhead::WaitsAfterTaken() {
  if (Reading == nullptr || ReadIndex < ReadCount) return false;
  std::lock_guard<std::mutex> guard(Lock);
  return Waiting && Published.load() == Taking + 1;
}

void TReadAhead::Resume(const TCompilerStream::TState& state) {
  Reading = nullptr;
  ReadIndex = ReadCount = 0;
  Released.store(++Taking);
  std::lock_guard<std::mutex> guard(Lock);
  ResumeState = state;
  Resumed = true;
  ScannerWake.notify_one();
}

void TReadAhead::RunScanner(void* self) { static_cast<TReadAhead*>(self)->Scan(); }

void TReadAhead::Scan() {
  try {
    Scanner = std::make_unique<TTokenStream>(*Owner, StartState);
    ScanItems();
  } catch (const TStopped&) {
  } catch (...) {
    // Anything but a scanning error (memory): the parser's stream scans on by itself from
    // the last item it takes.
  }
  Scanner.reset();
  std::lock_guard<std::mutex> guard(Lock);
  Finished = true;
  ParserWake.notify_one();
}

// Until the end of the text, a fatal error or the order to stop.
void TReadAhead::ScanItems() {
  for (;;) {
    const TToken* token = nullptr;
    try {
      token = Scanner->NextToken();
    } catch (const TTokenStream::TScanFatal& fatal) {
      TItem& item = NextSlot();
      item.What = ikFatal;
      item.Value = fatal.Message;
      item.State = fatal.State;
      Publish(false);
      return;
    }
    TItem& item = NextSlot();
    item.State = Scanner->Source->State();
    if (token == nullptr) {
      item.What = ikEnd;
      Publish(false);
      return;
    }
    item.Value = token->Value;
    item.Line = token->Line;
    item.Position = token->Position;
    item.Kind = token->Kind;
    item.What = ikToken;
    if (token->Kind == tkReservedWord && token->Value == rwAsm)
      PublishAndWait();
    else if (FillCount == ChunkItems)
      Publish(true);
  }
}

// Publishes the chunk being filled; unless it is the last one, makes sure that the next one
// is neither unread nor the one being read.
void TReadAhead::Publish(bool more) {
  if (Stopping.load(std::memory_order_relaxed)) throw TStopped{};
  Chunks[Filling % ChunkCount].Count = FillCount;
  FillCount = 0;
  Published.store(++Filling);
  if (ParserSleeping.load() && Filling >= WakeParserAt.load()) Wake(ParserWake);
  if (more && Filling - Released.load(std::memory_order_acquire) >= ChunkCount) AwaitRoom();
}

// Sleeps until half the ring is free, so that the scanner is woken once for every half ring
// rather than for every chunk.
void TReadAhead::AwaitRoom() {
  std::unique_lock<std::mutex> lock(Lock);
  ScannerSleeping.store(true);
  ScannerWake.wait(
      lock, [this] { return Stopping.load() || Filling - Released.load() <= ChunkCount / 2; });
  ScannerSleeping.store(false);
  if (Stopping.load()) throw TStopped{};
}

// Publishes the chunk that ends with an "asm" word and waits for the parser's stream to read
// its raw text (Resume) or to end the read-ahead.
void TReadAhead::PublishAndWait() {
  Chunks[Filling % ChunkCount].Count = FillCount;
  FillCount = 0;
  {
    std::unique_lock<std::mutex> lock(Lock);
    Published.store(++Filling);
    Waiting = true;
    ParserWake.notify_one();
    ScannerWake.wait(lock, [this] { return Stopping.load() || Resumed; });
    Waiting = false;
    Resumed = false;
    if (Stopping.load()) throw TStopped{};
    Scanner->Source->SetState(ResumeState);
  }
  if (Filling - Released.load(std::memory_order_acquire) >= ChunkCount) AwaitRoom();
}
