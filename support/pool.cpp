// Small-object pools: size classes of 8 bytes, each a singly linked free list per thread,
// refilled by carving a large block. Blocks are recorded in a process-wide list so that
// they stay reachable (and are never returned); free objects of an ending thread move to a
// shared reserve under a lock, taken over by the next thread whose list runs empty.
#include "support/pool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Every pooled class needs no more than 8-byte alignment; finer classes waste less of the
// millions of nodes.
constexpr std::size_t Granule = 8;
constexpr std::size_t ClassCount = Pool::LargestPooled / Granule;
constexpr std::size_t BlockBytes = Pool::HugeBlock;

struct TFreeCell {
  TFreeCell* Next;
};

std::size_t ClassOf(std::size_t size) { return (size + Granule - 1) / Granule - 1; }

// The process-wide part: every block ever carved, and the reserve of free cells left by
// threads that ended.
struct TShared {
  std::mutex Lock;
  std::vector<void*> Blocks;
  TFreeCell* Reserve[ClassCount] = {};
  // Read without the lock: 1 while the reserve of the size class holds cells.
  std::atomic<int> ReserveFilled[ClassCount] = {};
};

TShared& Shared() {
  static TShared* shared = new TShared();
  return *shared;
}

struct TThreadPools {
  TFreeCell* Free[ClassCount] = {};
  char* Cursor = nullptr;
  char* End = nullptr;

  ~TThreadPools() {
    TShared& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.Lock);
    for (std::size_t c = 0; c < ClassCount; ++c) {
      while (TFreeCell* cell = Free[c]) {
        Free[c] = cell->Next;
        cell->Next = shared.Reserve[c];
        shared.Reserve[c] = cell;
        shared.ReserveFilled[c].store(1, std::memory_order_relaxed);
      }
    }
    // The rest of the current block is given up; it stays reachable through Blocks.
  }

  void* Carve(std::size_t bytes) {
    if (static_cast<std::size_t>(End - Cursor) < bytes) {
      char* block = static_cast<char*>(Pool::AllocateBlock(BlockBytes));
      if (block == nullptr) block = static_cast<char*>(::operator new(BlockBytes));
      {
        TShared& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.Lock);
        shared.Blocks.push_back(block);
      }
      Cursor = block;
      End = block + BlockBytes;
    }
    void* object = Cursor;
    Cursor += bytes;
    return object;
  }

  // Takes over the reserve of the size class; true when it held anything.
  bool Adopt(std::size_t c) {
    TShared& shared = Shared();
    if (shared.ReserveFilled[c].load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard<std::mutex> guard(shared.Lock);
    if (shared.Reserve[c] == nullptr) return false;
    Free[c] = shared.Reserve[c];
    shared.Reserve[c] = nullptr;
    shared.ReserveFilled[c].store(0, std::memory_order_relaxed);
    return true;
  }
};

thread_local TThreadPools Pools;

}  // namespace

// Under the address sanitizer every object is a heap request of its own, so that a use
// after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define V02C_POOLS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define V02C_POOLS_OFF 1
#endif
#endif
#ifndef V02C_POOLS_OFF
#define V02C_POOLS_OFF 0
#endif

void* Pool::Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (V02C_POOLS_OFF || size > LargestPooled) return ::operator new(size);
  std::size_t c = ClassOf(size);
  TThreadPools& pools = Pools;
  TFreeCell* cell = pools.Free[c];
  if (cell == nullptr && pools.Adopt(c)) cell = pools.Free[c];
  if (cell) {
    pools.Free[c] = cell->Next;
    return cell;
  }
  return pools.Carve((c + 1) * Granule);
}

void Pool::Release(void* object, std::size_t size) noexcept {
  if (object == nullptr) return;
  if (size == 0) size = 1;
  if (V02C_POOLS_OFF || size > LargestPooled) {
    ::operator delete(object);
    return;
  }
  std::size_t c = ClassOf(size);
  TThreadPools& pools = Pools;
  auto* cell = static_cast<TFreeCell*>(object);
  cell->Next = pools.Free[c];
  pools.Free[c] = cell;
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
