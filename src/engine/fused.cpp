// Several steps per pass. The two planes are used in place as by the one-step
// sweep: step s writes the plane that holds step s - 2, which is safe at a
// row once step s - 1 has done the rows up to two below it, since the rule
// reaches two cells. The region is cut into bands of rows, swept in two
// stages. First each band's steps narrow by two rows a step at its inner
// edges, so a band reads nothing another band writes in the pass and
// overwrites nothing another still reads: the bands need no waiting on
// each other, and threads claim them as they come free. Then the seams
// left between two bands, widening by two rows a step on both sides of the
// edge, are swept from the bands' results in the same way, each once its
// two bands are done. A band (or a seam) is swept strip of columns by strip,
// left to right, so that a strip's rows of every step stay in the core's
// own cache: in each strip a wavefront of rows runs down, step s a few rows
// behind step s - 1, and each step keeps its own ring of rows converted to
// double, as the one-step sweep's strips do. The strip edges lie kSkew
// columns further left at each step, so step s of a strip reads only cells
// that it and the strip before made at step s - 1, and overwrites none that
// the strip after still has to read.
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
#include "engine/sweep_rows.h"
#include "engine/tiles.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kelp {

int fusedStripLimit = 0;

namespace {

// Columns a strip edge moves left per step: the rule's reach of two would
// do; sixteen keeps the edges on multiples of sixteen columns, so the
// kernels' segments between them and the tile edges hold whole turns of
// the vector loops and leave no cells to the one-cell loop.
constexpr int kSkew = 16;
// Rows a band narrows by at each inner edge per step: the rule's reach.
constexpr int kReach = 2;
// The widest strip: its steps' rings and rows then stay in a core's own cache.
constexpr int kStripColumns = 1024;
// The narrowest first strip at the last step, and the fewest rows of a band there.
constexpr int kNarrowestStrip = 64;
constexpr int kFewestBandRows = 16;
// Rows of a band: many bands a thread, so that a thread slowed by others'
// work holds up little, and the seams' extra reads stay a small share.
constexpr int kBandRows = 80;

constexpr int kMaxBands = 1024;
// Rows a step takes in one turn of its strip's wavefront.
constexpr int kTurnRows = 4;

// Whether each band of the pass is done, for the seams beside it.
struct alignas(64) BandDone {
  std::atomic<int> done;
};
BandDone bandDone[kMaxBands];
BandDone seamClaimed[kMaxBands];  // seam b, between bands b - 1 and b, is taken

// What the pass covers; set by the main thread before the workers run.
float* stepPlane[kMaxFusedSteps + 1];  // step s reads stepPlane[s] and writes stepPlane[s + 1]
int passSteps = 0;
int passRow0 = 0, passRow1 = -1;       // the region's rows, inclusive
int bandCount = 0;
std::vector<int> bandEdge;             // first row of band b; bandEdge[bandCount] ends the region
int stripCount = 0;
std::vector<int> stripEdge;            // first column of strip j at step 0; stripEdge[stripCount] ends the region
int ringStride = 0;                    // doubles per ring row
std::atomic<int> nextBand{0};          // the next band not yet claimed
SweepKernels passKernels;
FusedRowHook passHook = nullptr;

// The rows [top, bottom) of a band or a seam at each step: band b narrows
// from its inner edges, the seam at edge b widens from it; the region's
// own top and bottom do not move.
struct Rows {
  int top[kMaxFusedSteps], bottom[kMaxFusedSteps];
};

Rows bandRows(int b) {
  Rows p;
  for (int s = 0; s < passSteps; ++s) {
    p.top[s] = b == 0 ? bandEdge[0] : bandEdge[b] + kReach * s;
    p.bottom[s] = b + 1 == bandCount ? bandEdge[bandCount] : bandEdge[b + 1] - kReach * s;
  }
  return p;
}

Rows seamRows(int b) {
  Rows p;
  for (int s = 0; s < passSteps; ++s) p.top[s] = bandEdge[b] - kReach * s, p.bottom[s] = bandEdge[b] + kReach * s;
  return p;
}

// First column of strip j at step s; the region's own sides do not move.
inline int stripEdgeAt(int j, int s) {
  if (j == 0 || j == stripCount) return stripEdge[j];
  return stripEdge[j] - kSkew * s;
}

// One step of a strip: its rows and columns, the next row to do and its ring.
struct StepCursor {
  int top = 0, bottom = 0;  // rows [top, bottom)
  int c0 = 0, count = 0;
  int next = 0;
  bool started = false;
  double* slot[kRingRows];
  double* slotOf(int r) const { return slot[(r + 12) % kRingRows]; }  // rows are at least -2 here
};

// The kernels ask the cache for each row 512 cells ahead of the cells they
// update, so a strip's first cells of a row, which the pass's first step
// takes from memory, would come late: that step asks for them itself,
// kPrefetchRows rows ahead, in both planes. (The later steps find their
// rows in the cache.)
constexpr int kPrefetchRows = 2;
constexpr int kPrefetchCells = 512 + 32;

// Asks the cache for the first cells of a strip's row, margins included.
inline void prefetchRowStart(const float* plane, int row, int c0, int count) {
#if defined(__x86_64__) || defined(__i386__)
  if (row < 0 || row >= kGridRows) return;
  const char* p = reinterpret_cast<const char*>(plane + cellIndex(row, c0 - 2));
  const char* end = reinterpret_cast<const char*>(plane + cellIndex(row, c0 + std::min(count, kPrefetchCells) + 2));
  for (p = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63}); p < end; p += 64)
    _mm_prefetch(p, _MM_HINT_T0);
