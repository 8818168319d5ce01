// Small-object pools: the refill of a thread's free lists (allocation and release
// themselves are inline in pool.h). A class runs empty into the shared reserve, then into a
// new piece of the thread's current block. Blocks are recorded in a process-wide list so
// that they stay reachable (and are never returned); free objects handed over (by a thread
// that releases what another allocates, and by every ending thread) move to the shared
// reserve under a lock as arrays, each taken over whole by a thread whose class runs empty,
// oldest first, once enough newer cells rest behind it.
// While a block supply runs, new blocks come from it with their pages already present.
#include "support/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "support/services.h"

namespace {

constexpr std::size_t BlockBytes = Pool::HugeBlock;
using Pool::ClassCount;
using Pool::TFreeCell;

// Cells of one size class handed over by a thread, in the order they are handed out.
using TCellBatch = std::vector<TFreeCell*>;

// Read without the lock: 1 while the reserve of the size class holds cells that may be
// taken over. Constant initialised, so that reading it needs no initialisation test.
std::atomic<int> ReserveFilled[ClassCount] = {};

// The bytes of newer cells handed over that a batch waits for (SetRestingBytes).
std::atomic<std::size_t> RestingBytes{0};

// The process-wide part: every block ever carved, and the reserve of batches of free cells
// handed over by threads.
struct TShared {
  std::mutex Lock;
  std::vector<void*> Blocks;
  // A batch with the count of bytes handed over up to and including it.
  struct TResting {
    TCellBatch* Batch;
    std::size_t HandedThrough;
  };
  // Oldest batch first.
  std::deque<TResting> Reserve[ClassCount];
  // Bytes of all cells ever handed over.
  std::size_t Handed = 0;

