// The grid and the time step. The planes are mapped once with room to align
// them for huge pages; the workers that later fill the grid touch them first.
// The sweep hands each band of rows between two polls to the worker pool;
// every cell depends only on the current plane and its own old value, so
// the split does not change a single bit of the result. Each thread's range
// of a band keeps a ring of its rows converted to double; the kernels convert
// each row once, in the pass that first needs it. On tiles of plain medium
// (damping 1, one index value) the update reads only the two field planes.
#include "engine/field.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/kernels.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "engine/rowshare.h"
#include "engine/sweep_rows.h"
#include "engine/tiles.h"

namespace kelp {

float* fieldA = nullptr;
float* fieldB = nullptr;
float* indexMap = nullptr;
float* dampingMap = nullptr;

SweepState sweep;
int gridWidthTitle = 10000;
int gridHeightTitle = 7000;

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
float* currentPlane() { return sweep.parity == 0 ? fieldA : fieldB; }
// Returns the plane that receives the new field.
float* destinationPlane() { return sweep.parity == 0 ? fieldB : fieldA; }
// Returns the plane that holds the newest field after a step.
float* newestPlane() { return destinationPlane(); }

// What the band being swept covers; set by the main thread before the workers run.
static const float* bandCur = nullptr;
static float* bandDst = nullptr;
static int bandCol0 = 0;
static int bandCount = 0;

constexpr int kRingStride = kGridCols + 16;  // doubles per ring row: room for a row of the whole width

SweepKernels sweepKernels() {
  static const SweepKernels fastest = fastestKernels();
  static const SweepKernels avx2 = avx2Kernels();
  if (sweep.sweepKernelChoice == kPortableKernels) return portableKernels();
  return sweep.sweepKernelChoice == kAvx2Kernels ? avx2 : fastest;
}

// Names the kernels the sweep runs now.
const char* sweepKernelsName() { return kernelsName(sweepKernels()); }

// Holds the new values of a segment within plus or minus kFieldLimit, once a
// kernel has seen one outside. Every field a wave makes is far inside it, so
// this never runs for one; a field blown up by an unstable medium saturates
// there instead of turning into infinities, and a value that is not a number
// becomes the lower limit.
static void clampSegment(float* out, int count) {
  const float limit = static_cast<float>(kFieldLimit);
  for (int c = 0; c < count; ++c) {
    const float v = out[c] > -limit ? out[c] : -limit;
    out[c] = v < limit ? v : limit;
  }
}

void updateRows(const SweepKernels& kernels, double* const rows[kRingRows], int row, int n, int c0, int count,
                const float* cur, float* dst) {
  const int tileRow = row / kTileRows;
  const size_t base0 = cellIndex(row, 0), base1 = cellIndex(row + 1, 0);
  const float* in2 = cur + cellIndex(row + 2, 0);
  const float* in3 = cur + cellIndex(row + 3, 0);
  for (int c = c0, end = c0 + count; c < end;) {
    const int tileCol = c / kTileCols;
    const int segEnd = std::min(end, (tileCol + 1) * kTileCols);
    const int off = c - c0, cells = segEnd - c;
    float* out0 = dst + base0 + c;
    float* out1 = dst + base1 + c;
    float k;
    const bool plain = sweepFastPath && tilePlain(tileRow, tileCol, k);
    bool outside;
    if (n == 1) {
      const SegmentRows q{rows[0] + off, rows[1] + off, rows[2] + off, rows[3] + off, in2 + c, rows[4] + off};
      outside = plain ? kernels.plain(q, out0, k, cells)
                      : kernels.full(q, out0, indexMap + base0 + c, dampingMap + base0 + c, cells);
    } else {
      const PairRows q{rows[0] + off, rows[1] + off, rows[2] + off, rows[3] + off,
                       in2 + c,       in3 + c,       rows[4] + off, rows[5] + off};
      const MapRows maps{indexMap + base0 + c, dampingMap + base0 + c, indexMap + base1 + c, dampingMap + base1 + c};
      outside = plain ? kernels.plainPair(q, out0, out1, k, cells) : kernels.fullPair(q, out0, out1, maps, cells);
    }
    if (outside) {
      clampSegment(out0, cells);
      if (n == 2) clampSegment(out1, cells);
    }
    c = segEnd;
  }
}

// Sweeps a range of rows of one strip with a ring of converted rows, two
// rows at a time where both lie in one tile row, until its rows run out.
static void sweepRange(RowRange& range) {
  static thread_local std::vector<double> ring(static_cast<size_t>(kRingRows) * kRingStride + 8);
  // Rings start on a cache line, so each strip's first cell is on a 32-byte boundary.
  double* aligned = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(ring.data()) + 63) & ~uintptr_t{63});
  double* slot[kRingRows];
  for (int i = 0; i < kRingRows; ++i) slot[i] = aligned + static_cast<size_t>(i) * kRingStride + kRingLead;
  // Row r lives in slot (r + 12) % 6 (rows are at least -2 here).
  auto slotOf = [&](int r) { return slot[(r + 12) % kRingRows]; };
  const SweepKernels kernels = sweepKernels();
  const int c0 = range.c0, count = range.count;
  int r = 0;
  int n = claimRows(range, kTileRows, r);
  if (n == 0) return;
  for (int above = r - 2; above < r + 2; ++above) convertCells(bandCur, above, c0, -2, count + 2, slotOf(above));
  // Rows are taken off the bottom only, so each claim continues where the last ended.
  for (; n > 0; n = claimRows(range, kTileRows, r)) {
    double* rows[kRingRows];
    for (int i = 0; i < kRingRows; ++i) rows[i] = slotOf(r - 2 + i);
    // The kernels convert the strip's own cells of the rows below; their margins are converted here.
    for (int below = r + 2; below < r + 2 + n; ++below) {
      convertCells(bandCur, below, c0, -2, 0, slotOf(below));
      convertCells(bandCur, below, c0, count, count + 2, slotOf(below));
    }
    updateRows(kernels, rows, r, n, c0, count, bandCur, bandDst);
  }
}