#else
  (void)plane, (void)row, (void)c0, (void)count;
#endif
}

// Converts cells [c0 + from, c0 + to) of a row to doubles as convertCells
// does (the conversion is exact, so any way gives the same bits), eight at
// a time where the processor has AVX2.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void convertWideAvx2(const float* src, int from, int to, double* out) {
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const __m256 f = _mm256_loadu_ps(src + i);
    _mm256_storeu_pd(out + i, _mm256_cvtps_pd(_mm256_castps256_ps128(f)));
    _mm256_storeu_pd(out + i + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)));
  }
  for (; i < to; ++i) out[i] = src[i];
}
const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

void convertWide(const float* plane, int row, int c0, int from, int to, double* out) {
#if defined(__x86_64__) || defined(__i386__)
  if (haveAvx2) {
    convertWideAvx2(plane + cellIndex(row, c0), from, to, out);
    return;
  }
#endif
  convertCells(plane, row, c0, from, to, out);
}

// Sweeps every step of strip j over the rows of a band or a seam, step s as
// far down as step s - 1 allows, a few rows a turn.
void sweepStrip(const Rows& rows, int j) {
  static thread_local std::vector<double> ring;
  const int steps = passSteps;
  const size_t need = static_cast<size_t>(steps) * kRingRows * ringStride + 8;
  if (ring.size() < need) ring.assign(need, 0.0);
  double* aligned = reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(ring.data()) + 63) & ~uintptr_t{63});
  StepCursor cursor[kMaxFusedSteps];
  for (int s = 0; s < steps; ++s) {
    StepCursor& q = cursor[s];
    q.top = rows.top[s];
    q.bottom = rows.bottom[s];
    q.c0 = stripEdgeAt(j, s);
    q.count = stripEdgeAt(j + 1, s) - q.c0;
    q.next = q.count > 0 ? q.top : q.bottom;  // a step with no columns has nothing to do
    for (int i = 0; i < kRingRows; ++i)
      q.slot[i] = aligned + (static_cast<size_t>(s) * kRingRows + i) * ringStride + kRingLead;
  }
  for (bool left = true; left;) {
    left = false;
    for (int s = 0; s < steps; ++s) {
      StepCursor& q = cursor[s];
      if (q.next >= q.bottom) continue;
      left = true;
      // A row needs the rows of step s - 1 up to two below it done, where
      // they are this piece's; the others are final before the piece starts.
      int limit = q.bottom - 1;
      if (s > 0 && cursor[s - 1].next < cursor[s - 1].bottom) limit = std::min(limit, cursor[s - 1].next - 1 - kReach);
      limit = std::min(limit, q.next + kTurnRows - 1);
      if (limit < q.next) continue;
      const float* cur = stepPlane[s];
      float* dst = stepPlane[s + 1];
      if (!q.started) {
        for (int r = q.next - 2; r < q.next + 2; ++r) convertWide(cur, r, q.c0, -2, q.count + 2, q.slotOf(r));
        q.started = true;
      }
      const int first = q.next;
      while (q.next <= limit) {
        const int r = q.next;
        const bool pairable = r + 1 < q.bottom && r / kTileRows == (r + 1) / kTileRows;
        // A row that could pair with the next waits for it: pairs of rows take the faster kernels.
        if (pairable && r == limit) break;
        const int n = pairable && r + 1 <= limit ? 2 : 1;
        double* ringRows[kRingRows];
        for (int i = 0; i < kRingRows; ++i) ringRows[i] = q.slotOf(r - 2 + i);
        // The kernels convert the strip's own cells of the rows below; their margins are converted here.
        for (int below = r + 2; below < r + 2 + n; ++below) {
          convertCells(cur, below, q.c0, -2, 0, q.slotOf(below));
          convertCells(cur, below, q.c0, q.count, q.count + 2, q.slotOf(below));
        }
        if (s == 0)
          for (int ahead = r + kPrefetchRows; ahead < r + kPrefetchRows + n; ++ahead) {
            prefetchRowStart(cur, ahead + 2, q.c0, q.count);
            prefetchRowStart(dst, ahead, q.c0, q.count);
          }
        updateRows(passKernels, ringRows, r, n, q.c0, q.count, cur, dst);
        q.next += n;
      }
      if (passHook && q.next > first) passHook(s, dst, first, q.next - 1, q.c0, q.count);
    }
  }
}

