// The grid and the time step. The planes are mapped once with room to align
// them for huge pages; the workers that later fill the grid touch them first.
// The sweep hands each band of rows between two polls to the worker pool;
// every cell depends only on the current plane and its own old value, so
// the split does not change a single bit of the result.
#include "engine/field.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/region.h"
#include "ui/poll.h"

namespace kelp {

float* fieldA = nullptr;
float* fieldB = nullptr;
float* indexMap = nullptr;
float* dampingMap = nullptr;

int parity = 0;           // 0 or 1
int rowsPerPoll = 255;    // rows, minus one
int rowPollCounter = 0;   // rows since the last poll
int gridWidthTitle = 10000;
int gridHeightTitle = 7000;
long sweepPollCount = 0;  // polls made from inside the sweep

constexpr size_t kHugePage = 2u << 20;

// Maps one plane, aligned to a huge page, with huge pages requested.
static float* mapPlane() {
  size_t bytes = kPlaneCells * sizeof(float);
  size_t span = bytes + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (raw == MAP_FAILED) {
    std::fprintf(stderr, "KELP: cannot map the %zu-byte grid planes\n", bytes);
    std::exit(1);
  }
  uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<float*>(start);
}

// Allocates the four planes once.
void allocatePlanes() {
  if (fieldA) return;
  fieldA = mapPlane();
  fieldB = mapPlane();
  indexMap = mapPlane();
  dampingMap = mapPlane();
}

// Returns the plane read by the stencil and written by the sources.
float* currentPlane() { return parity == 0 ? fieldA : fieldB; }
// Returns the plane that receives the new field.
float* destinationPlane() { return parity == 0 ? fieldB : fieldA; }
// Returns the plane that holds the newest field after a step.
float* newestPlane() { return destinationPlane(); }

// What the band being swept covers; set by the main thread before the workers run.
static const float* bandCur = nullptr;
static float* bandDst = nullptr;
static int bandCol0 = 0;
static int bandCount = 0;

constexpr int kRingRows = 5;                 // rows r-2 .. r+2 of the current plane
constexpr int kRingStride = kGridCols + 16;  // doubles per ring row

// Converts cells [c0 - 2, c0 + count + 2) of a row of the current plane to doubles.
static inline void convertRow(const float* cur, int row, int c0, int count, double* out) {
  const float* src = cur + cellIndex(row, c0) - 2;
  for (int i = 0; i < count + 4; ++i) out[i] = src[i];
}

// Updates one row from five converted rows: each value of the current plane is
// converted to double once per row instead of once per neighbour that reads it.
// Cloned for AVX2, where the doubles go four to a register.
__attribute__((target_clones("avx2", "default"))) static void updateRowFromRing(
    const double* const rows[kRingRows], float* dst, const float* k, const float* d, int row, int c0, int count) {
  const double* nn = rows[0] + 2;
  const double* n = rows[1] + 2;
  const double* m = rows[2] + 2;
  const double* s = rows[3] + 2;
  const double* ss = rows[4] + 2;
  const size_t base = cellIndex(row, c0);
  float* out = dst + base;
  const float* kk = k + base;
  const float* dd = d + base;
  for (int c = 0; c < count; ++c) {
    const double cc = m[c];
    double l = 16.0 * (((n[c] + m[c - 1]) + m[c + 1]) + s[c]) + -60.0 * cc;
    l -= nn[c];
    l -= m[c - 2];
    l -= m[c + 2];
    l -= ss[c];
    out[c] = static_cast<float>(((static_cast<double>(kk[c]) * l - out[c]) + cc) * dd[c] + cc);
  }
}

// Sweeps rows [begin, end) of one strip of columns with a ring of converted rows.
static void sweepStrip(int begin, int end, int c0, int count) {
  static thread_local std::vector<double> ring(static_cast<size_t>(kRingRows) * kRingStride);
  double* slot[kRingRows];
  for (int i = 0; i < kRingRows; ++i) slot[i] = ring.data() + static_cast<size_t>(i) * kRingStride;
  for (int r = begin - 2; r < begin + 2; ++r) convertRow(bandCur, r, c0, count, slot[(r + 10) % kRingRows]);
  for (int r = begin; r < end; ++r) {
    convertRow(bandCur, r + 2, c0, count, slot[(r + 12) % kRingRows]);
    const double* rows[kRingRows];
    for (int i = 0; i < kRingRows; ++i) rows[i] = slot[(r - 2 + i + 10) % kRingRows];
    updateRowFromRing(rows, bandDst, indexMap, dampingMap, r, c0, count);
  }
}

// Strips are at most this many columns wide, so a strip's ring stays in the nearest caches.
constexpr int kStripColumns = 2048;

// Sweeps rows [begin, end) of the current band, strip by strip.
static void sweepBandRows(int begin, int end) {
  for (int first = 0; first < bandCount; first += kStripColumns)
    sweepStrip(begin, end, bandCol0 + first, std::min(kStripColumns, bandCount - first));
}

// Bands smaller than this many cells run on the main thread alone: waking
// the workers would cost more than the work.
constexpr long kParallelCells = 1L << 16;

// Sweeps the active region once.
void advanceField() {
  const int firstRow = activeRegion.rowMin;
  const int lastRow = activeRegion.rowMax;
  int row = firstRow;
  while (row <= lastRow) {
    int untilPoll = std::max(1, rowsPerPoll + 1 - rowPollCounter);
    int rows = std::min(untilPoll, lastRow - row + 1);
    // The poll is the only thing that changes the columns, so they hold for the band.
    int colMin = activeRegion.colMin;
    int colMax = activeRegion.colMax;
    bandCur = currentPlane();
    bandDst = destinationPlane();
    bandCol0 = colMin;
    bandCount = colMax >= colMin ? ((colMax - colMin) / 4 + 1) * 4 : 0;
    if (static_cast<long>(rows) * bandCount < kParallelCells)
      sweepBandRows(row, row + rows);
    else
      runOnWorkers(sweepBandRows, row, row + rows);
    row += rows;
    rowPollCounter += rows;
    if (rowPollCounter > rowsPerPoll) {
      rowPollCounter = 0;
      ++sweepPollCount;
      pollInput();
    }
  }
}

}  // namespace kelp
