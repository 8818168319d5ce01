// TArena: bump allocation for the records of a translation. Definitions and syntax-tree
// nodes are made by the million and die together (with their unit, or with the procedure
// body they belong to), so they are carved out of large zero-filled blocks and released in
// one step; only a temporary released right after it was made gives its memory back at
// once. No destructor runs on release: what lives in an arena owns nothing outside it.
// One arena is current at a time (the translator is single-threaded); TArenaScope makes
// another current for a while.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define V02C_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define V02C_ARENA_POISON 1
#endif
#endif
#ifdef V02C_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

class TArena {
 public:
  TArena() = default;
  // Returns every block to the system.
  ~TArena();
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  // Zero-filled memory for an object of `size` bytes, aligned for any record; ends the run
  // through the out-of-memory handler when the system refuses a block.
  void* Allocate(std::size_t size) {
    std::size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    if (rounded == 0) rounded = Alignment;
    if (rounded > static_cast<std::size_t>(End - Cursor)) return AllocateSlow(rounded);
    char* object = Cursor;
    Cursor += rounded;
    Unpoison(object, rounded);
    return object;
  }

  // Gives back the memory of an object of `size` bytes when it is the last one allocated
  // (a temporary released before anything else was made), else does nothing.
  void Release(void* object, std::size_t size) {
    std::size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    if (rounded == 0) rounded = Alignment;
    if (static_cast<char*>(object) + rounded != Cursor) return;
    Cursor = static_cast<char*>(object);
    __builtin_memset(object, 0, rounded);
    Poison(object, rounded);
  }

  // Releases everything allocated so far in one step. The blocks are kept, cleared, for
  // the next allocations, so a reused arena takes no new pages from the system.
  void Reset();

  // Bytes handed out since the last Reset.
  std::size_t BytesInUse() const;

  // The arena that records are allocated from now; never null (a process-wide arena that
  // is never reset serves records made outside any translation, in tests and tools).
  static TArena* Current() { return CurrentArena; }

 private:
  friend class TArenaScope;
  // Every record is a sequence of pointers and 32-bit fields.
  static constexpr std::size_t Alignment = 8;
  // Blocks come from the system (see AllocatePages), zero-filled.
  static constexpr std::size_t BlockBytes = std::size_t{2} << 20;

  struct TBlock {
    TBlock* Next;
    std::size_t Bytes;
  };
  // Blocks in use, the newest first; Cursor to End is the room left in the newest.
  TBlock* Blocks = nullptr;
  // Blocks given back by Reset, cleared, ready to be used again.
  TBlock* Spare = nullptr;
  char* Cursor = nullptr;
  char* End = nullptr;

  void* AllocateSlow(std::size_t rounded);
  void Use(TBlock* block);
  static char* Start(TBlock* block) { return reinterpret_cast<char*>(block) + HeaderBytes; }
  static char* Finish(TBlock* block) { return reinterpret_cast<char*>(block) + block->Bytes; }
  static constexpr std::size_t HeaderBytes = (sizeof(TBlock) + Alignment - 1) & ~(Alignment - 1);

  // Under the address sanitizer released memory is poisoned, so that a record used after
  // its arena was reset is reported.
#ifdef V02C_ARENA_POISON
  static void Poison(void* memory, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(memory, bytes); }
  static void Unpoison(void* memory, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(memory, bytes); }
#else
  static void Poison(void*, std::size_t) {}
  static void Unpoison(void*, std::size_t) {}
#endif

  static TArena* CurrentArena;
};

// Makes an arena current while it lives; the one current before comes back at its end.
class TArenaScope {
 public:
  explicit TArenaScope(TArena* arena) : Previous(TArena::CurrentArena) {
    TArena::CurrentArena = arena;
  }
  ~TArenaScope() { TArena::CurrentArena = Previous; }
  TArenaScope(const TArenaScope&) = delete;
  TArenaScope& operator=(const TArenaScope&) = delete;

 private:
  TArena* Previous;
};

// The memory of a TTableArray: zero-filled, from system pages or the heap; an exhausted system
// ends the run through the out-of-memory handler, as for an arena block.
void* AllocateTablePages(std::size_t bytes);
void* AllocateTableHeap(std::size_t bytes);
void FreeTableMemory(void* memory, std::size_t bytes, bool large);

// TTableArray: the zero-filled slots of a hash table that grows by doubling. An array of
// 2 MB or more comes from the system (see AllocatePages), already cleared, and goes back to
// it whole when the table grows; a smaller one comes from the heap. T is a record of plain
// fields for which all zero bytes mean a free slot.
template <class T>
class TTableArray {
 public:
  TTableArray() = default;
  explicit TTableArray(std::size_t count) : Count(count) {
    std::size_t bytes = count * sizeof(T);
    Large = bytes >= LargeBytes && bytes % LargeBytes == 0;
    Items = static_cast<T*>(Large ? AllocateTablePages(bytes) : AllocateTableHeap(bytes));
  }
  ~TTableArray() { Free(); }
  TTableArray(const TTableArray&) = delete;
  TTableArray& operator=(const TTableArray&) = delete;
  TTableArray& operator=(TTableArray&& other) noexcept {
    if (this != &other) {
      Free();
      Items = other.Items;
      Count = other.Count;
      Large = other.Large;
      other.Items = nullptr;
      other.Count = 0;
    }
    return *this;
  }

  T& operator[](std::size_t i) { return Items[i]; }
  const T& operator[](std::size_t i) const { return Items[i]; }
  std::size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  T* begin() { return Items; }
  T* end() { return Items + Count; }
  const T* begin() const { return Items; }
  const T* end() const { return Items + Count; }

 private:
  static constexpr std::size_t LargeBytes = std::size_t{2} << 20;
  T* Items = nullptr;
  std::size_t Count = 0;
  bool Large = false;
  void Free() {
    if (Items != nullptr) FreeTableMemory(Items, Count * sizeof(T), Large);
    Items = nullptr;
  }
};
