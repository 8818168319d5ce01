// TArena: the blocks behind the bump allocation, their reuse after Reset, and the
// process-wide arena for records made outside a translation.
#include "support/arena.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "support/services.h"

namespace {

// Never released: records made outside a translation stay valid to the end of the process.
TArena* const ProcessArena = new TArena;

}  // namespace

TArena* TArena::CurrentArena = ProcessArena;

TArena::~TArena() {
  for (TBlock* list : {Blocks, Spare}) {
    while (list != nullptr) {
      TBlock* next = list->Next;
      Unpoison(list, list->Bytes);
      FreePages(list, list->Bytes);
      list = next;
    }
  }
}

namespace {

// Pages from the system; while it refuses, the out-of-memory handler runs, which ends the
// run (or throws std::bad_alloc when none is set), as operator new would.
void* SystemPages(std::size_t bytes) {
  void* memory = AllocatePages(bytes);
  while (memory == nullptr) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    memory = AllocatePages(bytes);
  }
  return memory;
}

}  // namespace

// A request larger than half a block gets a block of its own, so a large record does not
// waste the rest of the current one.
void* TArena::AllocateSlow(std::size_t rounded) {
  std::size_t wanted = rounded + HeaderBytes;
  TBlock* block = nullptr;
  if (Spare != nullptr && Spare->Bytes >= wanted) {
    block = Spare;
    Spare = Spare->Next;
  } else {
    std::size_t bytes = wanted > BlockBytes / 2 ? (wanted + BlockBytes - 1) / BlockBytes * BlockBytes : BlockBytes;
    void* memory = SystemPages(bytes);
    block = static_cast<TBlock*>(memory);
    block->Bytes = bytes;
    Poison(Start(block), bytes - HeaderBytes);
  }
  Use(block);
  return Allocate(rounded);
}

// The new block becomes the newest; the room left in the one before is given up.
void TArena::Use(TBlock* block) {
  block->Next = Blocks;
  Blocks = block;
  Cursor = Start(block);
  End = Finish(block);
}

// Every block used is cleared up to where it was filled and goes to the spare list; the
// memory is poisoned until it is handed out again.
void TArena::Reset() {
  bool newest = true;
  while (Blocks != nullptr) {
    TBlock* block = Blocks;
    Blocks = block->Next;
    char* start = Start(block);
    char* filled = newest ? Cursor : Finish(block);
    newest = false;
    Unpoison(start, static_cast<std::size_t>(filled - start));
    std::memset(start, 0, static_cast<std::size_t>(filled - start));
    Poison(start, block->Bytes - HeaderBytes);
    block->Next = Spare;
    Spare = block;
  }
  Cursor = End = nullptr;
}

std::size_t TArena::BytesInUse() const {
  std::size_t bytes = 0;
  for (const TBlock* block = Blocks; block != nullptr; block = block->Next) {
    const char* start = reinterpret_cast<const char*>(block) + HeaderBytes;
    const char* filled = block == Blocks ? Cursor : reinterpret_cast<const char*>(block) + block->Bytes;
    bytes += static_cast<std::size_t>(filled - start);
  }
  return bytes;
}

void* AllocateTablePages(std::size_t bytes) { return SystemPages(bytes); }

void* AllocateTableHeap(std::size_t bytes) {
  void* memory = ::operator new(bytes);
  std::memset(memory, 0, bytes);
  return memory;
}

void FreeTableMemory(void* memory, std::size_t bytes, bool large) {
  if (large)
    FreePages(memory, bytes);
  else
    ::operator delete(memory);
}
