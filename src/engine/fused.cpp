// Several steps per pass. The two planes are used in place as by the one-step
// sweep: step s writes the plane that holds step s - 2, which is safe at a
// row once step s - 1 has done the rows up to two below it, since the rule
// reaches two cells. Each strip's steps are skewed: the edge between strips j - 1
// and j lies kSkew columns further left at each step. Step s of strip j then
// reads only cells that strips j - 1 and j made at step s - 1, and overwrites
// no cell that strip j + 1 still has to read, so a strip waits for its left
// neighbour alone. Strips are claimed in order, so the one a strip waits for
// is always being swept by some thread and the pass cannot stall, with any
// number of threads. Each step of a strip keeps its own ring of rows
// converted to double, as the one-step sweep's strips do.
#include "engine/fused.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/workers.h"
#include "engine/field.h"
#include "engine/kernels.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "engine/tiles.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kelp {

int fusedStripLimit = 0;

namespace {

constexpr int kRingRows = 6;  // rows r-2 .. r+3 of the plane a step reads
constexpr int kRingLead = 4;  // a strip's first cell sits this far into its ring row
// Columns an inner strip edge moves left per step: the rule's reach of two
// would do; four keeps every strip's first cell on a 16-byte boundary.
constexpr int kSkew = 4;
// The widest strip: its steps' rings and rows then stay in a core's own cache.
constexpr int kStripColumns = 1024;
// The narrowest strip a pass makes at its last step.
constexpr int kNarrowestStrip = 64;
constexpr int kMaxStrips = 1024;
// Rows a step takes in one turn of its strip's wavefront.
constexpr int kTurnRows = 4;

// Each strip's progress: for every step, the first row it has not done yet.
struct alignas(128) StripProgress {
  std::atomic<int> next[kMaxFusedSteps];
};
StripProgress progress[kMaxStrips];

// What the pass covers; set by the main thread before the workers run.
float* stepPlane[kMaxFusedSteps + 1];  // step s reads stepPlane[s] and writes stepPlane[s + 1]
int passSteps = 0;
int passRow0 = 0, passRow1 = -1;       // inclusive rows
int stripCount = 0;
int ringStride = 0;                    // doubles per ring row
std::vector<int> stripEdge;            // first column of strip j at step 0; stripEdge[stripCount] ends the region
std::atomic<int> nextStrip{0};
SweepKernels passKernels;
FusedRowHook passHook = nullptr;

// The kernels the sweep runs now, as the one-step sweep chooses them.
SweepKernels chosenKernels() {
  static const SweepKernels fastest = fastestKernels();
  static const SweepKernels avx2 = avx2Kernels();
  if (sweep.sweepKernelChoice == kPortableKernels) return portableKernels();
  return sweep.sweepKernelChoice == kAvx2Kernels ? avx2 : fastest;
}

// First column of strip j at step s; the region's own edges do not move.
inline int edgeAt(int j, int s) {
  if (j == 0 || j == stripCount) return stripEdge[j];
  return stripEdge[j] - kSkew * s;
}

// Converts cells [c0 + from, c0 + to) of a row of a plane to doubles, into the ring row out.
inline void convertCells(const float* plane, int row, int c0, int from, int to, double* out) {
  const float* src = plane + cellIndex(row, c0);
  for (int i = from; i < to; ++i) out[i] = src[i];
}

// Holds a segment within plus or minus kFieldLimit, as the one-step sweep does.
void clampSegment(float* out, int count) {
  const float limit = static_cast<float>(kFieldLimit);
  for (int c = 0; c < count; ++c) {
    const float v = out[c] > -limit ? out[c] : -limit;
    out[c] = v < limit ? v : limit;
  }
}

// Updates n rows (1, or 2 in one tile row) of a strip from row on, tile by
// tile, each with the kernel its tile allows, reading cur and writing dst;
// the kernels convert the strip's cells of the rows two below into the ring.
void updateRows(double* const rows[kRingRows], int row, int n, int c0, int count, const float* cur, float* dst) {
  const SweepKernels& kernels = passKernels;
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

// One step of a strip: its columns, the next row to do and its ring.
struct StepCursor {
  int c0 = 0, count = 0;
  int next = 0;
  bool started = false;
  double* slot[kRingRows];
  double* slotOf(int r) const { return slot[(r + 12) % kRingRows]; }  // rows are at least -2 here
};

// Sweeps every step of strip j down the region, step s as far as step s - 1
// of this strip and of the left one allows, a few rows a turn.
void sweepStrip(int j) {
  static thread_local std::vector<double> ring;
  const int steps = passSteps, row0 = passRow0, row1 = passRow1;
  const size_t need = static_cast<size_t>(steps) * kRingRows * ringStride + 8;
  if (ring.size() < need) ring.assign(need, 0.0);
  double* aligned = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(ring.data()) + 63) & ~uintptr_t{63});
  StepCursor cursor[kMaxFusedSteps];
  for (int s = 0; s < steps; ++s) {
    StepCursor& q = cursor[s];
    q.c0 = edgeAt(j, s);
    q.count = edgeAt(j + 1, s) - q.c0;
    q.next = row0;
    for (int i = 0; i < kRingRows; ++i)
      q.slot[i] = aligned + (static_cast<size_t>(s) * kRingRows + i) * ringStride + kRingLead;
  }
  std::atomic<int>* left = j > 0 ? progress[j - 1].next : nullptr;
  std::atomic<int>* own = progress[j].next;
  while (cursor[steps - 1].next <= row1) {
    bool moved = false;
    for (int s = 0; s < steps; ++s) {
      StepCursor& q = cursor[s];
      if (q.next > row1) continue;
      // The last row of step s - 1 done both here and on the left strip.
      int ready = row1;
      if (s > 0) {
        ready = cursor[s - 1].next - 1;
        if (left) ready = std::min(ready, left[s - 1].load(std::memory_order_acquire) - 1);
      }
      // A row needs step s - 1 done to two rows below it (or to the region's last row).
      int limit = ready >= row1 ? row1 : ready - 2;
      limit = std::min(limit, q.next + kTurnRows - 1);
      if (limit < q.next) continue;
      const float* cur = stepPlane[s];
      float* dst = stepPlane[s + 1];
      if (!q.started) {
        for (int r = row0 - 2; r < row0 + 2; ++r) convertCells(cur, r, q.c0, -2, q.count + 2, q.slotOf(r));
        q.started = true;
      }
      const int first = q.next;
      while (q.next <= limit) {
        const int r = q.next;
        const int n = r + 1 <= limit && r / kTileRows == (r + 1) / kTileRows ? 2 : 1;
        double* rows[kRingRows];
        for (int i = 0; i < kRingRows; ++i) rows[i] = q.slotOf(r - 2 + i);
        // The kernels convert the strip's own cells of the rows below; their margins are converted here.
        for (int below = r + 2; below < r + 2 + n; ++below) {
          convertCells(cur, below, q.c0, -2, 0, q.slotOf(below));
          convertCells(cur, below, q.c0, q.count, q.count + 2, q.slotOf(below));
        }
        updateRows(rows, r, n, q.c0, q.count, cur, dst);
        q.next += n;
      }
      if (passHook) passHook(s, first, q.next - 1, q.c0, q.count);
      own[s].store(q.next, std::memory_order_release);
      moved = true;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (!moved) _mm_pause();
#endif
  }
}

// Claims and sweeps strips in order until none is left; every thread of the pool runs it.
void claimStrips(int, int) {
  for (int j; (j = nextStrip.fetch_add(1, std::memory_order_relaxed)) < stripCount;) sweepStrip(j);
}

int lastStripCount = 0;

}  // namespace

