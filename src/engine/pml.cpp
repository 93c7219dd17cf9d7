// The perfectly matched layer in the border frame. Across the frame the
// coordinate is stretched, x → x + i·∫σ/ω, so a derivative across it becomes
// (1/s)·∂ with s = 1 + iσ/ω, and (1/s)·f = f − z, where the memory z follows
// ż = σ·(f − z). Along each axis the rule's operator L (twelve times the
// second difference of that axis) becomes, in the same units,
//   L − ∂z1 − z2,  z1 the memory of 12·∂u at the half cells,
//                  z2 the memory of L − ∂z1 at the cells,
// with ∂ the plain difference between neighbours. Each memory is advanced
// exactly over a step: z ← b·z + (1 − b)·f, b = exp(−σ). σ is zero inside
// the frame and grows as a power of the depth to kLayerSigmaMax at the
// frozen outer ring. In the corners both axes' terms apply.
//
// The memory lives in four strips, left and right for the columns' axis and
// top and bottom for the rows', 132 cells deep each (the frame's 128 cells
// and a margin); nothing of it exists inside the frame. Every memory value
// is advanced in place, once a step: z2 and the columns' z1 by their own
// row, the rows' z1 between two rows by the upper row, which the same thread
// steps just before the lower one (a block of columns of a strip's rows of a
// band is one piece of work, swept from the top).
#include "engine/pml.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"

