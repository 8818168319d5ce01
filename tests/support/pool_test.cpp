// The small-object pools: reuse within a thread, size classes, and cells that one thread
// releases and hands over being taken up by another thread whose list runs empty.
#include "support/pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "support/services.h"

namespace {

// Pool objects are per-thread: each test runs its allocations on a thread of its own, so
// that what other tests left on the calling thread's lists does not interfere.
void OnOwnThread(void (*work)(void*), void* argument) {
  TThread* thread = StartThread(work, argument, std::size_t{16} << 20);
  ASSERT_NE(thread, nullptr);
  JoinThread(thread);
}

TEST(Pool, ReleasedCellIsReusedBySameSizeOnly) {
  struct TResult {
    void* First = nullptr;
    void* OtherSize = nullptr;
    void* Again = nullptr;
  } result;
  OnOwnThread(
      [](void* argument) {
        auto* r = static_cast<TResult*>(argument);
        r->First = Pool::Allocate(88);
        Pool::Release(r->First, 88);
        r->OtherSize = Pool::Allocate(104);
        r->Again = Pool::Allocate(81);
      },
      &result);
  if (V02C_POOLS_OFF) GTEST_SKIP() << "pools are off under the address sanitizer";
  EXPECT_NE(result.OtherSize, result.First);
  EXPECT_EQ(result.Again, result.First);
}

// A thread that releases many cells and hands them over; a second thread, starting with
// empty lists, allocates exactly those cells before it carves new memory.
TEST(Pool, HandedOverCellsServeAnotherThread) {
  if (V02C_POOLS_OFF) GTEST_SKIP() << "pools are off under the address sanitizer";
  struct TCells {
    std::vector<void*> Released;
    std::vector<void*> Taken;
  } cells;
  OnOwnThread(
      [](void* argument) {
        auto* c = static_cast<TCells*>(argument);
        for (int i = 0; i < 1000; ++i) c->Released.push_back(Pool::Allocate(200));
        for (void* cell : c->Released) Pool::Release(cell, 200);
        Pool::HandOverFreeCells();
      },
      &cells);
  OnOwnThread(
      [](void* argument) {
        auto* c = static_cast<TCells*>(argument);
        for (int i = 0; i < 1000; ++i) c->Taken.push_back(Pool::Allocate(200));
      },
      &cells);
  std::set<void*> released(cells.Released.begin(), cells.Released.end());
  std::set<void*> taken(cells.Taken.begin(), cells.Taken.end());
  EXPECT_EQ(taken.size(), 1000u);
  EXPECT_EQ(taken, released);
}

// A list taken over from the reserve keeps its end: the thread that took it can hand the
// rest over again, and a third thread receives exactly those cells.
TEST(Pool, TakenOverListCanBeHandedOverAgain) {
  if (V02C_POOLS_OFF) GTEST_SKIP() << "pools are off under the address sanitizer";
  struct TCells {
    std::vector<void*> Released;
    void* First = nullptr;
    std::vector<void*> Taken;
  } cells;
  auto release = [](void* argument) {
    auto* c = static_cast<TCells*>(argument);
    for (int i = 0; i < 100; ++i) c->Released.push_back(Pool::Allocate(232));
    for (void* cell : c->Released) Pool::Release(cell, 232);
    Pool::HandOverFreeCells();
  };
  auto takeOneAndPass = [](void* argument) {
    static_cast<TCells*>(argument)->First = Pool::Allocate(232);
    Pool::HandOverFreeCells();
  };
  auto takeRest = [](void* argument) {
    auto* c = static_cast<TCells*>(argument);
    for (int i = 0; i < 99; ++i) c->Taken.push_back(Pool::Allocate(232));
  };
  OnOwnThread(release, &cells);
  OnOwnThread(takeOneAndPass, &cells);
  OnOwnThread(takeRest, &cells);
  std::set<void*> expected(cells.Released.begin(), cells.Released.end());
  expected.erase(cells.First);
  EXPECT_EQ(std::set<void*>(cells.Taken.begin(), cells.Taken.end()), expected);
}

}  // namespace

