// Small-object pools: the nodes, definitions and tokens of a translation are allocated and
// released by the million, so they come from size-class free lists carved out of large
// blocks instead of one heap request each. A released object goes back on its class's
// list and is reused by the next allocation of that size; the blocks themselves are kept
// for the life of the process. Each thread has its own lists (no locking on the hot path);
// when a thread ends, its free objects are handed to a shared reserve that the next thread
// takes over.
#pragma once

#include <cstddef>

namespace Pool {

// Objects up to this size come from the pools; larger ones from the heap.
constexpr std::size_t LargestPooled = 256;

void* Allocate(std::size_t size);
// `size` must be the size given to Allocate for the object.
void Release(void* object, std::size_t size) noexcept;

// Large blocks for the pools and for big buffers: `bytes` a multiple of HugeBlock, aligned
// to it and backed by large pages where the system offers them, which saves most of the
// page faults of filling them. Null when the system refuses the memory.
constexpr std::size_t HugeBlock = std::size_t{1} << 21;
void* AllocateBlock(std::size_t bytes) noexcept;
void ReleaseBlock(void* block, std::size_t bytes) noexcept;

}  // namespace Pool

// Class-level allocation through the pools, for the classes allocated in the hot paths.
// A class with a virtual destructor receives its dynamic size in operator delete.
#define V02C_POOLED_ALLOCATION                                                        \
  static void* operator new(std::size_t size) { return Pool::Allocate(size); }        \
  static void operator delete(void* object, std::size_t size) noexcept {              \
    Pool::Release(object, size);                                                      \
  }