namespace kelp {

int borderKind = kBorderRamp;

namespace {

constexpr int kDeep = 132;                        // memory cells per strip across its width
constexpr int kStripFirst[2][2] = {{0, 10108},    // columns' axis: first column of the left and right strips
                                   {0, 7036}};    // rows' axis: first row of the top and bottom strips
constexpr int kInnerMin[2] = {kInnerColMin, kInnerRowMin};
constexpr int kInnerMax[2] = {kInnerColMax, kInnerRowMax};
constexpr double kLayerWidth = 127.5;  // depth of the frozen ring's cells below the inner edge

// b = exp(−σ) and 1 − b at the half cells (between cell j and j + 1; there
// times 12, the scale of the rule's differences) and at the cells of each
// strip, by axis, side and strip cell.
struct Decay {
  double halfB[kDeep], halfA12[kDeep], cellB[kDeep], cellA[kDeep];
};
Decay decay[2][2];

// The columns' axis memory, z1 and z2 side by side for each row: [row][side][z1, z2][strip cell].
std::vector<float> zx;
// z1 of the rows' axis: [side][strip cell][column]; z2: [side][strip cell][column].
std::vector<float> z1y, z2y;

inline size_t z1xAt(int row, int side) { return (static_cast<size_t>(row) * 2 + side) * 2 * kDeep; }
inline size_t z2xAt(int row, int side) { return z1xAt(row, side) + kDeep; }
inline size_t z1yAt(int side, int j) { return (static_cast<size_t>(side) * kDeep + j) * kGridCols; }
inline size_t z2yAt(int side, int j) { return (static_cast<size_t>(side) * kDeep + j) * kGridCols; }

// Depth below the inner edge of a position on an axis, 0 inside the frame's inner cells.
double depthAt(int axis, double p) {
  return std::max({0.0, kInnerMin[axis] - 0.5 - p, p - kInnerMax[axis] - 0.5});
}

// Fills the decay tables from the profile.
void buildDecay() {
  for (int axis = 0; axis < 2; ++axis)
    for (int side = 0; side < 2; ++side)
      for (int j = 0; j < kDeep; ++j) {
        const double p = kStripFirst[axis][side] + j;
        const double sh = kLayerSigmaMax * std::pow(depthAt(axis, p + 0.5) / kLayerWidth, kLayerPower);
        const double sc = kLayerSigmaMax * std::pow(depthAt(axis, p) / kLayerWidth, kLayerPower);
        Decay& d = decay[axis][side];
        d.halfB[j] = std::exp(-sh), d.halfA12[j] = 12.0 * (1.0 - d.halfB[j]);
        d.cellB[j] = std::exp(-sc), d.cellA[j] = 1.0 - d.cellB[j];
      }
}

// The blocks of columns whose maps the layer summarises per row: the left
// strip, blocks of 1024 columns between the strips (the last narrower) and
// the right strip. The top and bottom strips' pieces are cut at the same
// columns, so each row's summary of a block belongs to one piece. A summary
// covers the cells inside the frozen ring.
constexpr int kBlocks = 12;
constexpr int kBlockCuts[kBlocks + 1] = {0,    kInnerColMin, 1154, 2178, 3202, 4226,  5250,
                                         6274, 7298,         8322, 9346, kInnerColMax + 1, kGridCols};

// Whether one row's cells of a block have plain maps (D = 1, one K), as of
// the tile summaries counted by stamp.
struct BlockSummary {
  long stamp = -1;
  float k = 0.0f;
  bool plain = false;
};
std::vector<BlockSummary> summaries;  // [row][block]

// The block of columns that holds column c.
int blockOf(int c) {
  int blk = 0;
  while (c >= kBlockCuts[blk + 1]) ++blk;
  return blk;
}

// Whether a row's cells of a block have plain maps; summarised again after
// any change of the maps (each writer marks what it changed, and the tiles
// are summarised again before the band). A row's blocks belong to one piece
// of a band, so one thread reads and writes each summary.
bool rowBlockPlain(int r, int blk, float& k) {
  BlockSummary& sum = summaries[static_cast<size_t>(r) * kBlocks + static_cast<size_t>(blk)];
  if (sum.stamp != tilesSummarised) {
    const int c0 = std::max(kBlockCuts[blk], kRegionColLow), c1 = std::min(kBlockCuts[blk + 1], kRegionColHigh + 1);
    const float* kk = indexMap + cellIndex(r, 0);
    const float* dd = dampingMap + cellIndex(r, 0);
    bool plain = true;
    for (int c = c0; c < c1; ++c) plain &= dd[c] == 1.0f && kk[c] == kk[c0];
    sum.stamp = tilesSummarised, sum.k = kk[c0], sum.plain = plain;
  }
  k = sum.k;
  return sum.plain && sweepFastPath;
}

// Allocates the memory strips, empty, on first use.
void ensureMemory() {
  if (!zx.empty()) return;
  buildDecay();
  zx.assign(static_cast<size_t>(kGridRows) * 2 * 2 * kDeep, 0.0f);
  z1y.assign(static_cast<size_t>(2) * kDeep * kGridCols, 0.0f);
  z2y.assign(static_cast<size_t>(2) * kDeep * kGridCols, 0.0f);
  summaries.assign(static_cast<size_t>(kGridRows) * kBlocks, BlockSummary{});
}

// What one row's cells read and write, each row pointer at column 0.
struct RowPlanes {
  const float *nn, *n, *m, *s, *ss;  // current plane, rows r − 2 .. r + 2
  float* dst;
  const float *k, *d;
  double plainK;  // the one K of cells whose maps are plain (D = 1, one K): there the maps are not read
  // What a later row reads from memory, indexed by column: the loops ask the
  // cache for it a line at a time as they go, so it comes in while they work.
  const float* ahead[6] = {};
  int aheads = 0;
  // Rows r − 2 .. r + 2 of the current plane converted to double, indexed by
  // column, for the AVX-512 loops (each row converted once per piece).
  const double* rows[5] = {};
};

// The columns' axis memory of one row on one side, indexed by column.
struct AxisX {
  const float* z1old;
  float* z1new;
  float* z2;
  const double *halfB, *halfA12, *cellB, *cellA;
};

// The rows' axis memory of one row, indexed by column: the new half cells
// above and below the row (as the piece's ring holds them), the row's own
// z2 and its decays.
struct AxisY {
  const float *up2, *up, *down;  // advanced this step already
  const float* down2Old;         // the half row below the next row, before this step
  float* down2New;               // where its new memory goes (the same place, or a scratch row)
  float* z2;
  double halfB, halfA12, cellB, cellA;  // the decays of down2 and of the row's own cells
};

// The difference of the half cells' memory at a cell, from the plain
// differences at the cell and its two neighbours: (14·d − before − after)/12.
// Composed with the plain difference of the half cells it gives the rule's
// own operator, [−1 16 −30 16 −1], so the stretched operator is the rule's
// with each difference divided by its s.
// (Multiplied by 1/12 rather than divided by 12: the difference to the
// division is far below anything the layer's echo shows.)
constexpr double kTwelfth = 1.0 / 12.0;
constexpr double kFifteenTwelfths = 15.0 / 12.0;
// The same from the four half cells' memory h0 .. h3 around the cell:
// (15·(h2 − h1) + (h0 − h3))/12.
inline double spread(double h0, double h1, double h2, double h3) {
  return std::fma(kFifteenTwelfths, h2 - h1, kTwelfth * (h0 - h3));
}

// Works out the new memory of one half row of the rows' axis, between rows
// h and h + 1, over columns [a, b) into out (which may be the old memory).
[[gnu::always_inline]] inline void halfRowBody(const float* above, const float* below, const float* z1old, float* out,
                                               double hb, double ha12, int a, int b) {
#pragma GCC ivdep
  for (int c = a; c < b; ++c) out[c] = static_cast<float>(std::fma(hb, z1old[c], ha12 * (double(below[c]) - above[c])));
}

// Steps cells [a, b) of a row, with the columns' axis terms where X and the
// rows' where Y. Each cell reads and writes only its own memory and new
// value, so the loops carry nothing from one cell to the next.
template <bool X, bool Y, bool P>
[[gnu::always_inline]] inline void stepCellsBody(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
  if (X)
#pragma GCC ivdep
    for (int j = a - 2; j < b + 1; ++j)
      ax.z1new[j] =
          static_cast<float>(std::fma(ax.halfB[j], ax.z1old[j], ax.halfA12[j] * (double(q.m[j + 1]) - q.m[j])));
  const float limit = static_cast<float>(kFieldLimit);
  for (int c0 = a; c0 < b; c0 += 64) {
    for (int i = 0; i < q.aheads; ++i)
      for (int line = 0; line < 64; line += 16) __builtin_prefetch(q.ahead[i] + c0 + line);
    const int c1 = std::min(b, c0 + 64);
#pragma GCC ivdep
    for (int c = c0; c < c1; ++c) {
      const double cc = q.m[c], w = q.m[c - 1], e = q.m[c + 1], n = q.n[c], s = q.s[c];
      double l = 16.0 * (((n + w) + e) + s) + -60.0 * cc;
      l -= q.nn[c];
      l -= q.m[c - 2];
      l -= q.m[c + 2];
      l -= q.ss[c];
      double corr = 0.0;  // what the layer takes off the rule's operator
      if (X) {
        const double dz = spread(ax.z1new[c - 2], ax.z1new[c - 1], ax.z1new[c], ax.z1new[c + 1]);
        const double lx = (std::fma(16.0, w + e, -30.0 * cc) - q.m[c - 2]) - q.m[c + 2];
        const double z2 = std::fma(ax.cellB[c], ax.z2[c], ax.cellA[c] * (lx - dz));
        ax.z2[c] = static_cast<float>(z2);
        corr = dz + z2;
      }
      if (Y) {
        const float down2 = static_cast<float>(std::fma(ay.halfB, ay.down2Old[c], ay.halfA12 * (double(q.ss[c]) - s)));
        ay.down2New[c] = down2;
        const double dz = spread(ay.up2[c], ay.up[c], ay.down[c], down2);
        const double ly = (std::fma(16.0, n + s, -30.0 * cc) - q.nn[c]) - q.ss[c];
        const double z2 = std::fma(ay.cellB, ay.z2[c], ay.cellA * (ly - dz));
        ay.z2[c] = static_cast<float>(z2);
        corr = X ? corr + (dz + z2) : dz + z2;
      }
      if (X || Y) l -= corr;
      // With D = 1 the multiplication is exact and is left out.
      float v = P ? static_cast<float>(((q.plainK * l - q.dst[c]) + cc) + cc)
                  : static_cast<float>(((double(q.k[c]) * l - q.dst[c]) + cc) * double(q.d[c]) + cc);
      v = v > -limit ? v : -limit;  // held within the field's limit, as the kernels hold it
      q.dst[c] = v < limit ? v : limit;
    }
  }
}

// The loops in each instruction set, chosen once for the processor.
#if defined(__x86_64__) || defined(__i386__)
#define KELP_LAYER_AVX2 __attribute__((target("avx2,fma")))
// clang knows no preferred vector width among target features and would drop the whole attribute.
#if defined(__clang__)
#define KELP_LAYER_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))
#else
#define KELP_LAYER_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma,prefer-vector-width=512")))
#endif
// Eight cells of a row as doubles, the lanes past the mask zero.
// Masked loads only for the last cells of a segment, which are stored one
// by one: a masked store costs far more than a plain one on some processors.
template <bool Masked>
KELP_LAYER_AVX512 inline __m512d load8(const float* p, __mmask8 m) {
  if (Masked) return _mm512_maskz_cvtps_pd(m, _mm256_maskz_loadu_ps(m, p));
  return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p));
}
template <bool Masked>
KELP_LAYER_AVX512 inline __m512d loadDoubles8(const double* p, __mmask8 m) {
  if (Masked) return _mm512_maskz_loadu_pd(m, p);
  return _mm512_loadu_pd(p);
}
template <bool Masked>
KELP_LAYER_AVX512 inline void storeFloats8(float* p, __m256 f, __mmask8 m) {
  if (Masked) {
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, f);
    std::memcpy(p, lanes, sizeof(float) * static_cast<size_t>(__builtin_popcount(m)));
  } else {
    _mm256_storeu_ps(p, f);
  }
}
template <bool Masked>
KELP_LAYER_AVX512 inline void store8(float* p, __m512d v, __mmask8 m) {
  storeFloats8<Masked>(p, _mm512_maskz_cvtpd_ps(0xFF, v), m);
}
// spread() of eight cells.
KELP_LAYER_AVX512 inline __m512d spread8(__m512d h0, __m512d h1, __m512d h2, __m512d h3) {
  return _mm512_fmadd_pd(_mm512_set1_pd(kFifteenTwelfths), _mm512_sub_pd(h2, h1),
                         _mm512_mul_pd(_mm512_set1_pd(kTwelfth), _mm512_sub_pd(h0, h3)));
}

