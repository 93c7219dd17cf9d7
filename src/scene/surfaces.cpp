// The surfaces. Every drawing works on local copies of its parameters
// (clamped and rounded here), sets the raster frame and priority, and walks
// its lines with drawSegment; the stored parameters are never changed.
#include "scene/surfaces.h"

#include <algorithm>
#include <cmath>

#include "engine/region.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/panel.h"

namespace kelp {

struct SurfaceType {
  const char* name;     // type name
  int lastParam;        // last parameter index
  float defaults[8];    // parameters 2..lastParam
  void (*draw)(int);    // drawing of one slot
};

// The surfaces in the order the rebuild compares their names.
static const SurfaceType kSurfaces[] = {
    {"surface circulaire", 9, {256, 256, 0, 0.25f, 1, 3, 0, 0}, drawCircularSurface},
    {"surface parabolique", 4, {256, 128, 270}, drawParabolicMirror},
    {"surface plane", 8, {1000, 500, 0, 0.25f, 1, 0, 0}, drawPlaneSurface},
    {"surface triangulaire", 6, {800, 2400, 0, 0.5f, 1}, drawTriangularSurface},
};

// Clamps an index parameter to 0..1 (NaN gives 0).
static float clampedIndex(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Raises a length to at least 1 (NaN gives 1).
static float atLeastOne(float v) { return v >= 1.0f ? v : 1.0f; }

// Adds a surface of the given table entry with its defaults and shows it.
static void addSurface(const SurfaceType& type) {
  const int slot = addObject(type.name, "objet");
  if (slot == 0) return;
  placeNewObject(slot);
  for (int k = 2; k <= type.lastParam; ++k) objectParam(k, slot) = type.defaults[k - 2];
  objectLastParam[slot] = type.lastParam;
  resetIndexMap();
  rebuildMedium();
  showNewObject(slot);
  viewCurrentObject();
  drawObjects = 1;
}

void addParabolicMirror() { addSurface(kSurfaces[1]); }
void addCircularSurface() { addSurface(kSurfaces[0]); }
void addPlaneSurface() { addSurface(kSurfaces[2]); }
void addTriangularSurface() { addSurface(kSurfaces[3]); }

// Sizes beyond this many cells reach past the grid's diagonal from any
// point of it; drawing them would add nothing on the grid but time.
constexpr float kMaxExtent = 16384.0f;

// A size parameter held within plus or minus kMaxExtent.
static float extentParam(int k, int slot) {
  return std::clamp(objectParam(k, slot), -kMaxExtent, kMaxExtent);
}

// Draws the first surface whose type name matches the slot's.
bool drawSurface(int slot) {
  for (const SurfaceType& type : kSurfaces)
    if (typeIs(slot, type.name)) {
      type.draw(slot);
      return true;
    }
  return false;
}

// Draws v = q u^2 from u = -a to a, a fully reflecting line of index 0.
void drawParabolicMirror(int slot) {
  const float a = atLeastOne(extentParam(2, slot));
  float d = atLeastOne(extentParam(3, slot));
  if (d > a) d = a;
  setRasterFrame(slot, objectParam(4, slot));
  const float q = d / (a * a);
  rasterValue = 0.0f;
  priorityMode = kPriorityOff;
  float t = -a;
  float v = q * t * t;
  while (t <= a) {
    const float vNext = q * t * t;
    drawSegment(t - 1.0f, v, t, vNext);
    v = vNext;
    t = t + 1.0f;
  }
}

// Draws the rings of an ellipse (or its half on the +v side) from the centre out.
void drawCircularSurface(int slot) {
  float rx = extentParam(2, slot), ry = extentParam(3, slot);
  setRasterFrame(slot, objectParam(4, slot) + 90.0f);
  const float a = clampedIndex(objectParam(5, slot)), b = clampedIndex(objectParam(6, slot));
  const int variation = roundedChoice(objectParam(7, slot), kProfileSinus, kProfileExp);
  priorityMode = roundedChoice(objectParam(8, slot), kPriorityOff, kPriorityIfGreater);
  const int half = roundedChoice(objectParam(9, slot), -1000, 1000);
  ry = atLeastOne(ry);
  rx = atLeastOne(rx);
  const float bigRy = static_cast<float>(roundedCell(ry)), bigRx = static_cast<float>(roundedCell(rx));
  const float m = ry < rx ? rx : ry;
  const int n = roundedCell(m);
  const float phiEnd = half != 0 ? 3.176499128341675f : 6.2831854820251465f;
  const float phiStep = 0.03490658476948738f;
  for (int j = 1; j <= n; ++j) {
    const float f = static_cast<float>(j) / m;
    rasterValue = profileIndex(f, a, b, variation);
    const float semiU = bigRy * f, semiV = bigRx * f;
    float prevU = semiU, prevV = 0.0f;
    for (float phi = 0.0f; phi <= phiEnd; phi += phiStep) {
      const float u = semiU * static_cast<float>(std::cos(static_cast<double>(phi)));
      const float v = semiV * static_cast<float>(std::sin(static_cast<double>(phi)));
      drawSegment(prevU, prevV, u, v);
      prevU = u, prevV = v;
    }
  }
}

// Draws a layer of hl lines on the -v side, graded from a at the face to b.
void drawPlaneSurface(int slot) {
  setRasterFrame(slot, objectParam(4, slot));
  const float a = clampedIndex(objectParam(5, slot)), b = clampedIndex(objectParam(6, slot));
  const int variation = roundedChoice(objectParam(7, slot), kProfileSinus, kProfileExp);
  priorityMode = roundedChoice(objectParam(8, slot), kPriorityOff, kPriorityIfGreater);
  const float hw = static_cast<float>(roundedCell(0.5 * extentParam(2, slot)));
  const int hl = roundedCell(0.5 * extentParam(3, slot));
  for (int j = 1; j <= hl; ++j) {
    const float f = static_cast<float>(j) / static_cast<float>(hl);
    rasterValue = profileIndex(f, a, b, variation);
    drawSegment(-hw, static_cast<float>(-j), hw, static_cast<float>(-j));
  }
}

// Draws an isosceles triangle of uniform index, base at the reference point, apex on the -v side.
void drawTriangularSurface(int slot) {
  setRasterFrame(slot, objectParam(4, slot));
  rasterValue = clampedIndex(objectParam(5, slot));
  priorityMode = roundedChoice(objectParam(6, slot), kPriorityOff, kPriorityIfGreater);
  const float hw = static_cast<float>(roundedCell(0.5 * extentParam(2, slot)));
  const int hl = roundedCell(0.5 * extentParam(3, slot));
  for (int j = 1; j <= hl; ++j) {
    const float f = static_cast<float>(j) / static_cast<float>(hl);
    drawSegment(hw * (f - 1.0f), static_cast<float>(-j), hw * (1.0f - f), static_cast<float>(-j));
  }
}

}  // namespace kelp
