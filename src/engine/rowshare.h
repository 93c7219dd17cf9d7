// Ranges of rows shared between threads. A thread sweeps its range from the
// top, a row or two at a time; a thread that has run out of work takes the
// bottom half of the range with the most rows left, which then becomes a
// range of its own that others may split again. Each row is handed out
// exactly once. Both ends of a range live in one atomic word, so taking
// rows off either end is a single compare-and-swap.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelp {

struct RowRange {
  std::atomic<uint64_t> rows{0};  // first row left in the low half, end in the high half
  int c0 = 0;                     // what the rows are of: the strip's first column
  int count = 0;                  // and its columns
};

// Ranges taken over since start (for the tests).
long rowRangesTaken();

// Sets a range to rows [front, back) of a strip, before any thread shares it.
void setRows(RowRange& range, int front, int back, int firstColumn, int columns);
// Rows left in a range.
int rowsLeft(const RowRange& range);
// Takes the next row, or the next two where both are left and lie in one
// block of pairRows rows, off the front of a range; returns how many (0 when none are left).
int claimRows(RowRange& range, int pairRows, int& row);

// Empties the list of shared ranges and makes room for at least capacity of them.
void resetSharedRows(int capacity);
// Publishes rows [front, back) of a strip and returns the range holding them:
// one of the list, or spare when the list is full (then no other thread can
// take rows from it).
RowRange* publishRows(int front, int back, int firstColumn, int columns, RowRange& spare);
// Takes the bottom half of the shared range with the most rows left, if it
// has at least minRows; the taken rows are published, or put in spare when
// the list is full. Returns the range holding them, or null when none is worth taking.
RowRange* takeHalfOfRows(int minRows, RowRange& spare);

}  // namespace kelp