// The loops of stepCellsBody in AVX-512, eight cells to a register, the
// last few under a mask: every operation the same double operation in the
// same order, so the bits are those of the other loops.
struct Constants8 {
  __m512d sixteen, minusThirty, minusSixty, zero, cellBy, cellAy, halfBy, halfA12y;
  __m256 limit, minusLimit;
};

// The columns' axis half cells j .. j + 7 (those under the mask).
template <bool Masked>
KELP_LAYER_AVX512 inline void halfCells8(const RowPlanes& q, const AxisX& ax, int j, __mmask8 m) {
  const double* row = q.rows[2];
  const __m512d diff = _mm512_sub_pd(loadDoubles8<Masked>(row + j + 1, m), loadDoubles8<Masked>(row + j, m));
  const __m512d z = _mm512_fmadd_pd(loadDoubles8<Masked>(ax.halfB + j, m), load8<Masked>(ax.z1old + j, m),
                                    _mm512_mul_pd(loadDoubles8<Masked>(ax.halfA12 + j, m), diff));
  store8<Masked>(ax.z1new + j, z, m);
}

// Cells c .. c + 7 (those under the mask).
template <bool X, bool Y, bool P, bool Masked>
KELP_LAYER_AVX512 inline void cells8(const RowPlanes& q, const AxisX& ax, const AxisY& ay, const Constants8& k, int c,
                                     __mmask8 m) {
  const double* row = q.rows[2];
  const __m512d cc = loadDoubles8<Masked>(row + c, m), w = loadDoubles8<Masked>(row + c - 1, m);
  const __m512d e = loadDoubles8<Masked>(row + c + 1, m), ww = loadDoubles8<Masked>(row + c - 2, m);
  const __m512d ee = loadDoubles8<Masked>(row + c + 2, m);
  const __m512d n = loadDoubles8<Masked>(q.rows[1] + c, m), s = loadDoubles8<Masked>(q.rows[3] + c, m);
  const __m512d nn = loadDoubles8<Masked>(q.rows[0] + c, m), ss = loadDoubles8<Masked>(q.rows[4] + c, m);
  __m512d l = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(n, w), e), s);
  l = _mm512_add_pd(_mm512_mul_pd(k.sixteen, l), _mm512_mul_pd(k.minusSixty, cc));
  l = _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(l, nn), ww), ee), ss);
  __m512d corr = k.zero;  // what the layer takes off the rule's operator
  if (X) {
    const __m512d dz = spread8(load8<Masked>(ax.z1new + c - 2, m), load8<Masked>(ax.z1new + c - 1, m),
                               load8<Masked>(ax.z1new + c, m), load8<Masked>(ax.z1new + c + 1, m));
    __m512d lx = _mm512_fmadd_pd(k.sixteen, _mm512_add_pd(w, e), _mm512_mul_pd(k.minusThirty, cc));
    lx = _mm512_sub_pd(_mm512_sub_pd(lx, ww), ee);
    const __m512d z2 = _mm512_fmadd_pd(loadDoubles8<Masked>(ax.cellB + c, m), load8<Masked>(ax.z2 + c, m),
                                       _mm512_mul_pd(loadDoubles8<Masked>(ax.cellA + c, m), _mm512_sub_pd(lx, dz)));
    store8<Masked>(ax.z2 + c, z2, m);
    corr = _mm512_add_pd(dz, z2);
  }
  if (Y) {
    const __m512d z = _mm512_fmadd_pd(k.halfBy, load8<Masked>(ay.down2Old + c, m),
                                      _mm512_mul_pd(k.halfA12y, _mm512_sub_pd(ss, s)));
    const __m256 rounded = _mm512_maskz_cvtpd_ps(0xFF, z);
    storeFloats8<Masked>(ay.down2New + c, rounded, m);
    const __m512d dz = spread8(load8<Masked>(ay.up2 + c, m), load8<Masked>(ay.up + c, m), load8<Masked>(ay.down + c, m),
                               _mm512_maskz_cvtps_pd(0xFF, rounded));
    __m512d ly = _mm512_fmadd_pd(k.sixteen, _mm512_add_pd(n, s), _mm512_mul_pd(k.minusThirty, cc));
    ly = _mm512_sub_pd(_mm512_sub_pd(ly, nn), ss);
    const __m512d z2 =
        _mm512_fmadd_pd(k.cellBy, load8<Masked>(ay.z2 + c, m), _mm512_mul_pd(k.cellAy, _mm512_sub_pd(ly, dz)));
    store8<Masked>(ay.z2 + c, z2, m);
    corr = X ? _mm512_add_pd(corr, _mm512_add_pd(dz, z2)) : _mm512_add_pd(dz, z2);
  }
  if (X || Y) l = _mm512_sub_pd(l, corr);
  const __m512d kk = P ? _mm512_set1_pd(q.plainK) : load8<Masked>(q.k + c, m);
  __m512d v = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(kk, l), load8<Masked>(q.dst + c, m)), cc);
  v = _mm512_add_pd(P ? v : _mm512_mul_pd(v, load8<Masked>(q.d + c, m)), cc);
  // Held within the field's limit as the other loops hold it: a value that is not a number becomes the lower limit.
  __m256 f = _mm512_maskz_cvtpd_ps(0xFF, v);
  f = _mm256_min_ps(_mm256_max_ps(f, k.minusLimit), k.limit);
  storeFloats8<Masked>(q.dst + c, f, m);
}

