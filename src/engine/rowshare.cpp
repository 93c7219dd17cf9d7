// Ranges of rows shared between threads.
#include "engine/rowshare.h"

#include <algorithm>
#include <memory>

namespace kelp {

static std::unique_ptr<RowRange[]> shared;  // the ranges other threads may take rows from
static int sharedCapacity = 0;
static std::atomic<int> sharedCount{0};     // ranges published (may pass the capacity)
static std::atomic<long> takenCount{0};

static uint64_t packRows(int front, int back) {
  return static_cast<uint32_t>(front) | uint64_t{static_cast<uint32_t>(back)} << 32;
}
static int frontOf(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }
static int backOf(uint64_t v) { return static_cast<int>(v >> 32); }

void setRows(RowRange& range, int front, int back, int firstColumn, int columns) {
  range.c0 = firstColumn;
  range.count = columns;
  range.rows.store(packRows(front, back), std::memory_order_release);
}

int rowsLeft(const RowRange& range) {
  const uint64_t v = range.rows.load(std::memory_order_acquire);
  return std::max(0, backOf(v) - frontOf(v));
}

int claimRows(RowRange& range, int pairRows, int& row) {
  uint64_t v = range.rows.load(std::memory_order_relaxed);
  for (;;) {
    const int front = frontOf(v), back = backOf(v);
    if (front >= back) return 0;
    const int n = front + 1 < back && (front + 1) % pairRows != 0 ? 2 : 1;
    if (range.rows.compare_exchange_weak(v, packRows(front + n, back), std::memory_order_relaxed)) {
      row = front;
      return n;
    }
  }
}

void resetSharedRows(int capacity) {
  if (capacity > sharedCapacity) {
    shared = std::make_unique<RowRange[]>(static_cast<size_t>(capacity));
    sharedCapacity = capacity;
  }
  // Ranges left from an earlier band are all used up, so a thread that reads
  // one before it is published again finds no rows in it.
  sharedCount.store(0, std::memory_order_relaxed);
}

long rowRangesTaken() { return takenCount.load(std::memory_order_relaxed); }

RowRange* publishRows(int front, int back, int firstColumn, int columns, RowRange& spare) {
  const int i = sharedCount.fetch_add(1, std::memory_order_relaxed);
  RowRange& range = i < sharedCapacity ? shared[i] : spare;
  setRows(range, front, back, firstColumn, columns);
  return &range;
}

RowRange* takeHalfOfRows(int minRows, RowRange& spare) {
  for (;;) {
    RowRange* best = nullptr;
    int bestLeft = minRows - 1;
    const int published = std::min(sharedCount.load(std::memory_order_acquire), sharedCapacity);
    for (int i = 0; i < published; ++i) {
      const int left = rowsLeft(shared[i]);
      if (left > bestLeft) best = &shared[i], bestLeft = left;
    }
    if (!best) return nullptr;
    uint64_t v = best->rows.load(std::memory_order_acquire);
    const int front = frontOf(v), back = backOf(v);
    if (back - front < minRows) continue;  // its owner moved on meanwhile: look again
    const int mid = front + (back - front) / 2;
    if (!best->rows.compare_exchange_strong(v, packRows(front, mid), std::memory_order_acq_rel)) continue;
    takenCount.fetch_add(1, std::memory_order_relaxed);
    return publishRows(mid, back, best->c0, best->count, spare);
  }
}

}  // namespace kelp
