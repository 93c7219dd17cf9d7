// The grid and the time step. The planes are mapped once with room to align
// them for huge pages; the workers that later fill the grid touch them first.
// The sweep hands each band of rows between two polls to the worker pool;
// every cell depends only on the current plane and its own old value, so
// the split does not change a single bit of the result. On tiles of plain
// medium (damping 1, one index value) the update reads only the two field
// planes.
#include "engine/field.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/region.h"
#include "engine/tiles.h"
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
  markAllMapsChanged();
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

// Holds the new values of a segment within plus or minus kFieldLimit. Every
// field a wave makes is far inside it, so no such value changes; a field
// blown up by an unstable medium saturates there instead of turning into
// infinities, and a value that is not a number becomes the lower limit. The
// common case costs one vectorised pass over values still in the cache.
__attribute__((target_clones("avx2", "default"))) static void boundSegment(float* out, int count) {
  const float limit = static_cast<float>(kFieldLimit);
  int outside = 0;
  for (int c = 0; c < count; ++c) outside |= !(std::fabs(out[c]) <= limit);
  if (!outside) return;
  for (int c = 0; c < count; ++c) {
    const float v = out[c] > -limit ? out[c] : -limit;
    out[c] = v < limit ? v : limit;
  }
}

// The five converted rows around the row being updated, each pointing at
// the first updated cell (two cells of margin on both sides).
struct RingRows {
  const double* nn;
  const double* n;
  const double* m;
  const double* s;
  const double* ss;
};

// The thirteen-point operator L at cell c, in the order of the rule:
// 16·(((N + W) + E) + S) − 60·C, then NN, WW, EE and SS subtracted.
static inline double stencil(const RingRows& q, int c) {
  double l = 16.0 * (((q.n[c] + q.m[c - 1]) + q.m[c + 1]) + q.s[c]) + -60.0 * q.m[c];
  l -= q.nn[c];
  l -= q.m[c - 2];
  l -= q.m[c + 2];
  l -= q.ss[c];
  return l;
}

// Updates count cells of one row from the converted rows, with K and D from the maps.
// Cloned for AVX2, where the doubles go four to a register.
__attribute__((target_clones("avx2", "default"))) static void updateCellsFull(
    RingRows q, float* out, const float* kk, const float* dd, int count) {
  for (int c = 0; c < count; ++c) {
    const double cc = q.m[c];
    out[c] = static_cast<float>(((static_cast<double>(kk[c]) * stencil(q, c) - out[c]) + cc) * dd[c] + cc);
  }
}

// Updates count cells of a plain tile: D is 1 and K one value, so only the
// field planes are read. Multiplying by a D of 1 is exact, so leaving it out
// changes no bit of the result.
__attribute__((target_clones("avx2", "default"))) static void updateCellsPlain(RingRows q, float* out,
                                                                                double k, int count) {
  for (int c = 0; c < count; ++c) {
    const double cc = q.m[c];
    out[c] = static_cast<float>(((k * stencil(q, c) - out[c]) + cc) + cc);
  }
}

// Updates one row of a strip, tile by tile, each with the update its tile allows.
static void updateRow(const double* const rows[kRingRows], int row, int c0, int count) {
  const int tileRow = row / kTileRows;
  const size_t base = cellIndex(row, 0);
  for (int c = c0, end = c0 + count; c < end;) {
    const int tileCol = c / kTileCols;
    const int segEnd = std::min(end, (tileCol + 1) * kTileCols);
    const int off = c - c0 + 2;
    RingRows q{rows[0] + off, rows[1] + off, rows[2] + off, rows[3] + off, rows[4] + off};
    float k;
    if (sweepFastPath && tilePlain(tileRow, tileCol, k))
      updateCellsPlain(q, bandDst + base + c, k, segEnd - c);
    else
      updateCellsFull(q, bandDst + base + c, indexMap + base + c, dampingMap + base + c, segEnd - c);
    boundSegment(bandDst + base + c, segEnd - c);
    c = segEnd;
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
    updateRow(rows, r, c0, count);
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
    if (mapsStale()) refreshStaleTiles();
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
