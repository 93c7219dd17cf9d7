// Ranges of rows shared between threads: rows come off the front one or two
// at a time, never a pair across a tile row; halves come off the bottom of
// the fullest range; and however the threads race, every row is handed out
// exactly once.
#include "engine/rowshare.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelp {
namespace {

// Claims every row of a range from the front and lists the claims as (row, n).
std::vector<std::pair<int, int>> claimAll(RowRange& range, int pairRows) {
  std::vector<std::pair<int, int>> claims;
  int row = 0;
  for (int n; (n = claimRows(range, pairRows, row)) > 0;) claims.push_back({row, n});
  return claims;
}

TEST(RowShares, ClaimsPairsWithinATileRowAndSinglesAtItsEdges) {
  struct Case {
    int front, back;
    std::vector<std::pair<int, int>> claims;
  };
  const Case cases[] = {
      {64, 70, {{64, 2}, {66, 2}, {68, 2}}},
      {64, 69, {{64, 2}, {66, 2}, {68, 1}}},        // an odd row left at the end
      {29, 35, {{29, 2}, {31, 1}, {32, 2}, {34, 1}}},  // rows 31 and 32 lie in two tile rows
      {31, 32, {{31, 1}}},
      {40, 40, {}},
  };
  for (const Case& k : cases) {
    RowRange range;
    setRows(range, k.front, k.back, 0, 8);
    EXPECT_EQ(claimAll(range, 32), k.claims) << k.front << ".." << k.back;
    EXPECT_EQ(rowsLeft(range), 0);
  }
}

TEST(RowShares, TakesTheBottomHalfOfTheFullestRange) {
  resetSharedRows(8);
  const long takenBefore = rowRangesTaken();
  RowRange spare;
  RowRange* small = publishRows(0, 6, 100, 16, spare);
  RowRange* large = publishRows(10, 30, 200, 32, spare);
  RowRange* taken = takeHalfOfRows(4, spare);
  ASSERT_NE(taken, nullptr);
  EXPECT_NE(taken, &spare);  // there was room to publish it
  EXPECT_EQ(taken->c0, 200);
  EXPECT_EQ(taken->count, 32);
  EXPECT_EQ(claimAll(*taken, 32).front(), (std::pair<int, int>{20, 2}));
  EXPECT_EQ(rowsLeft(*large), 10);  // rows 10..19 stay with their owner
  EXPECT_EQ(rowsLeft(*small), 6);
  EXPECT_EQ(rowRangesTaken(), takenBefore + 1);
  // Ranges with fewer rows left than asked for are not split.
  claimAll(*large, 32);
  int row;
  claimRows(*small, 32, row);
  claimRows(*small, 32, row);  // two rows left
  EXPECT_EQ(takeHalfOfRows(4, spare), nullptr);
}

TEST(RowShares, AFullListHandsTheTakenRowsOverInTheSpare) {
  // The list keeps the room it once had: fill all of it, the first range with rows.
  resetSharedRows(1);
  RowRange filler, spare;
  ASSERT_NE(publishRows(0, 16, 0, 8, filler), &filler);
  while (publishRows(0, 0, 0, 8, filler) != &filler) {
  }
  EXPECT_EQ(takeHalfOfRows(4, spare), &spare);
  EXPECT_EQ(rowsLeft(spare), 8);
}

TEST(RowShares, EveryRowIsHandedOutOnceWhateverTheRace) {
  constexpr int kRanges = 40, kThreads = 4;
  // Ranges of uneven length, one after another, as the pieces of a band would be.
  std::vector<int> starts{0};
  for (int i = 0; i < kRanges; ++i) starts.push_back(starts.back() + 3 + (i * 37) % 29);
  const int rows = starts.back();
  for (int round = 0; round < 20; ++round) {
    resetSharedRows(kRanges + rows / 2 + 1);
    std::vector<std::atomic<int>> handedOut(static_cast<size_t>(rows));
    std::atomic<int> next{0};
    auto sweep = [&](RowRange& range) {
      int row;
      for (int n; (n = claimRows(range, 32, row)) > 0;)
        for (int i = 0; i < n; ++i) {
          handedOut[static_cast<size_t>(row + i)].fetch_add(1);
          // Some work per row, so the threads overlap and race for the same ranges.
          for (int spin = 0; spin < 2000; ++spin) __asm__ volatile("" ::: "memory");
        }
    };
    auto worker = [&] {
      RowRange spare;
      for (int p; (p = next.fetch_add(1)) < kRanges;) {
        RowRange* range = publishRows(starts[p], starts[p + 1], 0, 8, spare);
        ASSERT_NE(range, &spare);  // in the list, where the others can take rows from it
        sweep(*range);
      }
      while (RowRange* taken = takeHalfOfRows(4, spare)) sweep(*taken);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    for (int r = 0; r < rows; ++r) ASSERT_EQ(handedOut[static_cast<size_t>(r)].load(), 1) << "row " << r;
  }
}

}  // namespace
}  // namespace kelp