// Blocks touched on several threads are whole and zero; parts that do not fill a thread's
// share are covered too.
TEST(Pool, TouchedBlockIsZeroThroughout) {
  for (std::size_t bytes : {Pool::HugeBlock, 3 * Pool::HugeBlock}) {
    for (std::int32_t threads : {1, 2, 4, 16}) {
      auto* block = static_cast<unsigned char*>(Pool::AllocateBlock(bytes));
      ASSERT_NE(block, nullptr);
      Pool::TouchPages(block, bytes, threads);
      std::size_t nonZero = 0;
      for (std::size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0;
      EXPECT_EQ(nonZero, 0u);
      Pool::ReleaseBlock(block, bytes);
    }
  }
  Pool::TouchPages(nullptr, 0, 4);
}

// While a supply runs, threads carve the blocks it prepared (many blocks' worth, on two
// threads at once); only one supply runs at a time, and a new one can follow the first.
TEST(Pool, BlockSupplyServesCarvingThreads) {
  std::unique_ptr<Pool::TBlockSupply> supply = Pool::TBlockSupply::Start();
  ASSERT_NE(supply, nullptr);
  EXPECT_EQ(Pool::TBlockSupply::Start(), nullptr);
  auto carve = [](void*) {
    constexpr std::size_t Cell = 256;
    std::vector<unsigned char*> cells;
    for (std::size_t i = 0; i < 12 * Pool::HugeBlock / Cell; ++i) {
      auto* cell = static_cast<unsigned char*>(Pool::Allocate(Cell));
      cell[0] = 1;
      cell[Cell - 1] = 2;
      cells.push_back(cell);
    }
    for (unsigned char* cell : cells) Pool::Release(cell, Cell);
  };
  TThread* other = StartThread(carve, nullptr, std::size_t{16} << 20);
  OnOwnThread(carve, nullptr);
  JoinThread(other);
  supply.reset();
  supply = Pool::TBlockSupply::Start();
  EXPECT_NE(supply, nullptr);
  OnOwnThread(carve, nullptr);
}

// Steps of the resting test, each on a thread of its own: allocate `Count` cells, and
// either release and hand them over or keep them.
struct TRestStep {
  std::vector<void*> Cells;
  int Count;
};
constexpr std::size_t RestCell = 248;

void ReleaseAndHandOver(void* argument) {
  auto* step = static_cast<TRestStep*>(argument);
  for (int i = 0; i < step->Count; ++i) step->Cells.push_back(Pool::Allocate(RestCell));
  for (void* cell : step->Cells) Pool::Release(cell, RestCell);
  Pool::HandOverFreeCells();
}

void TakeCells(void* argument) {
  auto* step = static_cast<TRestStep*>(argument);
  for (int i = 0; i < step->Count; ++i) step->Cells.push_back(Pool::Allocate(RestCell));
}

// With resting bytes set, handed-over cells wait until that many newer bytes were handed
// over after them, and the oldest are taken first.
TEST(Pool, HandedOverCellsRestBeforeReuse) {
  if (V02C_POOLS_OFF) GTEST_SKIP() << "pools are off under the address sanitizer";
  Pool::SetRestingBytes(64 << 10);
  TRestStep first{{}, 100};    // 24,800 bytes
  TRestStep early{{}, 1};
  TRestStep second{{}, 300};   // 74,400 bytes: the first batch has rested after these
  TRestStep late{{}, 100};
  OnOwnThread(ReleaseAndHandOver, &first);
  OnOwnThread(TakeCells, &early);
  OnOwnThread(ReleaseAndHandOver, &second);
  OnOwnThread(TakeCells, &late);
  Pool::SetRestingBytes(0);
  std::set<void*> firstCells(first.Cells.begin(), first.Cells.end());
  EXPECT_EQ(firstCells.count(early.Cells[0]), 0u);
  EXPECT_EQ(std::set<void*>(late.Cells.begin(), late.Cells.end()), firstCells);
}
