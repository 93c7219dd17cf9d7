// Surfaces against a slow, literal reading of the drawing rule: every
// segment walked step by step with the running position held to the grid at
// every block, so a walk that starts off the grid starts at its border and
// keeps its number of steps. The rebuild must leave every cell as that walk
// does, for segments and surfaces that lie partly or wholly off the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../support.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/scene.h"

namespace kelp {
namespace {

// The frame, value and rule of the object being drawn by the reference.
struct RefFrame {
  float originX = 0, originY = 0, cosine = 1, sine = 0;
  float value = 1;
  int mode = kPriorityOff;
};

// Rounds to the nearest integer, ties to even, as the rule does.
int64_t nearest(float v) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(v))); }

// Writes one block at the running position, holding it to the grid first.
void refPlot(const RefFrame& f, int64_t& x, int64_t& y) {
  x = std::clamp<int64_t>(x, 2, 10237);
  y = std::clamp<int64_t>(y, 2, 7165);
  const float w = f.value * scene.reactionBase;
  for (int64_t r = y; r <= y + 1; ++r)
    for (int64_t c = x; c <= x + 1; ++c) {
      float& cell = indexMap[cellIndex(static_cast<int>(r), static_cast<int>(c))];
      if (f.mode == kPriorityIfLower) {
        if (w < cell) cell = w;
      } else if (f.mode == kPriorityIfGreater) {
        if (w > cell) cell = w;
      } else {
        cell = w;
      }
    }
}

// The segment walk, step by step.
void refSegment(const RefFrame& f, float uA, float vA, float uB, float vB) {
  const int64_t xa = nearest(f.originX + uA * f.cosine + vA * f.sine);
  const int64_t ya = nearest(f.originY - uA * f.sine + vA * f.cosine);
  const int64_t xb = nearest(f.originX + uB * f.cosine + vB * f.sine);
  const int64_t yb = nearest(f.originY - uB * f.sine + vB * f.cosine);
  int64_t x = xa, y = ya, dx = xb - xa, dy = yb - ya;
  const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = std::abs(dx), dy = std::abs(dy);
  refPlot(f, x, y);
  if (dx > dy) {
    int64_t e = static_cast<int64_t>(std::nearbyint(dx * 0.5));
    for (int64_t i = 0; i < dx; ++i) {
      x += sx, e += dy;
      if (e >= dx) e -= dx, y += sy;
      refPlot(f, x, y);
    }
  } else {
    int64_t e = static_cast<int64_t>(std::nearbyint(dy * 0.5));
    for (int64_t i = 0; i < dy; ++i) {
      y += sy, e += dx;
      if (e >= dy) e -= dy, x += sx;
      refPlot(f, x, y);
    }
  }
}

// The frame of a slot at an angle in degrees.
RefFrame frameOf(int slot, float degrees) {
  RefFrame f;
  f.originX = std::floor(objectParam(0, slot));
  f.originY = std::floor(objectParam(1, slot));
  const double theta = static_cast<double>(degrees) * 0.0174532925199433;
  f.cosine = static_cast<float>(std::cos(theta));
  f.sine = static_cast<float>(std::sin(theta));
  return f;
}

float clamped01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A circular surface: rings 1..n from the centre out, 2 degrees a chord.
void refCircle(int slot) {
  RefFrame f = frameOf(slot, objectParam(4, slot) + 90.0f);
  const float a = clamped01(objectParam(5, slot)), b = clamped01(objectParam(6, slot));
  const int variation = static_cast<int>(std::nearbyint(objectParam(7, slot)));
  f.mode = static_cast<int>(std::nearbyint(objectParam(8, slot)));
  const bool half = std::nearbyint(objectParam(9, slot)) != 0;
  const float ry = std::max(objectParam(3, slot), 1.0f), rx = std::max(objectParam(2, slot), 1.0f);
  const float bigRy = std::nearbyint(ry), bigRx = std::nearbyint(rx), m = ry < rx ? rx : ry;
  const int64_t n = static_cast<int64_t>(std::nearbyint(m));
  for (int64_t j = 1; j <= n; ++j) {
    const float fr = static_cast<float>(j) / m;
    f.value = profileIndex(fr, a, b, variation);
    const float semiU = bigRy * fr, semiV = bigRx * fr;
    float prevU = semiU, prevV = 0.0f;
    for (float phi = 0.0f; phi <= (half ? 3.176499128341675f : 6.2831854820251465f); phi += 0.03490658476948738f) {
      const float u = semiU * static_cast<float>(std::cos(static_cast<double>(phi)));
      const float v = semiV * static_cast<float>(std::sin(static_cast<double>(phi)));
      refSegment(f, prevU, prevV, u, v);
      prevU = u, prevV = v;
    }
  }
}