template <bool X, bool Y, bool P>
KELP_LAYER_AVX512 void stepCellsAvx512(const RowPlanes& rows, const AxisX& axx, const AxisY& axy, int a, int b) {
  const RowPlanes q = rows;  // local copies: the stores cannot alias them
  const AxisX ax = axx;
  const AxisY ay = axy;
  Constants8 k;
  k.sixteen = _mm512_set1_pd(16.0), k.minusThirty = _mm512_set1_pd(-30.0);
  k.minusSixty = _mm512_set1_pd(-60.0), k.zero = _mm512_setzero_pd();
  k.cellBy = _mm512_set1_pd(ay.cellB), k.cellAy = _mm512_set1_pd(ay.cellA);
  k.halfBy = _mm512_set1_pd(ay.halfB), k.halfA12y = _mm512_set1_pd(ay.halfA12);
  k.limit = _mm256_set1_ps(static_cast<float>(kFieldLimit));
  k.minusLimit = _mm256_set1_ps(-static_cast<float>(kFieldLimit));
  if (X) {
    int j = a - 2;
    for (; j + 8 <= b + 1; j += 8) halfCells8<false>(q, ax, j, 0xFF);
    if (j < b + 1) halfCells8<true>(q, ax, j, static_cast<__mmask8>((1u << (b + 1 - j)) - 1));
  }
  for (int i = 0; i < q.aheads; ++i) _mm_prefetch(reinterpret_cast<const char*>(q.ahead[i] + b - 1), _MM_HINT_T0);
  int c = a;
  for (; c + 8 <= b; c += 8) {
    if (((c - a) & 15) == 0)
      for (int i = 0; i < q.aheads; ++i) _mm_prefetch(reinterpret_cast<const char*>(q.ahead[i] + c), _MM_HINT_T0);
    cells8<X, Y, P, false>(q, ax, ay, k, c, 0xFF);
  }
  if (c < b) cells8<X, Y, P, true>(q, ax, ay, k, c, static_cast<__mmask8>((1u << (b - c)) - 1));
}

