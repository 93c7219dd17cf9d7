// The surfaces. Every drawing works on local copies of its parameters
// (clamped and rounded here), sets the raster frame and priority, and walks
// its lines with drawSegment; the stored parameters are never changed.
#include "scene/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/region.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"

namespace kelp {

struct SurfaceType {
  const ObjectType& type;
  void (*draw)(int);    // drawing of one slot
};

// The surfaces in the order the rebuild compares their names.
static const SurfaceType kSurfaces[] = {
    {kObjectTypes[kCircularSurfaceType], drawCircularSurface},
    {kObjectTypes[kParabolicMirrorType], drawParabolicMirror},
    {kObjectTypes[kPlaneSurfaceType], drawPlaneSurface},
    {kObjectTypes[kTriangularSurfaceType], drawTriangularSurface},
};

// A circle and a plane keep their indices and priority in the same parameters.
static_assert(int(CircularSurface::kInsideIndex) == PlaneSurface::kInsideIndex &&
              int(CircularSurface::kOutsideIndex) == PlaneSurface::kOutsideIndex &&
              int(CircularSurface::kPriority) == PlaneSurface::kPriority);

// Clamps an index parameter to 0..1 (NaN gives 0).
static float clampedIndex(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Raises a length to at least 1 (NaN gives 1).
static float atLeastOne(float v) { return v >= 1.0f ? v : 1.0f; }

// Adds a surface of the given table entry with its defaults and shows it.
static void addSurface(const SurfaceType& type) {
  const int slot = addObject(type.type.typeName, type.type.kind);
  if (slot == 0) return;
  placeNewObject(slot);
  setTypeDefaults(slot, type.type);
  resetIndexMap();
  rebuildMedium();
  showNewObject(slot);
  viewCurrentObject();
  scene.drawObjects = 1;
}

void addParabolicMirror() { addSurface(kSurfaces[1]); }
void addCircularSurface() { addSurface(kSurfaces[0]); }
void addPlaneSurface() { addSurface(kSurfaces[2]); }
void addTriangularSurface() { addSurface(kSurfaces[3]); }

// Rounds a size to a whole number of cells, ties to even (NaN gives 0).
static double roundedSize(double v) { return std::isnan(v) ? 0.0 : std::nearbyint(v); }

// A surface of at most this many segments is drawn whole, every segment by
// the held walk: one lying off the grid still draws along its border and as
// far in as it is long. One of more (sizes far beyond the grid, up to the
// largest a file holds) draws only the lines, rings or steps whose own
// points can reach the grid, so that it stays quick.
constexpr double kWholeSurfaceSegments = 4194304.0;

// A surface of more segments than this claims its cells while it draws (see
// beginClaims), in an order where the first write of a cell decides it.
constexpr double kClaimingSegments = 65536.0;

// The direction in which to draw the groups first..final (rings or lines,
// whose values valueOf gives) so that the first write of a cell decides it:
// -1 from the last, +1 from the first; 0 when no order does, and then the
// groups are drawn from the first without claims. A write of 0 also puts the
// field at rest, which no later write undoes, so 0 among other values keeps
// the plain order.
template <class ValueOf>
static int claimingDirection(int64_t first, int64_t final, int mode, ValueOf valueOf) {
  const float start = valueOf(first);
  float prev = start;
  bool rising = true, falling = true, zero = start == 0.0f, same = true;
  for (int64_t j = first + 1; j <= final; ++j) {
    const float v = valueOf(j);
    rising = rising && v >= prev, falling = falling && v <= prev;
    zero = zero || v == 0.0f, same = same && v == start;
    prev = v;
  }
  if (zero && !same) return 0;
  if (mode == kPriorityOff) return -1;
  if (mode == kPriorityIfLower) return rising ? 1 : (falling ? -1 : 0);
  return rising ? -1 : (falling ? 1 : 0);
}

// Starts claiming when a surface of this many segments, drawn under this
// rule, has an order for it; returns the direction to draw in.
template <class ValueOf>
static int startDrawing(double segments, int mode, int64_t first, int64_t final, ValueOf valueOf) {
  if (segments <= kClaimingSegments) return 1;
  const int direction = claimingDirection(first, final, mode, valueOf);
  if (direction == 0) return 1;
  beginClaims();
  return direction;
}

// The lines v = -j, j = 1..last, to draw: all of them, or for a surface
// past the limit those that can reach the grid; false when none.
static bool linesOnGrid(double last, int64_t& first, int64_t& final) {
  if (last >= 1.0 && last <= kWholeSurfaceSegments) {
    first = 1, final = static_cast<int64_t>(last);
    return true;
  }
  double u[4], v[4];
  gridCornersInFrame(u, v);
  const double vMin = std::min({v[0], v[1], v[2], v[3]}), vMax = std::max({v[0], v[1], v[2], v[3]});
  const double lo = std::max(1.0, std::ceil(-vMax)), hi = std::min(last, std::floor(-vMin));
  if (!(lo <= hi) || !std::isfinite(vMin) || !std::isfinite(vMax)) return false;
  first = static_cast<int64_t>(lo), final = static_cast<int64_t>(hi);
  return true;
}

// Draws the first surface whose type name matches the slot's.
bool drawSurface(int slot) {
  for (const SurfaceType& type : kSurfaces)
    if (typeIs(slot, type.type.typeName)) {
      type.draw(slot);
      return true;
    }
  return false;
}

// Whether every value of an index at least this large comes out above 0 once scaled by the base.
static bool surelyPositive(float index) { return index >= 1e-6f && scene.reactionBase >= 1e-30f; }

// The rule of a slot, from the same clamped and rounded copies its drawing uses.
SurfaceRule surfaceRule(int slot) {
  if (typeIs(slot, kSurfaces[1].type.typeName)) return {true, true, false};  // the mirror writes 0
  const bool circle = typeIs(slot, kSurfaces[0].type.typeName), plane = typeIs(slot, kSurfaces[2].type.typeName);
  if (circle || plane) {
    const float a = clampedIndex(objectParam(CircularSurface::kInsideIndex, slot)),
                b = clampedIndex(objectParam(CircularSurface::kOutsideIndex, slot));
    const int priority = roundedChoice(objectParam(CircularSurface::kPriority, slot), kPriorityOff, kPriorityIfGreater);
    // Profiles stay between a and b up to f = 1; only a circle's outermost
    // ring can go past it, where an index falling towards b may overshoot.
    bool within = true;
    if (circle) {
      const float rx = atLeastOne(objectParam(CircularSurface::kXRadius, slot)),
                  ry = atLeastOne(objectParam(CircularSurface::kYRadius, slot));
      const float m = ry < rx ? rx : ry;
      within = b >= a || roundedSize(m) <= m;
    }
    return {true, priority == kPriorityOff, within && surelyPositive(std::min(a, b))};
  }
  if (typeIs(slot, kSurfaces[3].type.typeName))
    return {true,
            roundedChoice(objectParam(TriangularSurface::kPriority, slot), kPriorityOff, kPriorityIfGreater) ==
                kPriorityOff,
            surelyPositive(clampedIndex(objectParam(TriangularSurface::kIndex, slot)))};
  return {false, false, true};
}

// Draws v = q u^2 from u = -a to a, a fully reflecting line of index 0.
// Past the segment limit only the unit steps whose columns of u can reach
// the grid are walked; t keeps the fractional part of a, -a + k being exact
// in single precision.
void drawParabolicMirror(int slot) {
  const float a = atLeastOne(objectParam(ParabolicMirror::kXRadius, slot));
  float d = atLeastOne(objectParam(ParabolicMirror::kYRadius, slot));
  if (d > a) d = a;
  setRasterFrame(slot, objectParam(ParabolicMirror::kInclin, slot));
  const float q = d / (a * a);
  rasterValue = 0.0f;
  priorityMode = kPriorityOff;
  double u[4], v[4];
  gridCornersInFrame(u, v);
  const double uMin = std::min({u[0], u[1], u[2], u[3]}), uMax = std::max({u[0], u[1], u[2], u[3]});
  // The first and last t = -a + k (k = 0, 1, ...; t <= a) whose step can reach
  // the grid; from 2^24 on, a is a whole number and so is every t.
  const double ad = a;
  double tLo, tHi;
  if (2.0 * ad < kWholeSurfaceSegments) {
    tLo = -ad;
    tHi = -ad + std::floor(2.0 * ad);
  } else if (ad < 16777216.0) {
    tLo = -ad + std::max(0.0, std::ceil(uMin + ad));
    tHi = -ad + std::min(std::floor(2.0 * ad), std::floor(uMax + 1.0 + ad));
  } else {
    tLo = std::max(-ad, std::ceil(uMin));
    tHi = std::min(ad, std::floor(uMax + 1.0));
  }
  if (!(tLo <= tHi)) return;
  const int64_t count = static_cast<int64_t>(tHi - tLo);
  startDrawing(static_cast<double>(count) + 1.0, kPriorityOff, 0, 0, [](int64_t) { return 0.0f; });  // one value
  for (int64_t i = 0; i <= count && !everyCellClaimed(); ++i) {
    const double td = tLo + static_cast<double>(i);
    const float t = static_cast<float>(td);
    const float before = td == -ad ? t : static_cast<float>(td - 1.0);
    drawSegment(t - 1.0f, q * before * before, t, q * t * t);
  }
  endClaims();
}

// The rings j of an ellipse of semi-axes (ru, rv) at j = m that can reach the
// grid: a ring's chords lie between it and its copy scaled by cos 1 degree.
// A range wider than kMaxRings (only very flat ellipses far larger than the
// grid) keeps its outermost rings.
constexpr double kMaxRings = 16384;
static bool ringsOnGrid(double ru, double rv, double m, double n, double& first, double& final) {
  double u[4], v[4];
  gridCornersInFrame(u, v);
  auto ringOf = [&](double uu, double vv) { return m * std::hypot(uu / ru, vv / rv); };
  const double uMin = std::min({u[0], u[1], u[2], u[3]}), uMax = std::max({u[0], u[1], u[2], u[3]});
  const double vMin = std::min({v[0], v[1], v[2], v[3]}), vMax = std::max({v[0], v[1], v[2], v[3]});
  const double du = std::max({0.0, uMin, -uMax}), dv = std::max({0.0, vMin, -vMax});
  double far = 0;
  for (int i = 0; i < 4; ++i) far = std::max(far, ringOf(u[i], v[i]));
  first = std::max(1.0, std::floor(ringOf(du, dv)) - 1.0);
  final = std::min(n, std::ceil(far / 0.99984769515639 * (1.0 + 1e-6)) + 1.0);
  if (final - first >= kMaxRings) first = final - (kMaxRings - 1.0);
  return first <= final && std::isfinite(far);
}

// The angles of a ring's points: from 0 in steps of 2 degrees accumulated in
// single precision, up to 2 pi (a full ring) or a little past pi (a half).
struct RingAngles {
  int count = 0, halfCount = 0;  // points of a full and of a half ring
  float cosine[200], sine[200];  // of each angle, in single precision
};

// Returns the ring angles, worked out once for every ring of every circle.
static const RingAngles& ringAngles() {
  static const RingAngles angles = [] {
    RingAngles t;
    for (float phi = 0.0f; phi <= 6.2831854820251465f; phi += 0.03490658476948738f) {
      t.cosine[t.count] = static_cast<float>(std::cos(static_cast<double>(phi)));
      t.sine[t.count] = static_cast<float>(std::sin(static_cast<double>(phi)));
      if (phi <= 3.176499128341675f) t.halfCount = t.count + 1;
      ++t.count;
    }
    return t;
  }();
  return angles;
}

// The chords 0..points-1 of a ring whose row (or column) at angle phi is
// origin + a cos phi + b sin phi = origin + rho cos(phi - psi) that can reach
// the rows (or columns) first..last of a grid whose blocks are held to
// border0..border1, as up to two ranges from[i]..to[i]; returns how many.
// A chord's walk reaches the rows between those of its ends, one further for
// the block, or, when it starts beyond a border, as many rows from the
// border as it rises. The bounds are widened by a chord on each side, by a
// few cells, and by the rounding of single precision (size bounds the
// numbers it is done with); a ring too large for that to be sure is drawn whole.
static int chordsReachingLines(double a, double b, double origin, int first, int last, int border0, int border1,
                               double size, int points, int from[2], int to[2]) {
  from[0] = 0, to[0] = points - 1;
  if (first > last) return 0;
  if (first < border0 && last > border1) return 1;
  const double rho = std::hypot(a, b);
  if (!(size < 1e6) || rho < 1.0) return 1;
  const double margin = 4.0 + 1e-5 * size, rise = rho * 0.0349066 + margin;
  const double lo = first <= border0 + rise + 4 ? -1e300 : first - 2 - margin;
  const double hi = last >= border1 - rise - 4 ? 1e300 : last + 1 + margin;
  const double p = (lo - origin) / rho, q = (hi - origin) / rho;
  if (p > 1.0 || q < -1.0) return 0;
  if (p <= -1.0 && q >= 1.0) return 1;
  // cos(theta) lies in [p, q] for |theta| in [near, far].
  const double nearA = std::acos(std::min(q, 1.0)), farA = std::acos(std::max(p, -1.0));
  const double psi = std::atan2(b, a), step = 0.03490658476948738, turn = 6.283185307179586;
  int count = 0;
  for (int side = 0; side < 2; ++side) {
    double t0 = side == 0 ? psi + nearA : psi - farA, t1;
    t0 = t0 - turn * std::floor(t0 / turn), t1 = t0 + (farA - nearA);
    // Chord k spans the angles of points k - 1 and k, about (k - 1) and k steps.
    for (double shift = 0.0; shift > -2.0 * turn; shift -= turn) {
      const double k0 = std::floor((t0 + shift) / step) - 1.0, k1 = std::ceil((t1 + shift) / step) + 2.0;
      if (k1 < 0.0 || k0 > points - 1) continue;
      int f = static_cast<int>(std::max(0.0, k0)), t = static_cast<int>(std::min<double>(points - 1, k1));
      if (count > 0 && f <= to[count - 1] + 1 && t >= from[count - 1] - 1) {
        from[count - 1] = std::min(from[count - 1], f), to[count - 1] = std::max(to[count - 1], t);
      } else if (count < 2) {
        from[count] = f, to[count] = t, ++count;
      } else {
        from[0] = 0, to[0] = points - 1;
        return 1;
      }
    }
  }
  return count;
}

// The chords 0..points-1 of a ring of semi-axes (semiU, semiV) in the
// current frame that can reach both the rows and the columns this thread
// draws into, as up to four ranges from[i]..to[i]; returns how many. Every
// chord of one ring has the same value and rule, so which of them are drawn
// first changes nothing.
static int chordsReaching(float semiU, float semiV, int points, int from[4], int to[4]) {
  int row0, row1, col0, col1;
  cellsDrawnInto(row0, row1, col0, col1);
  const double u = semiU, v = semiV, spread = std::fabs(u) + std::fabs(v);
  int rowFrom[2], rowTo[2], colFrom[2], colTo[2];
  const int rows = chordsReachingLines(-u * rasterSin, v * rasterCos, rasterOriginY, row0, row1, 2, 7165,
                                       std::fabs(rasterOriginY) + spread, points, rowFrom, rowTo);
  if (rows == 0) return 0;
  const int cols = chordsReachingLines(u * rasterCos, v * rasterSin, rasterOriginX, col0, col1, 2, 10237,
                                       std::fabs(rasterOriginX) + spread, points, colFrom, colTo);
  int count = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int f = std::max(rowFrom[i], colFrom[j]), t = std::min(rowTo[i], colTo[j]);
      if (f <= t) from[count] = f, to[count] = t, ++count;
    }
  return count;
}

// Draws the rings of an ellipse (or its half on the +v side) from the centre out.
void drawCircularSurface(int slot) {
  float rx = objectParam(CircularSurface::kXRadius, slot), ry = objectParam(CircularSurface::kYRadius, slot);
  setRasterFrame(slot, objectParam(CircularSurface::kInclin, slot) + 90.0f);
  const float a = clampedIndex(objectParam(CircularSurface::kInsideIndex, slot)),
              b = clampedIndex(objectParam(CircularSurface::kOutsideIndex, slot));
  const int variation = roundedChoice(objectParam(CircularSurface::kVariation, slot), kProfileSinus, kProfileExp);
  const int rule = roundedChoice(objectParam(CircularSurface::kPriority, slot), kPriorityOff, kPriorityIfGreater);
  priorityMode = rule;
  const int half = roundedChoice(objectParam(CircularSurface::kHalfCircle, slot), -1000, 1000);
  ry = atLeastOne(ry);
  rx = atLeastOne(rx);
  const float bigRy = static_cast<float>(roundedSize(ry)), bigRx = static_cast<float>(roundedSize(rx));
  const float m = ry < rx ? rx : ry;
  const RingAngles& angles = ringAngles();
  const int points = half != 0 ? angles.halfCount : angles.count;
  double first = 1.0, final = roundedSize(m);
  if (final * points > kWholeSurfaceSegments && !ringsOnGrid(bigRy, bigRx, m, roundedSize(m), first, final)) return;
  const int64_t count = static_cast<int64_t>(final - first);
  auto fractionOf = [&](int64_t ring) { return static_cast<float>(first + static_cast<double>(ring)) / m; };
  const int direction = startDrawing(static_cast<double>(count + 1) * points, rule, 0, count,
                                     [&](int64_t ring) { return profileIndex(fractionOf(ring), a, b, variation); });
  for (int64_t i = 0; i <= count && !everyCellClaimed(); ++i) {
    const int64_t ring = direction < 0 ? count - i : i;
    const float f = fractionOf(ring);
    rasterValue = profileIndex(f, a, b, variation);
    const float semiU = bigRy * f, semiV = bigRx * f;
    int from[4], to[4];
    const int spans = chordsReaching(semiU, semiV, points, from, to);
    for (int i = 0; i < spans; ++i)
      for (int k = from[i]; k <= to[i]; ++k) {
        // Chord k runs from point k - 1 (from (semiU, 0) for the first) to point k.
        const float prevU = k == 0 ? semiU : semiU * angles.cosine[k - 1];
        const float prevV = k == 0 ? 0.0f : semiV * angles.sine[k - 1];
        drawSegment(prevU, prevV, semiU * angles.cosine[k], semiV * angles.sine[k]);
      }
  }
  endClaims();
}

// Draws a layer of hl lines on the -v side, graded from a at the face to b.
void drawPlaneSurface(int slot) {
  setRasterFrame(slot, objectParam(PlaneSurface::kInclin, slot));
  const float a = clampedIndex(objectParam(PlaneSurface::kInsideIndex, slot)),
              b = clampedIndex(objectParam(PlaneSurface::kOutsideIndex, slot));
  const int variation = roundedChoice(objectParam(PlaneSurface::kVariation, slot), kProfileSinus, kProfileExp);
  const int rule = roundedChoice(objectParam(PlaneSurface::kPriority, slot), kPriorityOff, kPriorityIfGreater);
  priorityMode = rule;
  const float hw = static_cast<float>(roundedSize(0.5 * objectParam(PlaneSurface::kWidth, slot)));
  const double hl = roundedSize(0.5 * objectParam(PlaneSurface::kLength, slot));
  int64_t first, final;
  if (!linesOnGrid(hl, first, final)) return;
  auto valueOf = [&](int64_t j) { return profileIndex(static_cast<float>(j) / static_cast<float>(hl), a, b, variation); };
  const int direction = startDrawing(static_cast<double>(final - first + 1), rule, first, final, valueOf);
  for (int64_t i = first; i <= final && !everyCellClaimed(); ++i) {
    const int64_t j = direction < 0 ? final - (i - first) : i;
    rasterValue = valueOf(j);
    drawSegment(-hw, static_cast<float>(-j), hw, static_cast<float>(-j));
  }
  endClaims();
}

// Draws an isosceles triangle of uniform index, base at the reference point, apex on the -v side.
void drawTriangularSurface(int slot) {
  setRasterFrame(slot, objectParam(TriangularSurface::kInclin, slot));
  rasterValue = clampedIndex(objectParam(TriangularSurface::kIndex, slot));
  const int rule = roundedChoice(objectParam(TriangularSurface::kPriority, slot), kPriorityOff, kPriorityIfGreater);
  priorityMode = rule;
  const float hw = static_cast<float>(roundedSize(0.5 * objectParam(TriangularSurface::kWidth, slot)));
  const double hl = roundedSize(0.5 * objectParam(TriangularSurface::kLength, slot));
  int64_t first, final;
  if (!linesOnGrid(hl, first, final)) return;
  startDrawing(static_cast<double>(final - first + 1), rule, 0, 0, [](int64_t) { return 0.0f; });  // one value
  for (int64_t j = first; j <= final && !everyCellClaimed(); ++j) {
    const float f = static_cast<float>(j) / static_cast<float>(hl);
    drawSegment(hw * (f - 1.0f), static_cast<float>(-j), hw * (1.0f - f), static_cast<float>(-j));
  }
  endClaims();
}

}  // namespace kelp
