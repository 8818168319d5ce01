// TArena: records come zero-filled and aligned, a reset arena hands its memory out again
// cleared, the last record made gives its memory back when released, and records too large
// for a block get one of their own.
#include "support/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsZero(const void* memory, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(memory);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(Arena, ResetMemoryComesBackClearedAndIsReused) {
  TArena arena;
  std::vector<void*> first;
  std::size_t total = 0;
  for (std::size_t size : {1u, 7u, 8u, 88u, 104u, 4000u, 700000u, 3u << 20}) {
    total += size;
    void* p = arena.Allocate(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << size;
    EXPECT_TRUE(IsZero(p, size)) << size;
    std::memset(p, 0xAB, size);
    first.push_back(p);
  }
  std::size_t used = arena.BytesInUse();
  EXPECT_GE(used, total);
  arena.Reset();
  EXPECT_EQ(arena.BytesInUse(), 0u);
  // Records land in the memory used before, which reads as zero again.
  void* again = arena.Allocate(88);
  EXPECT_EQ(again, first.front());
  EXPECT_TRUE(IsZero(again, 88));
  void* large = arena.Allocate(3u << 20);
  EXPECT_EQ(large, first.back());
  EXPECT_TRUE(IsZero(large, 3u << 20));
  for (int i = 0; i < 40000; ++i) ASSERT_TRUE(IsZero(arena.Allocate(104), 104)) << i;
}

// Records of many sizes, some larger than a block, over many blocks come zero-filled and
// aligned, and the blocks are used again, cleared, after a reset.
TEST(Arena, BlocksAreClearedAndReusedAfterAReset) {
  TArena arena;
  const std::size_t sizes[] = {104, 3000, 1u << 20, 5u << 20};
  std::vector<char*> records;
  std::size_t total = 0;
  for (std::size_t i = 0; total < (std::size_t{48} << 20); ++i) {
    std::size_t size = sizes[i % std::size(sizes)];
    auto* p = static_cast<char*>(arena.Allocate(size));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << i;
    ASSERT_TRUE(IsZero(p, size)) << i;
    std::memset(p, 0x5A, size);
    records.push_back(p);
    total += size;
  }
  arena.Reset();
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::size_t size = sizes[i % std::size(sizes)];
    ASSERT_TRUE(IsZero(arena.Allocate(size), size)) << i;
  }
}

TEST(Arena, OnlyTheLastRecordGivesItsMemoryBack) {
  TArena arena;
  void* a = arena.Allocate(40);
  void* b = arena.Allocate(40);
  std::memset(b, 0x5A, 40);
  arena.Release(a, 40);
  EXPECT_EQ(arena.Allocate(40), static_cast<char*>(b) + 40);
  std::size_t used = arena.BytesInUse();
  void* c = arena.Allocate(24);
  std::memset(c, 0x5A, 24);
  arena.Release(c, 24);
  EXPECT_EQ(arena.BytesInUse(), used);
  void* d = arena.Allocate(24);
  EXPECT_EQ(d, c);
  EXPECT_TRUE(IsZero(d, 24));
}

TEST(Arena, ScopeMakesAnArenaCurrentForItsLife) {
  TArena* outer = TArena::Current();
  TArena mine;
  {
    TArenaScope scope(&mine);
    EXPECT_EQ(TArena::Current(), &mine);
    {
      TArena inner;
      TArenaScope nested(&inner);
      EXPECT_EQ(TArena::Current(), &inner);
    }
    EXPECT_EQ(TArena::Current(), &mine);
  }
  EXPECT_EQ(TArena::Current(), outer);
}

}  // namespace