// Converts columns [a, b) of a row of the current plane to double.
KELP_LAYER_AVX512 void convertRowAvx512(const float* in, double* out, int a, int b) {
#pragma GCC ivdep
  for (int c = a; c < b; ++c) out[c] = in[c];
}

template <bool X, bool Y, bool P>
KELP_LAYER_AVX2 void stepCellsAvx2(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
  stepCellsBody<X, Y, P>(q, ax, ay, a, b);
}
KELP_LAYER_AVX512 void halfRowAvx512(const float* above, const float* below, const float* z1old, float* out,
                                     double hb, double ha12, int a, int b) {
  halfRowBody(above, below, z1old, out, hb, ha12, a, b);
}
KELP_LAYER_AVX2 void halfRowAvx2(const float* above, const float* below, const float* z1old, float* out, double hb,
                                 double ha12, int a, int b) {
  halfRowBody(above, below, z1old, out, hb, ha12, a, b);
}
#endif

template <bool X, bool Y, bool P>
void stepCellsPortable(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
  stepCellsBody<X, Y, P>(q, ax, ay, a, b);
}
void halfRowPortable(const float* above, const float* below, const float* z1old, float* out, double hb, double ha12,
                     int a, int b) {
  halfRowBody(above, below, z1old, out, hb, ha12, a, b);
}

enum LayerIsa { kIsaPortable, kIsaAvx2, kIsaAvx512 };

// The instruction set the layer's loops use: the widest of the processor,
// or narrower where a test asks the sweep for other kernels.
LayerIsa layerIsa() {
#if defined(__x86_64__) || defined(__i386__)
  static const LayerIsa widest = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return kIsaPortable;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? kIsaAvx512 : kIsaAvx2;
  }();
  if (sweep.sweepKernelChoice == kPortableKernels) return kIsaPortable;
  if (sweep.sweepKernelChoice == kAvx2Kernels) return std::min(widest, kIsaAvx2);
  return widest;
#else
  return kIsaPortable;
#endif
}

// Steps cells [a, b) of a row with this processor's loops.
template <bool X, bool Y, bool P>
void stepCellsWith(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
#if defined(__x86_64__) || defined(__i386__)
  if (layerIsa() == kIsaAvx512) return stepCellsAvx512<X, Y, P>(q, ax, ay, a, b);
  if (layerIsa() == kIsaAvx2) return stepCellsAvx2<X, Y, P>(q, ax, ay, a, b);
#endif
  stepCellsPortable<X, Y, P>(q, ax, ay, a, b);
}

// The same, reading the maps only where they are not plain.
template <bool X, bool Y>
void stepCells(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b, bool plain) {
  if (plain) stepCellsWith<X, Y, true>(q, ax, ay, a, b);
  else stepCellsWith<X, Y, false>(q, ax, ay, a, b);
}

void halfRow(const float* above, const float* below, const float* z1old, float* out, double hb, double ha12, int a,
             int b) {
#if defined(__x86_64__) || defined(__i386__)
  if (layerIsa() == kIsaAvx512) return halfRowAvx512(above, below, z1old, out, hb, ha12, a, b);
  if (layerIsa() == kIsaAvx2) return halfRowAvx2(above, below, z1old, out, hb, ha12, a, b);
#endif
  halfRowPortable(above, below, z1old, out, hb, ha12, a, b);
}

// The columns' axis memory of row r on a side, shifted so that it is indexed by column.
AxisX axisX(int r, int side) {
  const int first = kStripFirst[0][side];
  const Decay& d = decay[0][side];
  float* z1 = zx.data() + z1xAt(r, side) - first;
  return AxisX{z1, z1, zx.data() + z2xAt(r, side) - first, d.halfB - first, d.halfA12 - first, d.cellB - first,
               d.cellA - first};
}

// Whether a row's cells of a block are known to have plain maps, without
// summarising them again (for asking the cache only for what is read).
bool knownPlain(int r, int blk) {
  const BlockSummary& sum = summaries[static_cast<size_t>(r) * kBlocks + static_cast<size_t>(blk)];
  return sum.stamp == tilesSummarised && sum.plain && sweepFastPath;
}

