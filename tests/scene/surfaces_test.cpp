// The four surfaces: defaults of their add commands, sizes and extents of
// their drawings, and the clamps applied while drawing.
#include "scene/surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../support.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/view.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"

namespace kelp {
namespace {

float indexAt(int row, int col) { return indexMap[cellIndex(row, col)] / scene.reactionBase; }
bool drawn(int row, int col) { return indexMap[cellIndex(row, col)] != scene.indexFill; }

// Adds a surface with a command, moves it to (x, y) and sets parameters from 2 on.
int surfaceAt(void (*add)(), float x, float y, std::initializer_list<float> params = {}) {
  add();
  const int slot = scene.objectCount;
  objectParam(0, slot) = x, objectParam(1, slot) = y;
  int k = 2;
  for (float v : params) objectParam(k++, slot) = v;
  resetIndexMap();
  rebuildMedium();
  return slot;
}

TEST(Surfaces, AddCommandsWriteDefaultsAndShowTheObject) {
  const struct {
    void (*add)();
    const char* type;
    int last;
    float params[8];
  } cases[] = {
      {addParabolicMirror, "surface parabolique", 4, {256, 128, 270}},
      {addCircularSurface, "surface circulaire", 9, {256, 256, 0, 0.25f, 1, 3, 0, 0}},
      {addPlaneSurface, "surface plane", 8, {1000, 500, 0, 0.25f, 1, 0, 0}},
      {addTriangularSurface, "surface triangulaire", 6, {800, 2400, 0, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    freshProgram();
    scene.zoomLevel = 0;
    scene.viewX = 3000, scene.viewY = 2000;
    c.add();
    EXPECT_EQ(scene.objectCount, 1);
    EXPECT_TRUE(typeIs(1, c.type));
    EXPECT_TRUE(kindIs(1, "objet"));
    EXPECT_EQ(scene.objectLastParam[1], c.last);
    for (int k = 2; k <= c.last; ++k) EXPECT_EQ(objectParam(k, 1), c.params[k - 2]) << k;
    EXPECT_EQ(objectParam(0, 1), 3703);
    EXPECT_EQ(objectParam(1, 1), 2359);
    EXPECT_EQ(scene.currentObject, 1);
    EXPECT_EQ(scene.viewX, 3703 - 639);  // the view follows the new object
    EXPECT_EQ(scene.drawObjects, 1);
  }
}

TEST(Surfaces, ParabolaWithDefaultsOpensLeftWithFocus128) {
  freshProgram();
  surfaceAt(addParabolicMirror, 5000, 3000);
  EXPECT_EQ(indexAt(3000, 5000), 0.0f);  // vertex
  EXPECT_EQ(indexAt(3000 - 256, 5000 - 128), 0.0f);  // rims at depth 128
  EXPECT_EQ(indexAt(3000 + 256, 5000 - 128), 0.0f);
  EXPECT_FALSE(drawn(3000, 5003));
  EXPECT_FALSE(drawn(3000, 5000 - 128));  // the focus lies in open medium
  EXPECT_FALSE(drawn(3000 + 262, 5000 - 128));
}

TEST(Surfaces, ParabolaDepthIsHeldToTheHalfAperture) {
  freshProgram();
  const int slot = surfaceAt(addParabolicMirror, 5000, 3000, {50, 500, 0});
  EXPECT_EQ(objectParam(3, slot), 500);
  EXPECT_EQ(indexAt(3050, 5050), 0.0f);
  EXPECT_EQ(indexAt(3050, 4950), 0.0f);
  EXPECT_FALSE(drawn(3060, 5050));
}

TEST(Surfaces, ParabolaAlwaysWritesWithOff) {
  freshProgram();
  // a triangle drawn before it leaves the rule at "If >", under which 0 would write nothing
  surfaceAt(addTriangularSurface, 7000, 3000, {10, 10, 0, 0.5f, 2});
  surfaceAt(addParabolicMirror, 5000, 3000, {20, 10, 0});
  // The rule is each drawing thread's own, so only the cell tells which one the mirror drew with.
  EXPECT_EQ(indexAt(3000, 5000), 0.0f);
}

TEST(Surfaces, CircleOfRadiusOneIsASmallSpotOfTheOuterIndex) {
  freshProgram();
  surfaceAt(addCircularSurface, 5000, 3000, {0.2f, -3, 0, 0.1f, 0.6f, 1, 0, 0});
  int count = 0;
  for (int r = 2990; r <= 3010; ++r)
    for (int c = 4990; c <= 5010; ++c)
      if (drawn(r, c)) {
        ++count;
        EXPECT_NEAR(indexAt(r, c), 0.6f, 1e-6);
        EXPECT_LE(std::abs(r - 3000), 2);
        EXPECT_LE(std::abs(c - 5000), 2);
      }
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 16);
}

TEST(Surfaces, CircleSpansItsRadiiWithClampedIndices) {
  freshProgram();
  // Int index -1 and Ext index 2 are drawn as 0 and 1; linear profile
  surfaceAt(addCircularSurface, 5000, 3000, {200, 100, 0, -1, 2, 1, 0, 0});
  EXPECT_NEAR(indexAt(3000, 5100), 0.5f, 0.02f);  // halfway along the X radius
  EXPECT_NEAR(indexAt(3050, 5000), 0.5f, 0.02f);  // halfway along the Y radius
  EXPECT_LT(indexAt(3000, 5000), 0.02f);
  EXPECT_TRUE(drawn(3000, 5199));
  EXPECT_FALSE(drawn(3000, 5203));
  EXPECT_FALSE(drawn(3000, 4796));
  EXPECT_FALSE(drawn(3103, 5000));
}

TEST(Surfaces, HalfCircleKeepsTheSideOfLargerColumns) {
  freshProgram();
  surfaceAt(addCircularSurface, 5000, 3000, {100, 50, 0, 0.2f, 0.5f, 1, 0, 1});
  EXPECT_TRUE(drawn(3000, 5090));
  EXPECT_TRUE(drawn(2952, 5000));  // from the top ...
  EXPECT_TRUE(drawn(3048, 5000));  // ... to the bottom
  EXPECT_FALSE(drawn(3000, 4950));
  EXPECT_FALSE(drawn(3020, 4910));
}

TEST(Surfaces, PlaneLayerWithDefaults) {
  freshProgram();
  surfaceAt(addPlaneSurface, 5000, 3000);
  // 1000 wide, 250 lines above the reference point, from about 0.25 at the face to 1
  // line j covers rows 3000 - j and 3001 - j; the next line overwrites the upper one
  EXPECT_NEAR(indexAt(3000, 5000), 0.25f + 0.75f * std::sin(1.5707963267949 / 250), 1e-5);
  EXPECT_NEAR(indexAt(2875, 5000), 0.25f + 0.75f * std::sin(1.5707963267949 * 126 / 250), 1e-5);
  EXPECT_TRUE(drawn(2875, 4500));
  EXPECT_TRUE(drawn(2875, 5501));
  EXPECT_FALSE(drawn(2875, 4498));
  EXPECT_FALSE(drawn(2875, 5503));
  EXPECT_FALSE(drawn(3002, 5000));
  // the far line has index 1, which is the background
  EXPECT_NEAR(indexAt(2750, 5000), 1.0f, 1e-6);
  EXPECT_NEAR(indexAt(2751, 5000), 1.0f, 1e-4);
}

TEST(Surfaces, ShortOrNarrowPlanesAndTriangles) {
  const struct {
    void (*add)();
    float width, length;
    int cells;  // drawn cells around the reference point
  } cases[] = {
      {addPlaneSurface, 1000, 1, 0}, {addTriangularSurface, 800, 0.9f, 0}, {addPlaneSurface, 0, 6, 8},
      {addTriangularSurface, 0, 6, 8},
  };
  for (const auto& c : cases) {
    freshProgram();
    surfaceAt(c.add, 5000, 3000, {c.width, c.length, 0, 0.3f, 0.3f});
    int count = 0;
    for (int r = 2980; r <= 3020; ++r)
      for (int col = 4980; col <= 5020; ++col) count += drawn(r, col);
    EXPECT_EQ(count, c.cells);
  }
}

TEST(Surfaces, TriangleWithDefaults) {
  freshProgram();
  surfaceAt(addTriangularSurface, 5000, 3000);
  EXPECT_FLOAT_EQ(indexAt(2999, 4600), 0.5f);  // base 800 wide
  EXPECT_FLOAT_EQ(indexAt(2999, 5400), 0.5f);
  EXPECT_FALSE(drawn(2999, 4597));
  EXPECT_FALSE(drawn(2999, 5403));
  EXPECT_FLOAT_EQ(indexAt(1800, 5000), 0.5f);  // apex 1200 lines up
  EXPECT_FALSE(drawn(1797, 5000));
  EXPECT_FALSE(drawn(2400, 4750));  // halfway up it is 400 wide
  EXPECT_TRUE(drawn(2400, 4810));
}

TEST(Surfaces, RotationTurnsCounterClockwiseOnScreen) {
  freshProgram();
  // a thin plane turned by 90 degrees lies to the left of its reference point
  surfaceAt(addPlaneSurface, 5000, 3000, {20, 40, 90, 0.3f, 0.3f, 1, 0});
  EXPECT_TRUE(drawn(3000, 4990));
  EXPECT_FALSE(drawn(3000, 5010));
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST(Surfaces, SizesBeyondTheGridAreDrawnAsGivenOnIt) {
  // Up to the largest a file can hold, every size keeps its own shape and
  // index on the grid.
  for (float size : {20000.0f, 40000.0f, 1e8f, 3.4e38f}) {
    SCOPED_TRACE(size);
    const double half = std::nearbyint(0.5 * size);
    freshProgram();
    // A plane whose lines of the Sinus profile fill everything above the reference row.
    surfaceAt(addPlaneSurface, 5000, 3000, {size, size, 0, 0.25f, 1, 0, 0});
    for (int r : {1000, 2999, 200})
      for (int c : {100, 5000, 10000})
        EXPECT_NEAR(indexAt(r, c), 0.25 + 0.75 * std::sin((3001 - r) / half * 1.5707963267949), 1e-5) << r << "," << c;
    EXPECT_FALSE(drawn(3002, 5000));
    // A circle whose index at distance d is the Exp profile at d / size.
    freshProgram();
    surfaceAt(addCircularSurface, 5000, 3000, {size, size, 0, 0.25f, 1, 3, 0, 0});
    for (int d : {1000, 3000})
      EXPECT_NEAR(indexAt(3000, 5000 + d), 0.25 + 0.75 * std::exp(3.0 * d / size - 3.0), 2e-3) << d;
    EXPECT_TRUE(drawn(100, 100));
    // A mirror whose depth equals its half-aperture: v = u^2 / size, opening to the left.
    freshProgram();
    surfaceAt(addParabolicMirror, 5000, 3000, {size, size, 270});
    for (int t : {-2500, 2000, 3400}) {
      const int col = 5000 - static_cast<int>(std::lround(double(t) * t / size));
      EXPECT_EQ(indexAt(3000 + t, col), 0.0f) << t;
      EXPECT_FALSE(drawn(3000 + t, col + 4)) << t;
    }
    // A triangle whose base is far wider than the grid: every row above is inside it.
    freshProgram();
    surfaceAt(addTriangularSurface, 5000, 3000, {std::min(size * 4, 3.4e38f), size, 0, 0.5f, 0});
    EXPECT_FLOAT_EQ(indexAt(2999, 10000), 0.5f);
    EXPECT_FLOAT_EQ(indexAt(3000 - 9000 / 10, 100), 0.5f);
    EXPECT_FALSE(drawn(3002, 5000));
  }
}

}  // namespace
}  // namespace kelp
