// Rasterising the medium. The IndexMap is never patched: after every change
// it is filled by the caller and every surface is drawn again here in slot
// order, each with the local frame, the segment walk and the priority rule
// below. The DampingMap pass lays the border frame and the attenuation areas.
#include "scene/medium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/objects.h"
#include "scene/surfaces.h"

namespace kelp {

float rasterOriginX = 0.0f;  // grid column
float rasterOriginY = 0.0f;  // grid row
float rasterCos = 1.0f;      // -1..1
float rasterSin = 0.0f;      // -1..1
float rasterValue = 1.0f;    // index 0..1
int priorityMode = 0;        // 0 "Off", 1 "If <", 2 "If >"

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

// Writes a 2 x 2 block clamped to columns 2..10237 and rows 2..7165.
void plotBlock(int x, int y) {
  x = x < 2 ? 2 : (x > 10237 ? 10237 : x);
  y = y < 2 ? 2 : (y > 7165 ? 7165 : y);
  const float w = rasterValue * reactionBase;
  for (const size_t cell : {cellIndex(y, x), cellIndex(y, x + 1), cellIndex(y + 1, x), cellIndex(y + 1, x + 1)}) {
    plotCell(indexMap + cell, w);
    restIfStill(cell);
  }
}

// Holds a walk position to the block range, so a walk off the grid follows its border.
static int heldColumn(int x) { return x < 2 ? 2 : (x > 10237 ? 10237 : x); }
static int heldRow(int y) { return y < 2 ? 2 : (y > 7165 ? 7165 : y); }

// Draws one local segment with the running walk held to the grid. A segment
// whose box misses the grid is left out. Once the walk's leading coordinate
// is held at the border it no longer moves, so the rest of the walk only
// runs the other coordinate along the border, one block per cell.
void drawSegment(float uA, float vA, float uB, float vB) {
  const int xa = roundedCell(rasterOriginX + uA * rasterCos + vA * rasterSin);
  const int ya = roundedCell(rasterOriginY - uA * rasterSin + vA * rasterCos);
  const int xb = roundedCell(rasterOriginX + uB * rasterCos + vB * rasterSin);
  const int yb = roundedCell(rasterOriginY - uB * rasterSin + vB * rasterCos);
  if (std::max(xa, xb) < 2 || std::min(xa, xb) > 10237 || std::max(ya, yb) < 2 || std::min(ya, yb) > 7165) return;
  int64_t dx = static_cast<int64_t>(xb) - xa, dy = static_cast<int64_t>(yb) - ya;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  const bool alongX = dx > dy;
  const int64_t major = alongX ? dx : dy, minor = alongX ? dy : dx;
  const int sm = alongX ? sx : sy, sn = alongX ? sy : sx;
  const int mHi = alongX ? 10237 : 7165, nHi = alongX ? 7165 : 10237;
  auto heldN = [&](int n) { return n < 2 ? 2 : (n > nHi ? nHi : n); };
  auto plot = [&](int m, int n) { alongX ? plotBlock(m, n) : plotBlock(n, m); };
  int m = alongX ? heldColumn(xa) : heldRow(ya), n = alongX ? heldRow(ya) : heldColumn(xa);
  const int m0 = m, n0 = n;
  plot(m, n);
  int64_t e = static_cast<int64_t>(std::nearbyint(static_cast<double>(major) * 0.5));
  int64_t step = 0, minorSteps = 0;
  for (; step < major && m + sm >= 2 && m + sm <= mHi; ++step) {
    m += sm;
    e += minor;
    if (e >= major) e -= major, n = heldN(n + sn), ++minorSteps;
    plot(m, n);
  }
  // A walk of major steps takes exactly minor steps of the other coordinate.
  if (step < major)
    for (int64_t left = minor - minorSteps; left > 0 && n + sn >= 2 && n + sn <= nHi; --left) {
      n += sn;
      plot(m, n);
    }
  // The walk is monotone, so its blocks lie in the box of its two ends.
  const int x0 = alongX ? m0 : n0, y0 = alongX ? n0 : m0, x = alongX ? m : n, y = alongX ? n : m;
  markMapsChanged(y0 < y ? y0 : y, (y0 > y ? y0 : y) + 1, x0 < x ? x0 : x, (x0 > x ? x0 : x) + 1);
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

// Draws every medium object in slot order.
void rebuildMedium() {
  redrawAll = 1;
  for (int slot = 0; slot <= objectCount; ++slot) {
    if (kindIs(slot, "objetbmp")) drawBitmapObject(slot);
    drawSurface(slot);
  }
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