// Steps cells [a, b) of a row, splitting them where the columns' strips
// begin and end; ay holds the rows' axis memory when y.
void stepSegment(RowPlanes q, int r, bool y, const AxisY& ay, int a, int b) {
  const int cuts[5] = {a, std::clamp(kInnerColMin, a, b), std::clamp(kInnerColMax + 1, a, b),
                       std::clamp(kRegionColHigh + 1, a, b), b};
  for (int piece = 0; piece < 4; ++piece) {
    const int p0 = cuts[piece], p1 = cuts[piece + 1];
    if (p0 >= p1) continue;
    const bool x = piece == 0 || piece == 2;
    const AxisX ax = x ? axisX(r, piece == 0 ? 0 : 1) : AxisX{};
    float k = 0.0f;
    const bool plain = piece != 3 && rowBlockPlain(r, blockOf(p0), k);
    q.plainK = k;
    // The sweep's overhang past the frozen ring: two cells, nothing to ask the cache for.
    if (piece == 3) q.aheads = 0;
    if (piece == 3) stepCellsPortable<false, false, false>(q, ax, ay, p0, p1);
    else if (x && y) stepCells<true, true>(q, ax, ay, p0, p1, plain);
    else if (x) stepCells<true, false>(q, ax, ay, p0, p1, plain);
    else if (y) stepCells<false, true>(q, ax, ay, p0, p1, plain);
    else stepCells<false, false>(q, ax, ay, p0, p1, plain);
  }
}

// The band being stepped; set before the threads take its pieces.
const float* layerCur = nullptr;
float* layerDst = nullptr;
int layerCol0 = 0, layerCount = 0;

// What a row's cells read and write.
RowPlanes rowPlanes(int r) {
  const size_t at = cellIndex(r, 0);
  return RowPlanes{layerCur + at - 2 * kGridCols, layerCur + at - kGridCols, layerCur + at,
                   layerCur + at + kGridCols,     layerCur + at + 2 * kGridCols, layerDst + at,
                   indexMap + at,                 dampingMap + at,                0.0};
}

// A piece of the band's frame: rows [r0, r1) by columns [c0, c1). Pieces of
// the top and bottom strips are blocks of whole rows' columns; the others
// hold the left and right strips' cells of their rows.
struct Piece {
  int r0, r1, c0, c1;
  bool acrossRows;  // in the top or bottom strip: the rows' axis terms apply
  int runStart;     // the first row of the strip the step sweeps (in this band or one above)
};

// Rows per piece of the sides; the top and bottom strips' pieces are cut across at the blocks' edges.
constexpr int kPieceRows = 32;

// Where each strip's rows of the last band ended, and in which step: a
// band whose strip rows begin there finds the half rows above its first
// already advanced. A new step begins when the planes change roles.
struct StripEnd {
  long step = -1;
  int row = 0;    // the row after the last one swept
  int start = 0;  // the first row the step swept
};
StripEnd stripEnd[2];
long layerSteps = 0;
int lastParity = -1, lastBandRow = 0;
// Rows ahead of the one being stepped whose cells a side piece asks into the cache.
constexpr int kSideAhead = 2;

std::vector<Piece> pieces;
int pieceCount = 0;
std::atomic<int> nextPiece{0};

// Asks the cache for the maps of a row's cells past the frozen ring, which
// are always read.
void prefetchOverhangMaps(int r) {
  __builtin_prefetch(indexMap + cellIndex(r, kRegionColHigh + 1));
  __builtin_prefetch(dampingMap + cellIndex(r, kRegionColHigh + 1));
}

// Names what stepping row r of a strip reads from memory, for the loops of
// the row above to ask the cache for: the row two below it, its old values,
// its memory and its maps where they are read.
void aheadOfStripRow(RowPlanes& q, int r, int side, int a, int b) {
  const size_t at = cellIndex(r, 0);
  const int j = r - kStripFirst[1][side];
  const float* planes[6] = {layerCur + at + 2 * kGridCols, layerDst + at, z1y.data() + z1yAt(side, j + 1),
                            z2y.data() + z2yAt(side, j), indexMap + at, dampingMap + at};
  q.aheads = knownPlain(r, blockOf(a)) && knownPlain(r, blockOf(b - 1)) ? 4 : 6;
  std::copy(planes, planes + q.aheads, q.ahead);
  if (b > kRegionColHigh + 1) prefetchOverhangMaps(r);
}

// The rows of the current plane a piece's AVX-512 loops read, converted to
// double once each: a ring of six rows of the whole width, per thread.
class ConvertedRows {
 public:
  ConvertedRows() : use_(layerIsa() == kIsaAvx512) {}
  // Converts columns [a, b) of row r into its ring row.
  void convert(int r, int a, int b) {
#if defined(__x86_64__) || defined(__i386__)
    if (use_) convertRowAvx512(layerCur + cellIndex(r, 0), slot(r), a, b);
#else
    (void)r, (void)a, (void)b;
#endif
  }
  // Points the loops at rows r − 2 .. r + 2.
  void aim(RowPlanes& q, int r) {
    if (!use_) return;
    for (int i = 0; i < 5; ++i) q.rows[i] = slot(r - 2 + i);
  }

 private:
  static constexpr size_t kStride = kGridCols + 16;
  double* slot(int r) { return ring_.data() + static_cast<size_t>(r % 6) * kStride + 8; }
  static thread_local std::vector<double> ring_;
  bool use_;
};
thread_local std::vector<double> ConvertedRows::ring_(6 * ConvertedRows::kStride);