// The band as the workers share it: blocks of whole rows, one per thread,
// claimed from a counter. A thread that finds no block left takes the
// bottom half of the range with the most rows left, so the band ends within
// a few rows of work on every thread. Blocks span the band's whole width:
// each thread then streams the planes row after row, which the memory keeps
// up with far better than the shorter rows of column strips, and it starts
// its block once per band, converting four rows before its first.
static int bandRow0 = 0;               // the band's first row
static int bandRows = 0;               // rows in the band
static int blockCount = 0;             // blocks of rows
static std::atomic<int> nextBlock{0};  // the next block not yet claimed
// Fewest rows left in a range for another thread to take half of them: the
// taker converts four rows before its first.
constexpr int kMinRowsToShare = 4;

// Sweeps block b of the band.
static void sweepBlock(int b) {
  const int r0 = bandRow0 + static_cast<int>(static_cast<long>(bandRows) * b / blockCount);
  const int r1 = bandRow0 + static_cast<int>(static_cast<long>(bandRows) * (b + 1) / blockCount);
  if (r0 >= r1) return;
  RowRange spare;
  sweepRange(*publishRows(r0, r1, bandCol0, bandCount, spare));
}

// Claims and sweeps blocks until none are left, then takes over rows of the
// others' ranges until none is worth sharing; every thread of the pool runs it.
static void (*bandFirstWork)() = nullptr;  // work the threads take before their blocks, if any
static void claimBlocks(int, int) {
  if (bandFirstWork) bandFirstWork();
  for (int b; (b = nextBlock.fetch_add(1, std::memory_order_relaxed)) < blockCount;) sweepBlock(b);
  RowRange spare;
  while (RowRange* taken = takeHalfOfRows(kMinRowsToShare, spare)) sweepRange(*taken);
}

