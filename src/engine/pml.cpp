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
// and a margin); nothing of it exists inside the frame. z1 has two copies
// that alternate with the field planes: a step reads the old one and writes
// the new one, so the half cell between two rows may be worked out for both
// rows, on different threads, with the same result and no order between them.
// z2 belongs to one cell and is advanced in place.
#include "engine/pml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"

namespace kelp {

int borderKind = kBorderRamp;

namespace {

constexpr int kDeep = 132;                        // memory cells per strip across its width
constexpr int kStripFirst[2][2] = {{0, 10108},    // columns' axis: first column of the left and right strips
                                   {0, 7036}};    // rows' axis: first row of the top and bottom strips
constexpr int kInnerMin[2] = {kInnerColMin, kInnerRowMin};
constexpr int kInnerMax[2] = {kInnerColMax, kInnerRowMax};
constexpr double kLayerWidth = 127.5;  // depth of the frozen ring's cells below the inner edge

// b = exp(−σ) and 1 − b at the half cells (between cell j and j + 1) and at
// the cells of each strip, by axis, side and strip cell.
struct Decay {
  double halfB[kDeep], halfA[kDeep], cellB[kDeep], cellA[kDeep];
};
Decay decay[2][2];

// z1 of the columns' axis: [copy][row][side][strip cell]; z2: [row][side][strip cell].
std::vector<float> z1x, z2x;
// z1 of the rows' axis: [copy][side][strip cell][column]; z2: [side][strip cell][column].
std::vector<float> z1y, z2y;

inline size_t z1xAt(int copy, int row, int side) {
  return ((static_cast<size_t>(copy) * kGridRows + row) * 2 + side) * kDeep;
}
inline size_t z2xAt(int row, int side) { return (static_cast<size_t>(row) * 2 + side) * kDeep; }
inline size_t z1yAt(int copy, int side, int j) {
  return ((static_cast<size_t>(copy) * 2 + side) * kDeep + j) * kGridCols;
}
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
        d.halfB[j] = std::exp(-sh), d.halfA[j] = 1.0 - d.halfB[j];
        d.cellB[j] = std::exp(-sc), d.cellA[j] = 1.0 - d.cellB[j];
      }
}

// Allocates the memory strips, empty, on first use.
void ensureMemory() {
  if (!z2x.empty()) return;
  buildDecay();
  z1x.assign(2 * static_cast<size_t>(kGridRows) * 2 * kDeep, 0.0f);
  z2x.assign(static_cast<size_t>(kGridRows) * 2 * kDeep, 0.0f);
  z1y.assign(2 * static_cast<size_t>(2) * kDeep * kGridCols, 0.0f);
  z2y.assign(static_cast<size_t>(2) * kDeep * kGridCols, 0.0f);
}

// What one row's cells read and write, each row pointer at column 0.
struct RowPlanes {
  const float *nn, *n, *m, *s, *ss;  // current plane, rows r − 2 .. r + 2
  float* dst;
  const float *k, *d;
};

// The columns' axis memory of one row on one side, indexed by column.
struct AxisX {
  const float* z1old;
  float* z1new;
  float* z2;
  const double *halfB, *halfA, *cellB, *cellA;
};

// The rows' axis memory of one row, indexed by column: the half cells above
// and below the row, the row's own z2 and its decays.
struct AxisY {
  const float *z1oldUp2, *z1oldUp, *z1oldDown, *z1oldDown2;
  float* z1newDown;
  float* z2;
  double up2B, up2A, upB, upA, downB, downA, down2B, down2A, cellB, cellA;
};

// The difference of the half cells' memory at a cell, from the plain
// differences at the cell and its two neighbours: (14·d − before − after)/12.
// Composed with the plain difference of the half cells it gives the rule's
// own operator, [−1 16 −30 16 −1], so the stretched operator is the rule's
// with each difference divided by its s.
inline double spread(double before, double d, double after) { return (14.0 * d - before - after) / 12.0; }