// Steps a piece of the top or bottom strip row by row. Each row advances
// the half row below the one below it as it steps its cells, so the half
// rows it reads above have been advanced already.
void stepStripPiece(const Piece& p) {
  // Half rows of rows the step does not reach are worked out afresh for each
  // use and not kept: those above the step's first row, and the one below its last.
  static thread_local std::vector<float> scratchStore(3 * static_cast<size_t>(kGridCols));
  float* scratch[3];
  for (int i = 0; i < 3; ++i) scratch[i] = scratchStore.data() + static_cast<size_t>(i) * kGridCols;
  const int side = p.r0 < kInnerRowMin ? 0 : 1, first = kStripFirst[1][side];
  const Decay& d = decay[1][side];
  auto stored = [&](int h) { return z1y.data() + z1yAt(side, h - first); };
  // Half row h lies between rows h and h + 1.
  auto half = [&](int h, float* out) {
    const int j = h - first;
    halfRow(layerCur + cellIndex(h, 0), layerCur + cellIndex(h + 1, 0), stored(h), out, d.halfB[j], d.halfA12[j], p.c0,
            p.c1);
  };
  // Half rows above the step's first row of the strip are worked out afresh,
  // from memory that is never kept; the one of that first row is advanced by
  // its piece, and every later one by the row above it.
  ConvertedRows converted;
  for (int r = p.r0 - 2; r < p.r0 + 2; ++r) converted.convert(r, p.c0 - 2, p.c1 + 2);
  const int start = p.runStart;
  for (int h = p.r0 - 2; h < p.r0; ++h)
    if (h < start) half(h, scratch[h - (p.r0 - 2)]);
  if (p.r0 == start) half(p.r0, stored(p.r0));
  for (int r = p.r0; r < p.r1; ++r) {
    const int j = r - first;
    const AxisY ay{r - 2 < start ? scratch[r - p.r0] : stored(r - 2),
                   r - 1 < start ? scratch[1] : stored(r - 1),
                   stored(r),
                   stored(r + 1),
                   r + 1 <= activeRegion.rowMax ? stored(r + 1) : scratch[2],
                   z2y.data() + z2yAt(side, j),
                   d.halfB[j + 1],
                   d.halfA12[j + 1],
                   d.cellB[j],
                   d.cellA[j]};
    RowPlanes q = rowPlanes(r);
    if (r + 1 < p.r1) aheadOfStripRow(q, r + 1, side, p.c0, p.c1);
    converted.convert(r + 2, p.c0 - 2, p.c1 + 2);
    converted.aim(q, r);
    stepSegment(q, r, true, ay, p.c0, p.c1);
  }
}

// Names what stepping a side's cells of row r reads from memory, for the
// loops of a row above to ask the cache for.
void aheadOfSideRow(RowPlanes& q, int r, int side, int b) {
  const size_t at = cellIndex(r, 0);
  const int first = kStripFirst[0][side];
  const float* planes[6] = {layerCur + at + 2 * kGridCols,       layerDst + at,
                            zx.data() + z1xAt(r, side) - first, zx.data() + z2xAt(r, side) - first,
                            indexMap + at,                      dampingMap + at};
  q.aheads = knownPlain(r, side == 0 ? 0 : kBlocks - 1) ? 4 : 6;
  std::copy(planes, planes + q.aheads, q.ahead);
  if (side == 1 && b > kRegionColHigh + 1) prefetchOverhangMaps(r);
}

// Steps a piece of the sides: the left and right strips' cells of its rows.
void stepSidePiece(const Piece& p) {
  const int a = p.c0, b = p.c1;
  ConvertedRows converted;
  auto convert = [&](int r) {
    converted.convert(r, a - 2, std::min(b, kInnerColMin) + 2);
    converted.convert(r, std::max(a, kInnerColMax + 1) - 2, b + 2);
  };
  // The piece's first rows are asked for at once; the loops ask for each
  // later one kSideAhead rows before it.
  for (int r = p.r0; r < std::min(p.r1, p.r0 + kSideAhead); ++r)
    for (int side = 0; side < 2; ++side) {
      const int c0 = side == 0 ? a : std::max(a, kInnerColMax + 1), c1 = side == 0 ? std::min(b, kInnerColMin) : b;
      if (c0 >= c1) continue;
      RowPlanes q{};
      aheadOfSideRow(q, r, side, b);
      for (int i = 0; i < q.aheads; ++i)
        for (int c = c0; c < c1 + 15; c += 16) __builtin_prefetch(q.ahead[i] + c);
    }
  for (int r = p.r0 - 2; r < p.r0 + 2; ++r) convert(r);
  for (int r = p.r0; r < p.r1; ++r) {
    RowPlanes q = rowPlanes(r);
    convert(r + 2);
    converted.aim(q, r);
    for (int side = 0; side < 2; ++side) {
      if (r + kSideAhead < p.r1) aheadOfSideRow(q, r + kSideAhead, side, b);
      if (side == 0) stepSegment(q, r, false, AxisY{}, a, std::min(b, kInnerColMin));
      else stepSegment(q, r, false, AxisY{}, std::max(a, kInnerColMax + 1), b);
    }
  }
}

