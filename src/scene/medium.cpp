// Rasterising the medium. The IndexMap is never patched: after every change
// it is filled by the caller and every surface is drawn again here in slot
// order, each with the local frame, the segment walk and the priority rule
// below. The DampingMap pass lays the border frame and the attenuation areas.
#include "scene/medium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/objects.h"
#include "scene/surfaces.h"

namespace kelp {

thread_local float rasterOriginX = 0.0f;  // grid column
thread_local float rasterOriginY = 0.0f;  // grid row
thread_local float rasterCos = 1.0f;      // -1..1
thread_local float rasterSin = 0.0f;      // -1..1
thread_local float rasterValue = 1.0f;    // index 0..1
thread_local int priorityMode = 0;        // 0 "Off", 1 "If <", 2 "If >"

// The rows of cells this thread writes: its band during a rebuild, else all.
static thread_local int bandRowLow = 0, bandRowHigh = kGridRows - 1;
// During a rebuild each thread gathers the columns it changed per tile row
// of its band, and the caller marks them once the run is drawn; the threads'
// bands are whole tile rows, so no two threads share an entry.
static thread_local bool gatheringMarks = false;
static int markedColMin[kTileGridRows], markedColMax[kTileGridRows];

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kFarCell = 1.0e8;  // coordinates are held within +-kFarCell before becoming integers

// Holds a value to +-kFarCell; NaN becomes 0.
static double heldFar(double v) {
  if (std::isnan(v)) return 0.0;
  return std::fmin(std::fmax(v, -kFarCell), kFarCell);
}

// Rounds a choice to lo..hi.
int roundedChoice(float value, int lo, int hi) {
  if (std::isnan(value)) return lo;
  double r = std::nearbyint(static_cast<double>(value));
  if (r < lo) return lo;
  if (r > hi) return hi;
  return static_cast<int>(r);
}

// Floors a coordinate to a safe integer.
int flooredCell(float value) { return static_cast<int>(std::floor(heldFar(value))); }

// Rounds a coordinate to a safe integer, ties to even.
int roundedCell(double value) { return static_cast<int>(std::nearbyint(heldFar(value))); }

// Sets the reference point and the drawing angle of an object.
void setRasterFrame(int slot, float degrees) {
  rasterOriginX = static_cast<float>(flooredCell(objectParam(0, slot)));
  rasterOriginY = static_cast<float>(flooredCell(objectParam(1, slot)));
  double theta = static_cast<double>(degrees) * kDegreesToRadians;
  rasterCos = static_cast<float>(std::cos(theta));
  rasterSin = static_cast<float>(std::sin(theta));
}

// Writes one cell under the priority rule.
static void plotCell(float* cell, float w) {
  if (priorityMode == kPriorityIfLower) {
    if (w < *cell) *cell = w;
  } else if (priorityMode == kPriorityIfGreater) {
    if (w > *cell) *cell = w;
  } else {
    *cell = w;
  }
}

// Puts a drawn cell of index 0 at rest at the field floor in both planes:
// with K = 0 nothing pulls it back, so the motion a wave left in it would
// carry on without bound.
void restIfStill(size_t cell) {
  if (indexMap[cell] == 0.0f) fieldA[cell] = fieldB[cell] = kFieldFloor;
}

// Writes a 2 x 2 block clamped to columns 2..10237 and rows 2..7165; only
// its rows inside this thread's band.
void plotBlock(int x, int y) {
  x = x < 2 ? 2 : (x > 10237 ? 10237 : x);
  y = y < 2 ? 2 : (y > 7165 ? 7165 : y);
  const float w = rasterValue * reactionBase;
  for (int r = y; r <= y + 1; ++r) {
    if (r < bandRowLow || r > bandRowHigh) continue;
    const size_t cell = cellIndex(r, x);
    plotCell(indexMap + cell, w);
    restIfStill(cell);
    plotCell(indexMap + cell + 1, w);
    restIfStill(cell + 1);
  }
}

// Records a changed cell rectangle (rows held to this thread's band).
static void markDrawn(int rowMin, int rowMax, int colMin, int colMax) {
  rowMin = std::max(rowMin, bandRowLow), rowMax = std::min(rowMax, bandRowHigh);
  if (rowMin > rowMax) return;
  if (!gatheringMarks) {
    markMapsChanged(rowMin, rowMax, colMin, colMax);
    return;
  }
  for (int tr = rowMin / kTileRows; tr <= rowMax / kTileRows; ++tr) {
    markedColMin[tr] = std::min(markedColMin[tr], colMin);
    markedColMax[tr] = std::max(markedColMax[tr], colMax);
  }
}

// Holds a walk position to the block range, so a walk off the grid follows its border.
static int heldColumn(int x) { return x < 2 ? 2 : (x > 10237 ? 10237 : x); }
static int heldRow(int y) { return y < 2 ? 2 : (y > 7165 ? 7165 : y); }

// A segment walk in the terms of its leading coordinate m (the one that
// moves every step) and the other one n, both starting held to the grid.
struct Walk {
  bool alongX;        // m is the column
  int m0, n0;         // start
  int sm, sn;         // directions
  int nHi;            // largest n
  int64_t major, minor, e0;
  int64_t steps;      // steps m takes before it is held at the border (at most major)
};

// Moves of n after k steps of m: the error term passes major once per move.
static int64_t movesAfter(const Walk& w, int64_t k) { return w.major == 0 ? 0 : (w.e0 + k * w.minor) / w.major; }

// n after k steps of m; n moves one cell at a time, so holding it at every
// move is holding it once.
static int otherAt(const Walk& w, int64_t k) {
  const int64_t n = w.n0 + w.sn * movesAfter(w, k);
  return static_cast<int>(n < 2 ? 2 : (n > w.nHi ? w.nHi : n));
}

// The row of the block plotted after k steps of m.
static int rowAt(const Walk& w, int64_t k) { return w.alongX ? otherAt(w, k) : static_cast<int>(w.m0 + w.sm * k); }

// The first k in lo..hi where a condition that turns true once holds; hi + 1 if none.
template <class Condition>
static int64_t firstWhere(int64_t lo, int64_t hi, Condition holds) {
  int64_t end = hi + 1;
  while (lo < end) {
    const int64_t mid = lo + (end - lo) / 2;
    if (holds(mid)) end = mid; else lo = mid + 1;
  }
  return end;
}

// Plots the blocks of the walk's first part (steps ka..kb of m) and returns
// the last block plotted; the state at step ka follows from its number.
static void walkSteps(const Walk& w, int64_t ka, int64_t kb, int& m, int& n) {
  auto plot = [&](int mm, int nn) { w.alongX ? plotBlock(mm, nn) : plotBlock(nn, mm); };
  const int nHi = w.nHi;
  int64_t q = movesAfter(w, ka), e = w.e0 + ka * w.minor - q * w.major;
  m = static_cast<int>(w.m0 + w.sm * ka), n = otherAt(w, ka);
  plot(m, n);
  for (int64_t k = ka; k < kb; ++k) {
    m += w.sm;
    e += w.minor;
    if (e >= w.major) e -= w.major, n = n + w.sn < 2 ? 2 : (n + w.sn > nHi ? nHi : n + w.sn);
    plot(m, n);
  }
}
// Sets up the walk from (xa, ya) to (xb, yb), its start held to the grid.
static Walk walkBetween(int xa, int ya, int xb, int yb) {
  Walk w;
  int64_t dx = static_cast<int64_t>(xb) - xa, dy = static_cast<int64_t>(yb) - ya;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  w.alongX = dx > dy;
  w.major = w.alongX ? dx : dy, w.minor = w.alongX ? dy : dx;
  w.sm = w.alongX ? sx : sy, w.sn = w.alongX ? sy : sx;
  const int mHi = w.alongX ? 10237 : 7165;
  w.nHi = w.alongX ? 7165 : 10237;
  w.m0 = w.alongX ? heldColumn(xa) : heldRow(ya), w.n0 = w.alongX ? heldRow(ya) : heldColumn(xa);
  w.e0 = static_cast<int64_t>(std::nearbyint(static_cast<double>(w.major) * 0.5));
  w.steps = std::min<int64_t>(w.major, w.sm > 0 ? mHi - w.m0 : w.m0 - 2);
  return w;
}

// The steps ka..kb of m whose blocks reach rows low..high; the rows move
// one way only, so they are found by halving.
static void stepsReaching(const Walk& w, int low, int high, int64_t& ka, int64_t& kb) {
  if ((w.alongX ? w.sn : w.sm) > 0) {
    ka = firstWhere(0, w.steps, [&](int64_t k) { return rowAt(w, k) >= low; });
    kb = firstWhere(ka, w.steps, [&](int64_t k) { return rowAt(w, k) > high; }) - 1;
  } else {
    ka = firstWhere(0, w.steps, [&](int64_t k) { return rowAt(w, k) <= high; });
    kb = firstWhere(ka, w.steps, [&](int64_t k) { return rowAt(w, k) < low; }) - 1;
  }
}

// Plots the walk's run along the border once m is held there: the moves of
// n it has left, as far as n stays on the grid, of those the ones whose
// blocks reach rows low..high. Returns false when none does.
static bool walkBorder(const Walk& w, int low, int high, int& m, int& nFirst, int& nLast) {
  m = static_cast<int>(w.m0 + w.sm * w.steps);
  const int nK = otherAt(w, w.steps);
  int64_t i0 = 1, i1 = std::min<int64_t>(w.minor - movesAfter(w, w.steps), w.sn > 0 ? w.nHi - nK : nK - 2);
  if (!w.alongX) {
    if (m < low || m > high) return false;
  } else if (w.sn > 0) {
    i0 = std::max<int64_t>(i0, low - nK), i1 = std::min<int64_t>(i1, high - nK);
  } else {
    i0 = std::max<int64_t>(i0, nK - high), i1 = std::min<int64_t>(i1, nK - low);
  }
  if (i0 > i1) return false;
  for (int64_t i = i0; i <= i1; ++i) w.alongX ? plotBlock(m, nK + w.sn * static_cast<int>(i)) : plotBlock(nK + w.sn * static_cast<int>(i), m);
  nFirst = nK + w.sn * static_cast<int>(i0), nLast = nK + w.sn * static_cast<int>(i1);
  return true;
}

// Draws one local segment with the running walk held to the grid. A segment
// whose box misses the grid is left out. Once the walk's leading coordinate
// is held at the border it no longer moves, so the rest of the walk only
// runs the other coordinate along the border, one block per cell. Only the
// steps whose blocks reach this thread's band of rows are taken.
void drawSegment(float uA, float vA, float uB, float vB) {
  const int ya = roundedCell(rasterOriginY - uA * rasterSin + vA * rasterCos);
  const int yb = roundedCell(rasterOriginY - uB * rasterSin + vB * rasterCos);
  // The walk's rows run from its held start at most |yb - ya| rows towards yb.
  const int low = bandRowLow - 1, high = bandRowHigh;  // rows of blocks reaching the band
  const int64_t rise = static_cast<int64_t>(yb) - ya, start = heldRow(ya);
  if (std::max(start, start + rise) < low || std::min(start, start + rise) > high) return;
  const int xa = roundedCell(rasterOriginX + uA * rasterCos + vA * rasterSin);
  const int xb = roundedCell(rasterOriginX + uB * rasterCos + vB * rasterSin);
  if (std::max(xa, xb) < 2 || std::min(xa, xb) > 10237 || std::max(ya, yb) < 2 || std::min(ya, yb) > 7165) return;
  const Walk w = walkBetween(xa, ya, xb, yb);
  int64_t ka, kb;
  stepsReaching(w, low, high, ka, kb);
  bool any = false;
  int mFirst = 0, nFirst = 0, mLast = 0, nLast = 0;
  if (ka <= kb) {
    mFirst = static_cast<int>(w.m0 + w.sm * ka), nFirst = otherAt(w, ka);
    walkSteps(w, ka, kb, mLast, nLast);
    any = true;
  }
  int mBorder, nBorderFirst, nBorderLast;
  if (w.steps < w.major && walkBorder(w, low, high, mBorder, nBorderFirst, nBorderLast)) {
    if (!any) mFirst = mBorder, nFirst = nBorderFirst;
    mLast = mBorder, nLast = nBorderLast, any = true;
  }
  if (!any) return;
  // The walk is monotone, so its blocks lie in the box of the first and last.
  const int x0 = w.alongX ? mFirst : nFirst, y0 = w.alongX ? nFirst : mFirst;
  const int x1 = w.alongX ? mLast : nLast, y1 = w.alongX ? nLast : mLast;
  markDrawn(std::min(y0, y1), std::max(y0, y1) + 1, std::min(x0, x1), std::max(x0, x1) + 1);
}

// The corners of the drawable grid, three cells wider on every side, in the
// local frame of the raster origin and angle.
void gridCornersInFrame(double u[4], double v[4]) {
  const double xs[2] = {-1.0, 10241.0}, ys[2] = {-1.0, 7169.0};
  const double c = rasterCos, s = rasterSin;
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i & 1] - rasterOriginX, dy = ys[i >> 1] - rasterOriginY;
    u[i] = dx * c - dy * s;
    v[i] = dx * s + dy * c;
  }
}

