// Small-object pools: the refill of a thread's free lists (allocation and release
// themselves are inline in pool.h). A list runs empty into the shared reserve, then into a
// new piece of the thread's current block. Blocks are recorded in a process-wide list so
// that they stay reachable (and are never returned); free objects of an ending thread move
// to the shared reserve under a lock, taken over by the next thread whose list runs empty.
#include "support/pool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t BlockBytes = Pool::HugeBlock;
using Pool::ClassCount;
using Pool::TFreeCell;

// Read without the lock: 1 while the reserve of the size class holds cells. Constant
// initialised, so that reading it needs no initialisation test.
std::atomic<int> ReserveFilled[ClassCount] = {};

// The process-wide part: every block ever carved, and the reserve of free cells left by
// threads that ended.
struct TShared {
  std::mutex Lock;
  std::vector<void*> Blocks;
  TFreeCell* Reserve[ClassCount] = {};
  // The last cell of each non-empty reserve, so that a list taken over keeps its end.
  TFreeCell* ReserveLast[ClassCount] = {};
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

void* Carve(Pool::TThreadLists& lists, std::size_t bytes) {
  if (static_cast<std::size_t>(lists.End - lists.Cursor) < bytes) {
    char* block = static_cast<char*>(Pool::AllocateBlock(BlockBytes));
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

// Takes over the reserve of the size class; true when it held anything.
bool Adopt(Pool::TThreadLists& lists, std::size_t c) {
  if (ReserveFilled[c].load(std::memory_order_relaxed) == 0) return false;
  TShared& shared = Shared();
  std::lock_guard<std::mutex> guard(shared.Lock);
  if (shared.Reserve[c] == nullptr) return false;
  lists.Free[c] = shared.Reserve[c];
  lists.Last[c] = shared.ReserveLast[c];
  shared.Reserve[c] = nullptr;
  shared.ReserveLast[c] = nullptr;
  ReserveFilled[c].store(0, std::memory_order_relaxed);
  return true;
}

}  // namespace

thread_local Pool::TThreadLists Pool::Lists = {};

// Each list goes in front of the reserve of its class in one step, through its last cell.
void Pool::HandOverFreeCells() {
  TThreadLists& lists = Lists;
  TShared& shared = Shared();
  std::lock_guard<std::mutex> guard(shared.Lock);
  for (std::size_t c = 0; c < ClassCount; ++c) {
    if (lists.Free[c] == nullptr) continue;
    lists.Last[c]->Next = shared.Reserve[c];
    if (shared.Reserve[c] == nullptr) shared.ReserveLast[c] = lists.Last[c];
    shared.Reserve[c] = lists.Free[c];
    lists.Free[c] = nullptr;
    ReserveFilled[c].store(1, std::memory_order_relaxed);
  }
}

void* Pool::AllocateFromBlock(std::size_t c) {
  TThreadLists& lists = Lists;
  if (!lists.HandOverRegistered) {
    HandOver.Register();
    lists.HandOverRegistered = true;
  }
  if (Adopt(lists, c)) {
    TFreeCell* cell = lists.Free[c];
    lists.Free[c] = cell->Next;
    return cell;
  }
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
