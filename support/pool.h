// Small-object pools: the nodes, definitions and tokens of a translation are allocated and
// released by the million, so they come from size-class free lists carved out of large
// blocks instead of one heap request each. A released object goes back on its class's
// list and is reused by the next allocation of that size; the blocks themselves are kept
// for the life of the process. Each thread has its own lists (no locking on the hot path);
// a thread that releases what another allocates hands its free objects over as arrays
// through a shared reserve, and so does every thread when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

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

namespace Pool {

// Objects up to this size come from the pools; larger ones from the heap.
constexpr std::size_t LargestPooled = 256;
// Size classes are 8 bytes apart: every pooled class needs no more than 8-byte alignment,
// and finer classes waste less of the millions of nodes.
constexpr std::size_t Granule = 8;
constexpr std::size_t ClassCount = LargestPooled / Granule;

// The free lists of one thread. Plain data, so that reaching them costs no initialisation
// test; the hand-over at the thread's end is registered by the first refill (pool.cpp).
struct TFreeCell {
  TFreeCell* Next;
};
struct TThreadLists {
  // Cells this thread released.
  TFreeCell* Free[ClassCount];
  // Cells another thread released and handed over, as an array handed out from Taken to
  // TakenEnd; Batch owns the array (pool.cpp). Those cells lie in the other thread's cache,
  // and an array lets each one be fetched for writing a few allocations before it is
  // handed out, where a list would make every allocation wait for the cell it reads.
  TFreeCell** Taken[ClassCount];
  TFreeCell** TakenEnd[ClassCount];
  void* Batch[ClassCount];
  char* Cursor;
  char* End;
  bool HandOverRegistered;
};
extern thread_local TThreadLists Lists;

constexpr std::size_t ClassOf(std::size_t size) { return (size + Granule - 1) / Granule - 1; }

// The refill of an empty list: the shared reserve or a new piece of the current block.
void* AllocateFromBlock(std::size_t sizeClass);

// How many allocations ahead a cell taken over is fetched.
constexpr std::ptrdiff_t TakenAhead = 8;

inline void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (V02C_POOLS_OFF || size > LargestPooled) return ::operator new(size);
  std::size_t c = ClassOf(size);
  TFreeCell* cell = Lists.Free[c];
  if (cell != nullptr) {
    Lists.Free[c] = cell->Next;
    return cell;
  }
  TFreeCell** taken = Lists.Taken[c];
  if (taken == Lists.TakenEnd[c]) return AllocateFromBlock(c);
  Lists.Taken[c] = taken + 1;
  if (Lists.TakenEnd[c] - taken > TakenAhead) __builtin_prefetch(taken[TakenAhead], 1);
  return *taken;
}

// `size` must be the size given to Allocate for the object.
inline void Release(void* object, std::size_t size) noexcept {
  if (object == nullptr) return;
  if (size == 0) size = 1;
  if (V02C_POOLS_OFF || size > LargestPooled) {
    ::operator delete(object);
    return;
  }
  std::size_t c = ClassOf(size);
  auto* cell = static_cast<TFreeCell*>(object);
  cell->Next = Lists.Free[c];
  Lists.Free[c] = cell;
}

// Hands every free cell of the calling thread to the shared reserve, where the next thread
// whose list runs empty takes them over: a thread that releases what another allocates
// gives the memory back this way.
void HandOverFreeCells();

// Cells handed over rest in the reserve until at least `bytes` of newer cells (of any size)
// have been handed over after them; the oldest are taken over first. Cells just released
// lie in the caches of the processor that released them, and writing them there costs the
// taking thread far more than new memory does; after resting they have left those caches.
// 0, the default, takes cells over as soon as they are handed over. The memory kept back is
// about `bytes`.
void SetRestingBytes(std::size_t bytes);

// Large blocks for the pools and for big buffers: `bytes` a multiple of HugeBlock, aligned
// to it and backed by large pages where the system offers them, which saves most of the
// page faults of filling them. Null when the system refuses the memory.
constexpr std::size_t HugeBlock = std::size_t{1} << 21;
void* AllocateBlock(std::size_t bytes) noexcept;
void ReleaseBlock(void* block, std::size_t bytes) noexcept;

// Writes to every page of the block, on up to `threads` threads at once, so that the system
// provides its memory there and then: a large buffer about to be filled in one go faults
// its pages in parallel instead of one after another under the copy.
void TouchPages(void* block, std::size_t bytes, std::int32_t threads) noexcept;

// While it lives, a thread of its own keeps a few pool blocks mapped with their pages
// touched, and a thread whose pools need a new block takes one of those: the page faults
// of filling new memory are taken on the supply's thread, not on the one allocating. One
// supply at a time; blocks it holds at its end are returned to the system.
class TBlockSupply {
 public:
  // Null when one runs already or no thread could be started.
  static std::unique_ptr<TBlockSupply> Start();
  ~TBlockSupply();
  TBlockSupply(const TBlockSupply&) = delete;
  TBlockSupply& operator=(const TBlockSupply&) = delete;

 private:
  TBlockSupply() = default;
};

}  // namespace Pool

// Class-level allocation through the pools, for the classes allocated in the hot paths.
// A class with a virtual destructor receives its dynamic size in operator delete.
#define V02C_POOLED_ALLOCATION                                                        \
  static void* operator new(std::size_t size) { return Pool::Allocate(size); }        \
  static void operator delete(void* object, std::size_t size) noexcept {              \
    Pool::Release(object, size);                                                      \
  }