// Bands smaller than this many cells run on the main thread alone: waking
// the workers would cost more than the work.
constexpr long kParallelCells = 1L << 16;

// Sweeps rows [row, row + rows) of the current band.
static void sweepBand(int row, int rows) {
  if (bandCount <= 0 || rows <= 0) return;
  if (static_cast<long>(rows) * bandCount < kParallelCells || workerCount() == 1) {
    RowRange all;
    setRows(all, row, row + rows, bandCol0, bandCount);
    sweepRange(all);
    return;
  }
  bandRow0 = row;
  bandRows = rows;
  blockCount = std::min(workerCount(), rows);
  // Every split leaves at least two rows on each side, so this many ranges always suffice.
  resetSharedRows(blockCount + rows / 2 + 1);
  nextBlock.store(0, std::memory_order_relaxed);
  runOnWorkers(claimBlocks, 0, workerCount());
}

// Sweeps a band when the border frame is a matched layer: the kernels take
// the cells inside the frame, the layer's own step the frame's cells, which
// the same threads take first.
static void sweepBandWithLayer(int row, int rows) {
  const int col0 = bandCol0, count = bandCount;
  const int r0 = std::max(row, kInnerRowMin), r1 = std::min(row + rows, kInnerRowMax + 1);
  const int c0 = std::max(col0, kInnerColMin), c1 = std::min(col0 + count, kInnerColMax + 1);
  prepareLayerBand(bandCur, bandDst, row, rows, col0, count);
  if (r0 < r1 && c0 < c1) {
    bandCol0 = c0, bandCount = c1 - c0;
    bandFirstWork = stepLayerPieces;
    sweepBand(r0, r1 - r0);
    bandFirstWork = nullptr;
    bandCol0 = col0, bandCount = count;
  }
  finishLayerBand();
}

// Whether the poll at the end of the band being laid out would find nothing
// new: then it changes nothing the sweep reads, and the band goes on.
static bool pollWouldBeIdle() {
  if (sweep.sweepPoll == nullptr) return true;
  return sweep.sweepPollIdle != nullptr && sweep.sweepPollIdle();
}

// Sweeps the active region once. A band ends at the next poll; while that
// poll would find nothing new, it is counted at once and the band runs on
// to the poll after it, so the threads stop only for polls that may change
// something. A band grows to at most rowsPerPoll + 1 rows per thread, so the
// input is still looked at as often, per thread's rows, as by one thread.
void advanceField() {
  const int firstRow = activeRegion.rowMin;
  const int lastRow = activeRegion.rowMax;
  const int period = sweep.rowsPerPoll + 1;
  const long mostRows = static_cast<long>(period) * workerCount();
  int row = firstRow;
  while (row <= lastRow) {
    const int left = lastRow - row + 1;
    int rows = std::min(std::max(1, period - sweep.rowPollCounter), left);
    int counter = sweep.rowPollCounter + rows;
    // Looked at once per band: every poll it passes is taken at this moment.
    if (rows < left && counter > sweep.rowsPerPoll && rows + period <= mostRows && pollWouldBeIdle()) {
      while (rows < left && counter > sweep.rowsPerPoll && rows + period <= mostRows) {
        ++sweep.sweepPollCount;
        counter = std::min(period, left - rows);
        rows += counter;
      }
    }
    // The poll is the only thing that changes the columns, so they hold for the band.
    bandCur = currentPlane();
    bandDst = destinationPlane();
    bandCol0 = activeRegion.colMin;
    bandCount = sweptColumns(activeRegion);
    if (mapsStale()) refreshStaleTiles();
    if (borderKind == kBorderPml) sweepBandWithLayer(row, rows);
    else sweepBand(row, rows);
    row += rows;
    sweep.rowPollCounter = counter;
    if (sweep.rowPollCounter > sweep.rowsPerPoll) {
      sweep.rowPollCounter = 0;
      ++sweep.sweepPollCount;
      if (sweep.sweepPoll) sweep.sweepPoll();
    }
  }
}

}  // namespace kelp