  // Under Lock: whether the oldest batch of the class may be taken over, that is whether at
  // least the resting bytes were handed over after it.
  bool MayTakeOldest(std::size_t c) const {
    return !Reserve[c].empty() &&
           Handed - Reserve[c].front().HandedThrough >= RestingBytes.load(std::memory_order_relaxed);
  }
  void MarkTakeable() {
    for (std::size_t c = 0; c < ClassCount; ++c) {
      ReserveFilled[c].store(MayTakeOldest(c) ? 1 : 0, std::memory_order_relaxed);
    }
  }
};

TShared& Shared() {
  static TShared* shared = new TShared();
  return *shared;
}

// Hands the free cells of the ending thread to the reserve. Registered by the thread's
// first refill, so that a thread that never allocates registers nothing.
struct THandOver {
  // The rest of the current block is given up; it stays reachable through Blocks.
  ~THandOver() { Pool::HandOverFreeCells(); }
  void Register() {}
};

thread_local THandOver HandOver;

// The block supply: blocks mapped and touched ahead, taken by Carve while it runs.
struct TSupply {
  // How many blocks are kept ready: a compiling thread takes one every few milliseconds,
  // and preparing one takes well under one.
  static constexpr std::size_t Depth = 4;
  std::mutex Lock;
  std::condition_variable Wake;
  std::vector<char*> Ready;
  bool Stopping = false;
  TThread* Thread = nullptr;
};

// Made once and kept, so that a carver never meets a supply that is being destroyed.
TSupply& Supply() {
  static TSupply* supply = new TSupply();
  return *supply;
}

// Read without the lock: whether a supply runs, so that carving without one costs no lock.
std::atomic<bool> SupplyRunning{false};

// The supply's thread: tops the ready blocks up to Depth until told to stop; a block the
// system refuses ends it (carvers then map their own, which fails the same way).
void RunSupply(void*) {
  TSupply& supply = Supply();
  std::unique_lock<std::mutex> lock(supply.Lock);
  for (;;) {
    supply.Wake.wait(lock, [&] { return supply.Stopping || supply.Ready.size() < TSupply::Depth; });
    if (supply.Stopping) return;
    lock.unlock();
    auto* block = static_cast<char*>(Pool::AllocateBlock(BlockBytes));
    if (block != nullptr) Pool::TouchPages(block, BlockBytes, 1);
    lock.lock();
    if (block == nullptr) return;
    supply.Ready.push_back(block);
  }
}

// A ready block of the supply; null when none runs or none is ready.
char* TakeSuppliedBlock() {
  if (!SupplyRunning.load(std::memory_order_acquire)) return nullptr;
  TSupply& supply = Supply();
  std::lock_guard<std::mutex> guard(supply.Lock);
  if (supply.Ready.empty()) return nullptr;
  char* block = supply.Ready.back();
  supply.Ready.pop_back();
  supply.Wake.notify_one();
  return block;
}

void* Carve(Pool::TThreadLists& lists, std::size_t bytes) {
  if (static_cast<std::size_t>(lists.End - lists.Cursor) < bytes) {
    char* block = TakeSuppliedBlock();
    if (block == nullptr) block = static_cast<char*>(Pool::AllocateBlock(BlockBytes));
    if (block == nullptr) block = static_cast<char*>(::operator new(BlockBytes));
    {
      TShared& shared = Shared();
      std::lock_guard<std::mutex> guard(shared.Lock);
      shared.Blocks.push_back(block);
    }
    lists.Cursor = block;
    lists.End = block + BlockBytes;
  }
  void* object = lists.Cursor;
  lists.Cursor += bytes;
  return object;
}

// Gives up the used array of cells taken over.
void DropBatch(Pool::TThreadLists& lists, std::size_t c) {
  delete static_cast<TCellBatch*>(lists.Batch[c]);
  lists.Batch[c] = nullptr;
  lists.Taken[c] = lists.TakenEnd[c] = nullptr;
}

// Takes the oldest batch of the reserve of the size class, if it has rested, and fetches its
// first cells; true when it took one.
bool Adopt(Pool::TThreadLists& lists, std::size_t c) {
  if (ReserveFilled[c].load(std::memory_order_relaxed) == 0) return false;
  TCellBatch* batch = nullptr;
  {
    TShared& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.Lock);
    if (!shared.MayTakeOldest(c)) return false;
    batch = shared.Reserve[c].front().Batch;
    shared.Reserve[c].pop_front();
    if (!shared.MayTakeOldest(c)) ReserveFilled[c].store(0, std::memory_order_relaxed);
  }
  lists.Batch[c] = batch;
  lists.Taken[c] = batch->data();
  lists.TakenEnd[c] = batch->data() + batch->size();
  std::ptrdiff_t ahead =
      std::min<std::ptrdiff_t>(Pool::TakenAhead, lists.TakenEnd[c] - lists.Taken[c]);
  for (std::ptrdiff_t i = 0; i < ahead; ++i) __builtin_prefetch(lists.Taken[c][i], 1);
  return true;
}

// The free cells of a size class (the own list, then what is left of the array taken
// over) as one batch; null when there are none.
TCellBatch* GatherCells(Pool::TThreadLists& lists, std::size_t c) {
  if (lists.Free[c] == nullptr && lists.Taken[c] == lists.TakenEnd[c]) return nullptr;
  auto* batch = new TCellBatch;
  for (TFreeCell* cell = lists.Free[c]; cell; cell = cell->Next) batch->push_back(cell);
  batch->insert(batch->end(), lists.Taken[c], lists.TakenEnd[c]);
  lists.Free[c] = nullptr;
  DropBatch(lists, c);
  return batch;
}

}  // namespace

thread_local Pool::TThreadLists Pool::Lists = {};

// The cells are gathered outside the lock; each batch then joins the reserve of its class.
void Pool::HandOverFreeCells() {
  TThreadLists& lists = Lists;
  TCellBatch* batches[ClassCount];
  bool any = false;
  for (std::size_t c = 0; c < ClassCount; ++c) {
    batches[c] = GatherCells(lists, c);
    any = any || batches[c] != nullptr;
  }
  if (!any) return;
  TShared& shared = Shared();
  std::lock_guard<std::mutex> guard(shared.Lock);
  for (std::size_t c = 0; c < ClassCount; ++c) {
    if (batches[c] == nullptr) continue;
    shared.Handed += batches[c]->size() * (c + 1) * Granule;
    shared.Reserve[c].push_back({batches[c], shared.Handed});
  }
  shared.MarkTakeable();
}

