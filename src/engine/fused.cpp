// Several steps per pass. The two planes are used in place as by the one-step
// sweep: step s writes the plane that holds step s - 2, which is safe at a
// row once step s - 1 has done the rows up to two below it, since the rule
// reaches two cells. The region is cut into strips of columns, swept in two
// stages. First each strip's steps narrow by kSkew columns a step on both
// inner sides, so a strip reads nothing any other strip writes in the pass
// and overwrites nothing another still reads: the strips need no waiting
// on each other, and threads claim them as they come free. Then the wedges
// left between two strips, widening by kSkew a step on both sides from the
// edge, are swept from the strips' results in the same way, each once its
// two strips are done. In both, a wavefront of rows runs down the piece, step
// s a few rows behind step s - 1, so the rows the steps share stay in cache.
// Each step of a piece keeps its own ring of rows converted to double, as the
// one-step sweep's strips do.
#include "engine/fused.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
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
// Columns a strip narrows by on each inner side per step: the rule's reach
// of two would do; sixteen keeps the inner edges on multiples of sixteen
// columns, so the kernels' segments between them and the tile edges hold
// whole turns of the vector loops and leave no cells to the one-cell loop.
static int kSkew = std::getenv("KELP_FUSED_SKEW") ? std::atoi(std::getenv("KELP_FUSED_SKEW")) : 16;
// The widest strip: its steps' rings and rows then stay in a core's own cache.
constexpr int kStripColumns = 1024;
// The narrowest strip a pass makes at its last step.
constexpr int kNarrowestStrip = 128;
constexpr int kMaxStrips = 1024;
// Rows a step takes in one turn of its strip's wavefront.
static int kTurnRows = std::getenv("KELP_FUSED_TURN") ? std::atoi(std::getenv("KELP_FUSED_TURN")) : 4;

// Whether each strip of the pass is done, for the wedges beside it.
struct alignas(64) StripDone {
  std::atomic<int> done;
};
StripDone stripDone[kMaxStrips];

// What the pass covers; set by the main thread before the workers run.
float* stepPlane[kMaxFusedSteps + 1];  // step s reads stepPlane[s] and writes stepPlane[s + 1]
int passSteps = 0;
int passRow0 = 0, passRow1 = -1;       // inclusive rows
int stripCount = 0;
int ringStride = 0;                    // doubles per ring row
std::vector<int> stripEdge;            // first column of strip j at step 0; stripEdge[stripCount] ends the region
std::atomic<int> nextStrip{0};         // the next strip not yet claimed
std::atomic<int> nextWedge{0};         // the next wedge not yet claimed
SweepKernels passKernels;
FusedRowHook passHook = nullptr;

// The kernels the sweep runs now, as the one-step sweep chooses them.
SweepKernels chosenKernels() {
  static const SweepKernels fastest = fastestKernels();
  static const SweepKernels avx2 = avx2Kernels();
  if (sweep.sweepKernelChoice == kPortableKernels) return portableKernels();
  return sweep.sweepKernelChoice == kAvx2Kernels ? avx2 : fastest;
}

// The columns [lo, hi) a piece covers at each step: strip j narrows from
// its inner edges, the wedge at edge j widens from it; the region's own
// edges do not move.
struct Piece {
  int lo[kMaxFusedSteps], hi[kMaxFusedSteps];
};

Piece stripPiece(int j) {
  Piece p;
  for (int s = 0; s < passSteps; ++s) {
    p.lo[s] = j == 0 ? stripEdge[0] : stripEdge[j] + kSkew * s;
    p.hi[s] = j + 1 == stripCount ? stripEdge[stripCount] : stripEdge[j + 1] - kSkew * s;
  }
  return p;
}