// Steps cells [a, b) of a row, with the columns' axis terms where X and the
// rows' where Y. Each cell reads and writes only its own memory and new
// value, so the loops carry nothing from one cell to the next.
template <bool X, bool Y>
[[gnu::always_inline]] inline void stepCellsBody(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
  if (X)
#pragma GCC ivdep
    for (int j = a - 2; j < b + 1; ++j)
      ax.z1new[j] = static_cast<float>(ax.halfB[j] * ax.z1old[j] + ax.halfA[j] * 12.0 * (double(q.m[j + 1]) - q.m[j]));
  const float limit = static_cast<float>(kFieldLimit);
#pragma GCC ivdep
  for (int c = a; c < b; ++c) {
    const double cc = q.m[c], w = q.m[c - 1], e = q.m[c + 1], n = q.n[c], s = q.s[c];
    double l = 16.0 * (((n + w) + e) + s) + -60.0 * cc;
    l -= q.nn[c];
    l -= q.m[c - 2];
    l -= q.m[c + 2];
    l -= q.ss[c];
    double corr = 0.0;
    if (X) {
      const double dz = spread(double(ax.z1new[c - 1]) - ax.z1new[c - 2], double(ax.z1new[c]) - ax.z1new[c - 1],
                               double(ax.z1new[c + 1]) - ax.z1new[c]);
      const double lx = 16.0 * (w + e) - 30.0 * cc - q.m[c - 2] - q.m[c + 2];
      const double z2 = ax.cellB[c] * ax.z2[c] + ax.cellA[c] * (lx - dz);
      ax.z2[c] = static_cast<float>(z2);
      corr += dz + z2;
    }
    if (Y) {
      const double up2 = ay.up2B * ay.z1oldUp2[c] + ay.up2A * 12.0 * (n - double(q.nn[c]));
      const double up = ay.upB * ay.z1oldUp[c] + ay.upA * 12.0 * (cc - n);
      const double down = ay.downB * ay.z1oldDown[c] + ay.downA * 12.0 * (s - cc);
      const double down2 = ay.down2B * ay.z1oldDown2[c] + ay.down2A * 12.0 * (double(q.ss[c]) - s);
      // Rounded as the copy written below, so that every row reads the same half cells.
      const float downStored = static_cast<float>(down);
      ay.z1newDown[c] = downStored;
      const double dz = spread(double(static_cast<float>(up)) - static_cast<float>(up2),
                               double(downStored) - static_cast<float>(up),
                               double(static_cast<float>(down2)) - downStored);
      const double ly = 16.0 * (n + s) - 30.0 * cc - q.nn[c] - q.ss[c];
      const double z2 = ay.cellB * ay.z2[c] + ay.cellA * (ly - dz);
      ay.z2[c] = static_cast<float>(z2);
      corr += dz + z2;
    }
    float v = static_cast<float>(((double(q.k[c]) * (l - corr) - q.dst[c]) + cc) * double(q.d[c]) + cc);
    v = v > -limit ? v : -limit;  // held within the field's limit, as the kernels hold it
    q.dst[c] = v < limit ? v : limit;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same loops in AVX2 with FMA, where the processor has them.
template <bool X, bool Y>
__attribute__((target("avx2,fma"))) void stepCellsAvx2(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a,
                                                        int b) {
  stepCellsBody<X, Y>(q, ax, ay, a, b);
}
#endif

template <bool X, bool Y>
void stepCellsPortable(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
  stepCellsBody<X, Y>(q, ax, ay, a, b);
}

// Whether the layer's loops run in AVX2; chosen once.
bool layerUsesAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return avx2;
#else
  return false;
#endif
}

// Steps cells [a, b) of a row with this processor's loops.
template <bool X, bool Y>
void stepCells(const RowPlanes& q, const AxisX& ax, const AxisY& ay, int a, int b) {
#if defined(__x86_64__) || defined(__i386__)
  if (layerUsesAvx2()) return stepCellsAvx2<X, Y>(q, ax, ay, a, b);
#endif
  stepCellsPortable<X, Y>(q, ax, ay, a, b);
}

// The columns' axis memory of row r on a side, shifted so that it is indexed by column.
AxisX axisX(int r, int side) {
  const int first = kStripFirst[0][side], cur = sweep.parity, next = 1 - sweep.parity;
  const Decay& d = decay[0][side];
  return AxisX{z1x.data() + z1xAt(cur, r, side) - first, z1x.data() + z1xAt(next, r, side) - first,
               z2x.data() + z2xAt(r, side) - first,      d.halfB - first,
               d.halfA - first,                          d.cellB - first,
               d.cellA - first};
}

// The rows' axis memory of row r, which lies in the strip of the given side.
AxisY axisY(int r, int side) {
  const int j = r - kStripFirst[1][side], cur = sweep.parity, next = 1 - sweep.parity;
  const Decay& d = decay[1][side];
  return AxisY{z1y.data() + z1yAt(cur, side, j - 2),
               z1y.data() + z1yAt(cur, side, j - 1),
               z1y.data() + z1yAt(cur, side, j),
               z1y.data() + z1yAt(cur, side, j + 1),
               z1y.data() + z1yAt(next, side, j),
               z2y.data() + z2yAt(side, j),
               d.halfB[j - 2],
               d.halfA[j - 2],
               d.halfB[j - 1],
               d.halfA[j - 1],
               d.halfB[j],
               d.halfA[j],
               d.halfB[j + 1],
               d.halfA[j + 1],
               d.cellB[j],
               d.cellA[j]};
}

// Steps cells [a, b) of a row, splitting them where the columns' strips begin and end.
void stepSegment(const RowPlanes& q, int r, bool y, int a, int b) {
  const AxisY ay = y ? axisY(r, r < kInnerRowMin ? 0 : 1) : AxisY{};
  const int cuts[5] = {a, std::clamp(kInnerColMin, a, b), std::clamp(kInnerColMax + 1, a, b),
                       std::clamp(kRegionColHigh + 1, a, b), b};
  for (int piece = 0; piece < 4; ++piece) {
    const int p0 = cuts[piece], p1 = cuts[piece + 1];
    if (p0 >= p1) continue;
    const bool x = piece == 0 || piece == 2;
    const AxisX ax = x ? axisX(r, piece == 0 ? 0 : 1) : AxisX{};
    if (piece == 3) stepCells<false, false>(q, ax, ay, p0, p1);  // the sweep's overhang past the frozen ring
    else if (x && y) stepCells<true, true>(q, ax, ay, p0, p1);
    else if (x) stepCells<true, false>(q, ax, ay, p0, p1);
    else if (y) stepCells<false, true>(q, ax, ay, p0, p1);
    else stepCells<false, false>(q, ax, ay, p0, p1);
  }
}

// The band being stepped; set before the workers run.
const float* layerCur = nullptr;
float* layerDst = nullptr;
int layerCol0 = 0, layerCount = 0;

// Steps the frame's cells of rows [begin, end) of the band.
void stepRows(int begin, int end) {
  const int a = layerCol0, b = layerCol0 + layerCount;
  for (int r = begin; r < end; ++r) {
    const size_t at = cellIndex(r, 0);
    const RowPlanes q{layerCur + at - 2 * kGridCols, layerCur + at - kGridCols, layerCur + at,
                      layerCur + at + kGridCols,     layerCur + at + 2 * kGridCols, layerDst + at,
                      indexMap + at,                 dampingMap + at};
    const bool y = r < kInnerRowMin || r > kInnerRowMax;
    if (y) {
      stepSegment(q, r, true, a, b);
    } else {
      stepSegment(q, r, false, a, std::min(b, kInnerColMin));
      stepSegment(q, r, false, std::max(a, kInnerColMax + 1), b);
    }
  }
}

}  // namespace