// A triangular surface: lines 1..hl narrowing to the apex.
void refTriangle(int slot) {
  RefFrame f = frameOf(slot, objectParam(4, slot));
  f.value = clamped01(objectParam(5, slot));
  f.mode = static_cast<int>(std::nearbyint(objectParam(6, slot)));
  const float hw = std::nearbyint(0.5f * objectParam(2, slot));
  const int64_t hl = static_cast<int64_t>(std::nearbyint(0.5 * objectParam(3, slot)));
  for (int64_t j = 1; j <= hl; ++j) {
    const float fr = static_cast<float>(j) / static_cast<float>(hl);
    refSegment(f, hw * (fr - 1.0f), static_cast<float>(-j), hw * (1.0f - fr), static_cast<float>(-j));
  }
}

// A plane surface: lines 1..hl of the profile.
void refPlane(int slot) {
  RefFrame f = frameOf(slot, objectParam(4, slot));
  const float a = clamped01(objectParam(5, slot)), b = clamped01(objectParam(6, slot));
  const int variation = static_cast<int>(std::nearbyint(objectParam(7, slot)));
  f.mode = static_cast<int>(std::nearbyint(objectParam(8, slot)));
  const float hw = std::nearbyint(0.5f * objectParam(2, slot));
  const int64_t hl = static_cast<int64_t>(std::nearbyint(0.5 * objectParam(3, slot)));
  for (int64_t j = 1; j <= hl; ++j) {
    f.value = profileIndex(static_cast<float>(j) / static_cast<float>(hl), a, b, variation);
    refSegment(f, -hw, static_cast<float>(-j), hw, static_cast<float>(-j));
  }
}

struct RuleSurface {
  const char* name;
  const char* type;
  float x, y;
  std::vector<float> params;  // from parameter 2 on
};

// Draws a table of surfaces by the reference and by the rebuild, and counts the cells that differ.
long cellsUnlikeTheRule(const std::vector<RuleSurface>& table) {
  freshProgram();
  for (const RuleSurface& s : table) {
    const int slot = placeObject(s.type, "objet", s.x, s.y);
    for (size_t k = 0; k < s.params.size(); ++k) objectParam(static_cast<int>(k) + 2, slot) = s.params[k];
    scene.objectLastParam[slot] = static_cast<int>(s.params.size()) + 1;
  }
  resetIndexMap();
  for (int slot = 1; slot <= scene.objectCount; ++slot) {
    if (typeIs(slot, "surface circulaire")) refCircle(slot);
    if (typeIs(slot, "surface triangulaire")) refTriangle(slot);
    if (typeIs(slot, "surface plane")) refPlane(slot);
  }
  const std::vector<float> expected(indexMap, indexMap + kPlaneCells);
  resetIndexMap();
  rebuildMedium();
  long differ = 0;
  for (size_t i = 0; i < kPlaneCells; ++i) differ += indexMap[i] != expected[i];
  return differ;
}

TEST(SurfaceRule, SurfacesOffTheGridDrawEveryCellAsTheHeldWalkDoes) {
  const std::vector<RuleSurface> cases[] = {
      {{"circle of radius 5600, centred", "surface circulaire", 5120, 3584, {5600, 5600, 0, 0.25f, 1, 3, 0, 0}}},
      {{"circle wholly off the left side", "surface circulaire", -3710, 6000, {3700, 3700, 0, 0.25f, 1, 3, 0, 0}}},
      {{"triangle 40000 x 40000 turned -20 degrees", "surface triangulaire", 5120, 3584, {40000, 40000, -20, 0.5f, 1}}},
      {{"half ellipse turned, over the top right corner", "surface circulaire", 9000, -900,
        {2600, 1400, 35, 0.2f, 0.9f, 1, 2, 1}}},
      // Lines that start off every side, under each rule, over each other.
      {{"plane below the grid, turned", "surface plane", 5000, 9000, {30000, 6000, 200, 0.3f, 0.8f, 0, 0}},
       {"plane left of the grid", "surface plane", -2000, 3000, {3000, 9000, 95, 0.4f, 0.6f, 1, 1}},
       {"triangle right of the grid", "surface triangulaire", 14000, 2000, {9000, 12000, 60, 0.7f, 2}},
       {"circle off the top", "surface circulaire", 4000, -1500, {1400, 1600, 10, 0.1f, 0.5f, 2, 1, 0}}},
  };
  for (const auto& table : cases) {
    SCOPED_TRACE(table.front().name);
    EXPECT_EQ(cellsUnlikeTheRule(table), 0);
  }
}

}  // namespace
}  // namespace kelp