Piece wedgePiece(int j) {
  Piece p;
  for (int s = 0; s < passSteps; ++s) p.lo[s] = stripEdge[j] - kSkew * s, p.hi[s] = stripEdge[j] + kSkew * s;
  return p;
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

// Rows ahead of the first step at which a piece asks for its rows of the
// planes (and of the maps, on tiles that read them) in the second-level
// cache: the processor's own prefetcher starts anew on each short row.
static int kPrefetchRows = std::getenv("KELP_FUSED_PF") ? std::atoi(std::getenv("KELP_FUSED_PF")) : 6;

// Asks for the cells [c0, c0 + count) of a row of a plane in the second-level cache.
inline void prefetchRow(const float* plane, int row, int c0, int count) {
#if defined(__x86_64__) || defined(__i386__)
  const char* p = reinterpret_cast<const char*>(plane + cellIndex(row, c0));
  for (int b = 0, bytes = count * 4; b < bytes + 63; b += 64) _mm_prefetch(p + b, _MM_HINT_T1);
#else
  (void)plane, (void)row, (void)c0, (void)count;
#endif
}

// Asks for what step s of a piece reads at row r: the plane it reads two
// rows below, the old values, and K and D where a tile is not plain.
void prefetchStep(int s, int r, int c0, int count) {
  if (r + 2 <= passRow1 + 3) prefetchRow(stepPlane[s], std::min(r + 2, kGridRows - 1), c0, count);
  if (r > passRow1) return;
  prefetchRow(stepPlane[s + 1], r, c0, count);
  for (int c = c0, end = c0 + count; c < end;) {
    const int tileCol = c / kTileCols;
    const int segEnd = std::min(end, (tileCol + 1) * kTileCols);
    float k;
    if (!(sweepFastPath && tilePlain(r / kTileRows, tileCol, k))) {
      prefetchRow(indexMap, r, c, segEnd - c);
      prefetchRow(dampingMap, r, c, segEnd - c);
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

// Sweeps every step of a piece down the region, step s as far as step s - 1
// allows, a few rows a turn.
void sweepPiece(const Piece& piece) {
  static thread_local std::vector<double> ring;
  const int steps = passSteps, row0 = passRow0, row1 = passRow1;
  const size_t need = static_cast<size_t>(steps) * kRingRows * ringStride + 8;
  if (ring.size() < need) ring.assign(need, 0.0);
  double* aligned = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(ring.data()) + 63) & ~uintptr_t{63});
  StepCursor cursor[kMaxFusedSteps];
  for (int s = 0; s < steps; ++s) {
    StepCursor& q = cursor[s];
    q.c0 = piece.lo[s];
    q.count = piece.hi[s] - piece.lo[s];
    q.next = q.count > 0 ? row0 : row1 + 1;  // a step with no columns is done
    for (int i = 0; i < kRingRows; ++i)
      q.slot[i] = aligned + (static_cast<size_t>(s) * kRingRows + i) * ringStride + kRingLead;
  }
  // The piece's first step with columns reads what the pass has not yet touched.
  int firstStep = 0;
  while (firstStep + 1 < steps && cursor[firstStep].count <= 0) ++firstStep;
  while (cursor[steps - 1].next <= row1) {
    for (int s = 0; s < steps; ++s) {
      StepCursor& q = cursor[s];
      if (q.next > row1) continue;
      // The last row of step s - 1 done; a row needs it done to two rows below (or to the region's last row).
      const int ready = s > 0 ? cursor[s - 1].next - 1 : row1;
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
        if (s == firstStep && kPrefetchRows > 0)
          for (int a = r; a <= std::min(limit, r + 1); ++a) prefetchStep(s, a + kPrefetchRows, q.c0, q.count);
        const int n = r + 1 <= limit && r / kTileRows == (r + 1) / kTileRows ? 2 : 1;
        double* rows[kRingRows];
        for (int i = 0; i < kRingRows; ++i) rows[i] = q.slotOf(r - 2 + i);
        // The kernels convert the piece's own cells of the rows below; their margins are converted here.
        for (int below = r + 2; below < r + 2 + n; ++below) {
          convertCells(cur, below, q.c0, -2, 0, q.slotOf(below));
          convertCells(cur, below, q.c0, q.count, q.count + 2, q.slotOf(below));
        }
        updateRows(rows, r, n, q.c0, q.count, cur, dst);
        q.next += n;
      }
      if (passHook) passHook(s, first, q.next - 1, q.c0, q.count);
    }
  }
}

// Claims and sweeps strips until none is left, then the wedges, each once
// the strips on both its sides are done; every thread of the pool runs it.
// Every strip is claimed before any wedge, so a wedge waits only for
// strips that threads are sweeping.
void claimPieces(int, int) {
  for (int j; (j = nextStrip.fetch_add(1, std::memory_order_relaxed)) < stripCount;) {
    sweepPiece(stripPiece(j));
    stripDone[j].done.store(1, std::memory_order_release);
  }
  static bool noWedge = std::getenv("KELP_FUSED_NOWEDGE") != nullptr;
  if (noWedge) return;
  for (int j; (j = nextWedge.fetch_add(1, std::memory_order_relaxed) + 1) < stripCount;) {
    while (stripDone[j - 1].done.load(std::memory_order_acquire) == 0 || stripDone[j].done.load(std::memory_order_acquire) == 0) {
#if defined(__x86_64__) || defined(__i386__)
      _mm_pause();
#endif
    }
    sweepPiece(wedgePiece(j));
  }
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
  static int minPer = std::getenv("KELP_FUSED_PER") ? std::atoi(std::getenv("KELP_FUSED_PER")) : 1;
  const int perThread = std::max(minPer, (count + threads * widest - 1) / (threads * widest));
  const int narrowest = kNarrowestStrip + 2 * kSkew * (steps - 1);
  stripCount = std::clamp(std::min(threads * perThread, count / narrowest), 1, kMaxStrips);
  stripEdge.assign(stripCount + 1, 0);
  for (int j = 0; j <= stripCount; ++j)
    stripEdge[j] = (g.colMin + static_cast<int>(static_cast<long>(count) * j / stripCount)) / kSkew * kSkew;
  stripEdge[0] = g.colMin;
  stripEdge[stripCount] = g.colMin + count;
  int wide = 2 * kSkew * steps;  // the widest wedge
  for (int j = 0; j < stripCount; ++j) wide = std::max(wide, stripEdge[j + 1] - stripEdge[j]);
  ringStride = (wide + 16 + 7) / 8 * 8;
  for (int j = 0; j < stripCount; ++j) stripDone[j].done.store(0, std::memory_order_relaxed);
  nextStrip.store(0, std::memory_order_relaxed);
  nextWedge.store(0, std::memory_order_relaxed);
  lastStripCount = stripCount;
  runOnWorkers(claimPieces, 0, threads);
  passHook = nullptr;
}

}  // namespace kelp