// Sweeps a band or a seam strip by strip.
void sweepRows(const Rows& rows) {
  for (int j = 0; j < stripCount; ++j) sweepStrip(rows, j);
}

// Sweeps seam b if its two bands are done and no thread has taken it;
// returns whether it is now taken.
bool takeSeamIfReady(int b) {
  if (b <= 0 || b >= bandCount) return true;
  if (seamClaimed[b].done.load(std::memory_order_relaxed) != 0) return true;
  if (bandDone[b - 1].done.load(std::memory_order_acquire) == 0 ||
      bandDone[b].done.load(std::memory_order_acquire) == 0)
    return false;
  if (seamClaimed[b].done.exchange(1, std::memory_order_relaxed) == 0) sweepRows(seamRows(b));
  return true;
}

// Claims and sweeps bands until none is left, then the seams, each once the
// bands on both its sides are done; every thread of the pool runs it. A
// thread that ends a band takes the seams beside it that are ready, while
// their rows are still in the cache; a thread with no band left takes any
// seam that is ready, and waits only for bands that threads are sweeping,
// since every band is claimed before it waits.
void claimPieces(int, int) {
  for (int b; (b = nextBand.fetch_add(1, std::memory_order_relaxed)) < bandCount;) {
    sweepRows(bandRows(b));
    bandDone[b].done.store(1, std::memory_order_release);
    takeSeamIfReady(b);
    takeSeamIfReady(b + 1);
  }
  for (;;) {
    bool left = false;
    for (int b = 1; b < bandCount; ++b) left |= !takeSeamIfReady(b);
    if (!left) return;
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }
}

int lastStripCount = 0;
int lastBandCount = 0;

}  // namespace

bool canFuseSteps() { return borderKind == kBorderRamp; }

int fusedStripCount() { return lastStripCount; }
int fusedBandCount() { return lastBandCount; }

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
  const int count = sweptColumns(g);
  const int height = g.rowMax - g.rowMin + 1;
  if (count == 0 || height <= 0) return;
  if (mapsStale()) refreshStaleTiles();
  passSteps = steps;
  passRow0 = g.rowMin;
  passRow1 = g.rowMax;
  passKernels = sweepKernels();
  passHook = hook;
  const int threads = workerCount();
  // Bands: many per thread, none too low at the last step.
  const int lowest = kFewestBandRows + 2 * kReach * (steps - 1);
  bandCount = std::clamp(std::min(height / kBandRows, height / lowest), 1, kMaxBands);
  if (threads == 1) bandCount = 1;
  bandEdge.assign(bandCount + 1, 0);
  // Inner edges on even rows, so that every band and seam, moving two rows a
  // step, pairs its rows within the tile rows and needs no single-row kernel.
  for (int b = 0; b <= bandCount; ++b) bandEdge[b] = (g.rowMin + static_cast<int>(static_cast<long>(height) * b / bandCount)) & ~1;
  bandEdge[0] = g.rowMin;
  bandEdge[bandCount] = g.rowMax + 1;
  // Strips of at most the widest, on multiples of the skew, the first not too narrow at the last step.
  const int widest = fusedStripLimit > 0 ? fusedStripLimit : kStripColumns;
  const int narrowest = kNarrowestStrip + kSkew * (steps - 1);
  stripCount = std::clamp(std::min((count + widest - 1) / widest, count / narrowest), 1, kMaxBands);
  stripEdge.assign(stripCount + 1, 0);
  for (int j = 1; j < stripCount; ++j)
    stripEdge[j] = (g.colMin + static_cast<int>(static_cast<long>(count) * j / stripCount)) / kSkew * kSkew;
  stripEdge[0] = g.colMin;
  stripEdge[stripCount] = g.colMin + count;
  int wide = 0;
  for (int j = 0; j < stripCount; ++j) wide = std::max(wide, stripEdge[j + 1] - stripEdge[j]);
  ringStride = (wide + kSkew * steps + 16 + 7) / 8 * 8;  // the last strip widens by the skew
  for (int b = 0; b < bandCount; ++b) {
    bandDone[b].done.store(0, std::memory_order_relaxed);
    seamClaimed[b].done.store(0, std::memory_order_relaxed);
  }
  nextBand.store(0, std::memory_order_relaxed);
  lastStripCount = stripCount;
  lastBandCount = bandCount;
  runOnWorkers(claimPieces, 0, threads);
  passHook = nullptr;
}

}  // namespace kelp
