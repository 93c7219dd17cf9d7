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

// The vector helpers are inlined into each clone; their ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));

// Loads four floats as four doubles.
static inline Double4 load4(const float* p) {
  Float4 f;
  std::memcpy(&f, p, sizeof f);
  return __builtin_convertvector(f, Double4);
}

// Updates one row's cells; cloned for AVX2 so the doubles go four to a register.
__attribute__((target_clones("avx2", "default"))) void updateRowCells(
    const float* cur, float* dst, const float* k, const float* d, int row, int c0, int count) {
  const size_t w = kGridCols;
  size_t i = cellIndex(row, c0);
  const Double4 sixteen = {16.0, 16.0, 16.0, 16.0};
  const Double4 minusSixty = {-60.0, -60.0, -60.0, -60.0};
  int c = 0;
  for (; c + 4 <= count; c += 4, i += 4) {
    Double4 cc = load4(cur + i);
    Double4 l = sixteen * (((load4(cur + i - w) + load4(cur + i - 1)) + load4(cur + i + 1)) +
                           load4(cur + i + w)) +
                minusSixty * cc;
    l -= load4(cur + i - 2 * w);
    l -= load4(cur + i - 2);
    l -= load4(cur + i + 2);
    l -= load4(cur + i + 2 * w);
    Double4 next = ((load4(k + i) * l - load4(dst + i)) + cc) * load4(d + i) + cc;
    Float4 out = __builtin_convertvector(next, Float4);
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; c < count; ++c, ++i) {
    double cc = cur[i];
    double l = 16.0 * (((static_cast<double>(cur[i - w]) + cur[i - 1]) + cur[i + 1]) + cur[i + w]) +
               -60.0 * cc;
    l -= cur[i - 2 * w];
    l -= cur[i - 2];
    l -= cur[i + 2];
    l -= cur[i + 2 * w];
    dst[i] = static_cast<float>(((static_cast<double>(k[i]) * l - dst[i]) + cc) * d[i] + cc);
  }
}

// What the band being swept covers; set by the main thread before the workers run.
static const float* bandCur = nullptr;
static float* bandDst = nullptr;
static int bandCol0 = 0;
static int bandCount = 0;

// Sweeps rows [begin, end) of the current band.
static void sweepBandRows(int begin, int end) {
  for (int r = begin; r < end; ++r)
    updateRowCells(bandCur, bandDst, indexMap, dampingMap, r, bandCol0, bandCount);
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