// Own cells and cells taken over are used up: the next batch of the reserve, else a new
// piece of the current block.
void* Pool::AllocateFromBlock(std::size_t c) {
  TThreadLists& lists = Lists;
  if (!lists.HandOverRegistered) {
    HandOver.Register();
    lists.HandOverRegistered = true;
  }
  if (lists.Batch[c] != nullptr) DropBatch(lists, c);
  if (Adopt(lists, c) && lists.Taken[c] != lists.TakenEnd[c]) return *lists.Taken[c]++;
  return Carve(lists, (c + 1) * Granule);
}

void* Pool::AllocateBlock(std::size_t bytes) noexcept {
  if (bytes == 0 || bytes % HugeBlock != 0) return nullptr;
  std::size_t mapped = bytes + HugeBlock;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(area);
  std::uintptr_t aligned = (start + HugeBlock - 1) & ~(std::uintptr_t{HugeBlock} - 1);
  std::size_t head = aligned - start;
  if (head) munmap(area, head);
  std::size_t tail = mapped - head - bytes;
  if (tail) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void Pool::ReleaseBlock(void* block, std::size_t bytes) noexcept {
  if (block) munmap(block, bytes);
}

namespace {

// One part of a TouchPages call, for a thread of its own.
struct TTouchPart {
  char* Start;
  std::size_t Bytes;
};

constexpr std::size_t PageBytes = 4096;

void TouchPart(void* argument) {
  auto* part = static_cast<TTouchPart*>(argument);
  volatile char* bytes = part->Start;
  for (std::size_t at = 0; at < part->Bytes; at += PageBytes) bytes[at] = 0;
}

}  // namespace

// Parts of whole large pages; the first is touched by the calling thread, and so is any part
// whose thread could not be started.
void Pool::TouchPages(void* block, std::size_t bytes, std::int32_t threads) noexcept {
  constexpr std::int32_t MostThreads = 8;
  if (block == nullptr || bytes == 0) return;
  std::size_t pages = (bytes + HugeBlock - 1) / HugeBlock;
  std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                              std::min<std::size_t>(pages, MostThreads));
  std::size_t share = (pages + count - 1) / count * HugeBlock;
  TTouchPart parts[MostThreads] = {};
  TThread* workers[MostThreads] = {};
  auto* start = static_cast<char*>(block);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t from = std::min(bytes, i * share);
    parts[i] = TTouchPart{start + from, std::min(bytes - from, share)};
  }
  for (std::size_t i = 1; i < count; ++i) workers[i] = StartThread(TouchPart, &parts[i], 1 << 16);
  TouchPart(&parts[0]);
  for (std::size_t i = 1; i < count; ++i) {
    if (workers[i] != nullptr) {
      JoinThread(workers[i]);
    } else {
      TouchPart(&parts[i]);
    }
  }
}

std::unique_ptr<Pool::TBlockSupply> Pool::TBlockSupply::Start() {
  TSupply& supply = Supply();
  {
    std::lock_guard<std::mutex> guard(supply.Lock);
    if (supply.Thread != nullptr) return nullptr;
    supply.Stopping = false;
    supply.Thread = StartThread(RunSupply, nullptr, 1 << 16);
    if (supply.Thread == nullptr) return nullptr;
  }
  SupplyRunning.store(true, std::memory_order_release);
  return std::unique_ptr<TBlockSupply>(new TBlockSupply());
}

Pool::TBlockSupply::~TBlockSupply() {
  TSupply& supply = Supply();
  SupplyRunning.store(false, std::memory_order_release);
  TThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> guard(supply.Lock);
    supply.Stopping = true;
    thread = supply.Thread;
    supply.Wake.notify_one();
  }
  JoinThread(thread);
  std::lock_guard<std::mutex> guard(supply.Lock);
  for (char* block : supply.Ready) ReleaseBlock(block, BlockBytes);
  supply.Ready.clear();
  supply.Thread = nullptr;
}

void Pool::SetRestingBytes(std::size_t bytes) {
  TShared& shared = Shared();
  std::lock_guard<std::mutex> guard(shared.Lock);
  RestingBytes.store(bytes, std::memory_order_relaxed);
  shared.MarkTakeable();
}