// Lays out the pieces of the band's frame cells.
void layOutPieces(int row, int rows) {
  pieces.clear();
  const int a = layerCol0, b = layerCol0 + layerCount;
  const int end = row + rows;
  const int runs[2][2] = {{row, std::min(end, kInnerRowMin)}, {std::max(row, kInnerRowMax + 1), end}};
  // The strips' pieces cut their rows only between the columns' strips, so
  // that each row's cells of a columns' strip belong to one piece.
  std::vector<int> cuts{a};
  for (int blk = 2; blk < kBlocks - 1; ++blk)
    if (kBlockCuts[blk] > a && kBlockCuts[blk] < b) cuts.push_back(kBlockCuts[blk]);
  cuts.push_back(b);
  // A strip's rows of a band are all in one piece per block of columns: the
  // rows' memory is advanced in place, row after row.
  for (int side = 0; side < 2; ++side) {
    const int r0 = runs[side][0], r1 = runs[side][1];
    if (r0 >= r1) continue;
    const bool continues = stripEnd[side].step == layerSteps && stripEnd[side].row == r0;
    const int start = continues ? stripEnd[side].start : r0;
    stripEnd[side] = StripEnd{layerSteps, r1, start};
    for (size_t i = 0; i + 1 < cuts.size(); ++i) pieces.push_back(Piece{r0, r1, cuts[i], cuts[i + 1], true, start});
  }
  const bool sides = a < kInnerColMin || b > kInnerColMax + 1;
  const int s0 = std::max(row, kInnerRowMin), s1 = std::min(end, kInnerRowMax + 1);
  if (sides)
    for (int r = s0; r < s1; r += kPieceRows) pieces.push_back(Piece{r, std::min(s1, r + kPieceRows), a, b, false, r});
  pieceCount = static_cast<int>(pieces.size());
  nextPiece.store(0, std::memory_order_relaxed);
}

// Runs the pieces of a task's share: every thread of the pool claims pieces
// until none is left.
void stepPiecesShare(int, int) { stepLayerPieces(); }

}  // namespace

void setBorderKind(int kind) {
  kind = kind == kBorderPml ? kBorderPml : kBorderRamp;
  if (kind == kBorderPml && borderKind != kBorderPml) {
    ensureMemory();
    std::fill(zx.begin(), zx.end(), 0.0f);
    std::fill(z1y.begin(), z1y.end(), 0.0f);
    std::fill(z2y.begin(), z2y.end(), 0.0f);
  }
  borderKind = kind;
}

const char* borderKindName(int kind) { return kind == kBorderPml ? "pml" : "ramp"; }

void prepareLayerBand(const float* cur, float* dst, int row, int rows, int col0, int count) {
  pieceCount = 0;
  nextPiece.store(0, std::memory_order_relaxed);
  if (sweep.parity != lastParity || row < lastBandRow) ++layerSteps;
  lastParity = sweep.parity, lastBandRow = row;
  if (count <= 0 || rows <= 0) return;
  const bool inside = row >= kInnerRowMin && row + rows - 1 <= kInnerRowMax && col0 >= kInnerColMin &&
                      col0 + count - 1 <= kInnerColMax;
  if (inside) return;
  ensureMemory();
  if (mapsStale()) refreshStaleTiles();  // the summaries of the maps follow the tiles'
  layerCur = cur, layerDst = dst, layerCol0 = col0, layerCount = count;
  layOutPieces(row, rows);
}

void stepLayerPieces() {
  for (int p; (p = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieceCount;) {
    const Piece& piece = pieces[static_cast<size_t>(p)];
    if (piece.acrossRows) stepStripPiece(piece);
    else stepSidePiece(piece);
  }
}

void finishLayerBand() {
  if (nextPiece.load(std::memory_order_relaxed) >= pieceCount) return;
  runOnWorkers(stepPiecesShare, 0, std::min(workerCount(), pieceCount));
  pieceCount = 0;
}

void sweepLayer(const float* cur, float* dst, int row, int rows, int col0, int count) {
  prepareLayerBand(cur, dst, row, rows, col0, count);
  finishLayerBand();
}

void clearLayerMemory(int rowMin, int rowMax, int colMin, int colMax) {
  if (zx.empty()) return;
  rowMin = std::max(rowMin, 0), rowMax = std::min(rowMax, kGridRows - 1);
  colMin = std::max(colMin, 0), colMax = std::min(colMax, kGridCols - 1);
  if (rowMin > rowMax || colMin > colMax) return;
  for (int side = 0; side < 2; ++side) {
    const int first = kStripFirst[0][side];
    const int j0 = std::max(colMin - first, 0), j1 = std::min(colMax - first, kDeep - 1);
    if (j0 <= j1)
      for (int r = rowMin; r <= rowMax; ++r) {
        std::fill_n(&zx[z1xAt(r, side) + j0], j1 - j0 + 1, 0.0f);
        std::fill_n(&zx[z2xAt(r, side) + j0], j1 - j0 + 1, 0.0f);
      }
    const int firstRow = kStripFirst[1][side];
    const int i0 = std::max(rowMin - firstRow, 0), i1 = std::min(rowMax - firstRow, kDeep - 1);
    for (int j = i0; j <= i1; ++j) {
      std::fill_n(&z1y[z1yAt(side, j) + colMin], colMax - colMin + 1, 0.0f);
      std::fill_n(&z2y[z2yAt(side, j) + colMin], colMax - colMin + 1, 0.0f);
    }
  }
}

}  // namespace kelp