// Index at fraction f for a profile; values outside 0..3 take the nearest profile.
float profileIndex(float f, float a, float b, int variation) {
  const double d = static_cast<double>(b) - a, ff = f;
  if (variation < kProfileSinus) variation = kProfileSinus;
  if (variation > kProfileExp) variation = kProfileExp;
  double g = 0.0;
  switch (variation) {
    case kProfileSinus: g = std::sin(ff * 1.5707963267949); break;
    case kProfileLinear: g = ff; break;
    case kProfileSquare: g = ff * ff; break;
    default: g = std::exp(3.0 * ff - 3.0); break;
  }
  return static_cast<float>(a + d * g);
}

static int runFirst = 0, runLast = -1;  // slots whose surfaces the band task draws

// Draws the surfaces of the run into the tile rows [begin, end): every
// thread walks every line and ring and writes only the cells of its band, so
// each cell sees the same writes in the same order as from one thread.
static void drawRunRows(int begin, int end) {
  bandRowLow = begin * kTileRows, bandRowHigh = end * kTileRows - 1;
  gatheringMarks = true;
  for (int tr = begin; tr < end; ++tr) markedColMin[tr] = kGridCols, markedColMax[tr] = -1;
  for (int slot = runFirst; slot <= runLast; ++slot) drawSurface(slot);
  gatheringMarks = false;
  bandRowLow = 0, bandRowHigh = kGridRows - 1;
}