void setBorderKind(int kind) {
  kind = kind == kBorderPml ? kBorderPml : kBorderRamp;
  if (kind == kBorderPml && borderKind != kBorderPml) {
    ensureMemory();
    std::fill(z1x.begin(), z1x.end(), 0.0f);
    std::fill(z2x.begin(), z2x.end(), 0.0f);
    std::fill(z1y.begin(), z1y.end(), 0.0f);
    std::fill(z2y.begin(), z2y.end(), 0.0f);
  }
  borderKind = kind;
}

const char* borderKindName(int kind) { return kind == kBorderPml ? "pml" : "ramp"; }

void sweepLayer(const float* cur, float* dst, int row, int rows, int col0, int count) {
  if (count <= 0 || rows <= 0) return;
  const bool inside = row >= kInnerRowMin && row + rows - 1 <= kInnerRowMax && col0 >= kInnerColMin &&
                      col0 + count - 1 <= kInnerColMax;
  if (inside) return;
  ensureMemory();
  layerCur = cur, layerDst = dst, layerCol0 = col0, layerCount = count;
  runOnWorkers(stepRows, row, row + rows);
}

void clearLayerMemory(int rowMin, int rowMax, int colMin, int colMax) {
  if (z2x.empty()) return;
  rowMin = std::max(rowMin, 0), rowMax = std::min(rowMax, kGridRows - 1);
  colMin = std::max(colMin, 0), colMax = std::min(colMax, kGridCols - 1);
  if (rowMin > rowMax || colMin > colMax) return;
  for (int side = 0; side < 2; ++side) {
    const int first = kStripFirst[0][side];
    const int j0 = std::max(colMin - first, 0), j1 = std::min(colMax - first, kDeep - 1);
    if (j0 <= j1)
      for (int r = rowMin; r <= rowMax; ++r) {
        for (int copy = 0; copy < 2; ++copy) std::fill_n(&z1x[z1xAt(copy, r, side) + j0], j1 - j0 + 1, 0.0f);
        std::fill_n(&z2x[z2xAt(r, side) + j0], j1 - j0 + 1, 0.0f);
      }
    const int firstRow = kStripFirst[1][side];
    const int i0 = std::max(rowMin - firstRow, 0), i1 = std::min(rowMax - firstRow, kDeep - 1);
    for (int j = i0; j <= i1; ++j) {
      for (int copy = 0; copy < 2; ++copy) std::fill_n(&z1y[z1yAt(copy, side, j) + colMin], colMax - colMin + 1, 0.0f);
      std::fill_n(&z2y[z2yAt(side, j) + colMin], colMax - colMin + 1, 0.0f);
    }
  }
}

}  // namespace kelp
