// The worker pool: every row of a task is run once, in contiguous shares,
// whether the workers are spinning, asleep, or slower than the caller.
#include "core/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kelp {
namespace {

constexpr int kRows = 5000;
std::atomic<int> runs[kRows];
std::atomic<int> calls{0};
int slowFrom = kRows;  // shares starting at or past this row sleep before they run

void countRows(int begin, int end) {
  if (begin >= slowFrom) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  calls.fetch_add(1);
  for (int r = begin; r < end; ++r) runs[r].fetch_add(1);
}

// Runs countRows over [begin, end) and returns how many times each row of 0..kRows ran.
std::vector<int> rowRuns(int begin, int end) {
  for (auto& r : runs) r.store(0);
  calls.store(0);
  runOnWorkers(countRows, begin, end);
  std::vector<int> out(kRows);
  for (int r = 0; r < kRows; ++r) out[r] = runs[r].load();
  return out;
}

TEST(Workers, EveryRowOnceInAtMostOneShareAThread) {
  struct Case {
    int threads, begin, end, slowFrom, pauseMs;  // shares from row slowFrom on take 3 ms; pauseMs: idle time before (workers asleep)
  };
  const Case cases[] = {
      {1, 0, 100, kRows, 0},   {4, 0, 3, kRows, 0},       {4, 10, 4990, kRows, 0}, {15, 0, 1, kRows, 0},
      {15, 7, 7, kRows, 0},    {6, 0, 4999, 4000, 0},     {6, 100, 4000, kRows, 5}, {3, 0, 5000, 1, 5},
      {15, 0, 5000, 4500, 0},  {2, 0, 5000, 2500, 0},
  };
  for (const Case& c : cases) {
    startWorkers(c.threads);
    if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
    slowFrom = c.slowFrom;
    const std::vector<int> got = rowRuns(c.begin, c.end);
    slowFrom = kRows;
    for (int r = 0; r < kRows; ++r) ASSERT_EQ(got[r], r >= c.begin && r < c.end ? 1 : 0) << c.threads << " threads, row " << r;
    EXPECT_LE(calls.load(), c.threads) << c.threads;
  }
  startWorkers(0);
}

TEST(Workers, BackToBackTasksNeverRunAShareTwiceOrLoseOne) {
  startWorkers(0);
  for (auto& r : runs) r.store(0);
  for (int task = 0; task < 3000; ++task) runOnWorkers(countRows, task % 7, kRows - task % 5);
  for (int r = 0; r < kRows; ++r) {
    int expected = 0;
    for (int task = 0; task < 3000; ++task) expected += r >= task % 7 && r < kRows - task % 5;
    ASSERT_EQ(runs[r].load(), expected) << r;
  }
}

}  // namespace
}  // namespace kelp