// Draws the surfaces of slots first..last on the worker pool and marks what changed.
static void drawSurfaceRun(int first, int last) {
  if (first > last) return;
  runFirst = first, runLast = last;
  runOnWorkers(drawRunRows, 0, kTileGridRows);
  for (int tr = 0; tr < kTileGridRows; ++tr)
    if (markedColMin[tr] <= markedColMax[tr])
      markMapsChanged(tr * kTileRows, tr * kTileRows + kTileRows - 1, markedColMin[tr], markedColMax[tr]);
}

// Draws every medium object in slot order; a bitmap object is drawn on this
// thread between the runs of surfaces before and after it.
void rebuildMedium() {
  redrawAll = 1;
  int first = 0;
  for (int slot = 0; slot <= objectCount; ++slot)
    if (kindIs(slot, "objetbmp")) {
      drawSurfaceRun(first, slot - 1);
      drawBitmapObject(slot);
      first = slot;
    }
  drawSurfaceRun(first, objectCount);
}

// Lays the border frame unless a drag skips it, then every attenuation area.
void rebuildDamping() {
  if (skipBorderFrame == 0) applyAbsorbingBorder();
  for (int slot = 0; slot <= objectCount; ++slot)
    if (typeIs(slot, "attenuateur")) drawAttenuationArea(slot);
}

// Places a new object 64 cells right of the view centre, by zoom level.
void placeNewObject(int slot) {
  if (zoomLevel == -1) {
    objectParam(0, slot) = std::floor(viewX + 1342.0f);
    objectParam(1, slot) = std::floor(viewY + 718.0f);
  } else if (zoomLevel == 0) {
    objectParam(0, slot) = std::floor(viewX + 703.0f);
    objectParam(1, slot) = std::floor(viewY + 359.0f);
  } else if (zoomLevel == 1) {
    objectParam(0, slot) = std::floor(viewX + 383.5f);
    objectParam(1, slot) = std::floor(viewY + 179.5f);
  }
}

}  // namespace kelp
