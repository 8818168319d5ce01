// TReadAhead: the scanner's thread and the ring of chunks between it and the parser's stream.
// Items are handed over a chunk at a time, so the two threads meet once every ChunkItems
// tokens; the scanner runs at most ChunkCount chunks ahead and then waits for room.
#include "lexer/read_ahead.h"

#include "lexer/token_stream.h"

namespace {

// The scanner does not recurse; its frames are small.
constexpr std::size_t ScannerStack = std::size_t{1} << 20;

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
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  ScannerWake.notify_one();
  JoinThread(Thread);
}

// Gives the chunk just read back and waits for the next one; null when there will be none
// (the scanner waits after an "asm" word, or has ended) and every item has been taken.
const TReadAhead::TItem* TReadAhead::TakeFromNextChunk() {
  std::unique_lock<std::mutex> lock(Lock);
  if (Reading != nullptr) {
    ++Released;
    Reading = nullptr;
    if (RoomWanted && Published - Released <= ChunkCount / 2) ScannerWake.notify_one();
  }
  ParserWake.wait(lock, [this] { return Published > Released || Waiting || Finished; });
  if (Published == Released) return nullptr;
  Reading = &Chunks[Released % ChunkCount];
  ReadCount = Reading->Count;
  ReadIndex = 1;
  return &Reading->Items[0];
}

bool TReadAhead::WaitsAfterTaken() {
  if (Reading == nullptr || ReadIndex < ReadCount) return false;
  std::lock_guard<std::mutex> guard(Lock);
  return Waiting && Published == Released + 1;
}

void TReadAhead::Resume(const TCompilerStream::TState& state) {
  std::lock_guard<std::mutex> guard(Lock);
  ++Released;
  Reading = nullptr;
  ReadIndex = ReadCount = 0;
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

// The slot after the last one filled; the chunk is published once full, so there is one.
TReadAhead::TItem& TReadAhead::NextSlot() {
  return Chunks[Published % ChunkCount].Items[FillCount++];
}

// Publishes the chunk being filled; unless it is the last one, waits for room for the next.
void TReadAhead::Publish(bool more) {
  std::unique_lock<std::mutex> lock(Lock);
  Chunks[Published % ChunkCount].Count = FillCount;
  ++Published;
  FillCount = 0;
  ParserWake.notify_one();
  if (more) WaitForRoom(lock);
}

// Publishes the chunk that ends with an "asm" word and waits for the parser's stream to read
// its raw text (Resume) or to end the read-ahead.
void TReadAhead::PublishAndWait() {
  std::unique_lock<std::mutex> lock(Lock);
  Chunks[Published % ChunkCount].Count = FillCount;
  ++Published;
  FillCount = 0;
  Waiting = true;
  ParserWake.notify_one();
  ScannerWake.wait(lock, [this] { return Stopping || Resumed; });
  Waiting = false;
  Resumed = false;
  if (Stopping) throw TStopped{};
  Scanner->Source->SetState(ResumeState);
  WaitForRoom(lock);
}

// The next chunk to fill must be neither unread nor the one being read. A full ring is left
// to drain to half, so that the scanner is woken once for every half ring, not every chunk.
void TReadAhead::WaitForRoom(std::unique_lock<std::mutex>& lock) {
  if (!Stopping && Published - Released >= ChunkCount) {
    RoomWanted = true;
    ScannerWake.wait(lock, [this] { return Stopping || Published - Released <= ChunkCount / 2; });
    RoomWanted = false;
  }
  if (Stopping) throw TStopped{};
}
