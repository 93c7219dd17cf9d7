// Ranges of rows shared between threads.
#include "engine/rowshare.h"

#include <algorithm>

namespace kelp {

static uint64_t packRows(int front, int back) {
  return static_cast<uint32_t>(front) | uint64_t{static_cast<uint32_t>(back)} << 32;
}
static int frontOf(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }
static int backOf(uint64_t v) { return static_cast<int>(v >> 32); }

void RowRange::set(int front, int back, int firstColumn, int columns) {
  c0 = firstColumn;
  count = columns;
  rows.store(packRows(front, back), std::memory_order_release);
}

int RowRange::left() const {
  const uint64_t v = rows.load(std::memory_order_acquire);
  return std::max(0, backOf(v) - frontOf(v));
}

int RowRange::claimFront(int pairRows, int& row) {
  uint64_t v = rows.load(std::memory_order_relaxed);
  for (;;) {
    const int front = frontOf(v), back = backOf(v);
    if (front >= back) return 0;
    const int n = front + 1 < back && (front + 1) % pairRows != 0 ? 2 : 1;
    if (rows.compare_exchange_weak(v, packRows(front + n, back), std::memory_order_relaxed)) {
      row = front;
      return n;
    }
  }
}

void RowShares::reset(int capacity) {
  if (capacity > capacity_) {
    ranges_ = std::make_unique<RowRange[]>(static_cast<size_t>(capacity));
    capacity_ = capacity;
  }
  // Ranges left from an earlier band are all used up, so a thread that reads
  // one before it is published again finds no rows in it.
  count_.store(0, std::memory_order_relaxed);
}

RowRange* RowShares::publish(int front, int back, int firstColumn, int columns) {
  const int i = count_.fetch_add(1, std::memory_order_relaxed);
  if (i >= capacity_) return nullptr;
  ranges_[i].set(front, back, firstColumn, columns);
  return &ranges_[i];
}

RowRange* RowShares::takeHalf(int minRows, RowRange& spare) {
  for (;;) {
    RowRange* best = nullptr;
    int bestLeft = minRows - 1;
    const int published = std::min(count_.load(std::memory_order_acquire), capacity_);
    for (int i = 0; i < published; ++i) {
      const int left = ranges_[i].left();
      if (left > bestLeft) best = &ranges_[i], bestLeft = left;
    }
    if (!best) return nullptr;
    uint64_t v = best->rows.load(std::memory_order_acquire);
    const int front = frontOf(v), back = backOf(v);
    if (back - front < minRows) continue;  // its owner moved on meanwhile: look again
    const int mid = front + (back - front) / 2;
    if (!best->rows.compare_exchange_strong(v, packRows(front, mid), std::memory_order_acq_rel)) continue;
    taken_.fetch_add(1, std::memory_order_relaxed);
    if (RowRange* mine = publish(mid, back, best->c0, best->count)) return mine;
    spare.set(mid, back, best->c0, best->count);
    return &spare;
  }
}

}  // namespace kelp