bool canFuseSteps() { return borderKind == kBorderRamp; }

int fusedStripCount() { return lastStripCount; }

void advanceFieldSteps(int steps, FusedRowHook hook) {
  steps = std::clamp(steps, 1, kMaxFusedSteps);
  if (!canFuseSteps()) {
    for (int s = 0; s < steps; ++s) {
      sweep.parity ^= 1;
      advanceField();
    }
    return;
  }
  const int startParity = sweep.parity;
  // Step s reads the plane step s - 1 wrote.
  for (int s = 0; s <= steps; ++s) stepPlane[s] = ((startParity ^ 1 ^ s) & 1) == 0 ? fieldA : fieldB;
  sweep.parity = startParity ^ (steps & 1);
  const ActiveRegion& g = activeRegion;
  const int count = g.colMax >= g.colMin ? ((g.colMax - g.colMin) / 4 + 1) * 4 : 0;
  if (count == 0 || g.rowMax < g.rowMin) return;
  if (mapsStale()) refreshStaleTiles();
  passSteps = steps;
  passRow0 = g.rowMin;
  passRow1 = g.rowMax;
  passKernels = chosenKernels();
  passHook = hook;
  // Strips of at most the widest, as many per thread, none too narrow at the last step.
  const int threads = workerCount();
  const int widest = fusedStripLimit > 0 ? fusedStripLimit : kStripColumns;
  const int perThread = (count + threads * widest - 1) / (threads * widest);
  const int narrowest = kNarrowestStrip + kSkew * (steps - 1);
  stripCount = std::clamp(std::min(threads * perThread, count / narrowest), 1, kMaxStrips);
  stripEdge.assign(stripCount + 1, 0);
  for (int j = 0; j <= stripCount; ++j)
    stripEdge[j] = g.colMin + static_cast<int>(static_cast<long>(count / 4) * j / stripCount) * 4;
  // The first strip narrows and the last widens by the skew over the steps.
  stripEdge[stripCount] = g.colMin + count;
  int wide = 0;
  for (int j = 0; j < stripCount; ++j) wide = std::max(wide, stripEdge[j + 1] - stripEdge[j]);
  ringStride = (wide + kSkew * steps + 16 + 7) / 8 * 8;
  for (int j = 0; j < stripCount; ++j)
    for (int s = 0; s < steps; ++s) progress[j].next[s].store(passRow0, std::memory_order_relaxed);
  nextStrip.store(0, std::memory_order_relaxed);
  lastStripCount = stripCount;
  runOnWorkers(claimStrips, 0, threads);
  passHook = nullptr;
}

}  // namespace kelp
