// The waves themselves: a point source's front is a circle growing at half a
// cell per step in every direction, a line source's front is straight and
// moves at the same speed, and the region follows the wave to the border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "../support.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/editors.h"

namespace kelp {
namespace {

// Runs one step as the main loop does, with nobody at the mouse or keys.
void step() { mainLoopPass(); }

// Distance from (x, y) along a direction to the farthest cell whose field exceeds a
// tenth of the largest amplitude met along the way: the leading edge of the wave.
double frontDistance(int x, int y, double dx, double dy, double maxDist) {
  const float* p = newestPlane();
  auto at = [&](double d) {
    int c = static_cast<int>(std::lround(x + dx * d)), r = static_cast<int>(std::lround(y + dy * d));
    return std::fabs(p[cellIndex(r, c)]);
  };
  float peak = 0;
  for (double d = 10; d <= maxDist; d += 0.5) peak = std::max(peak, at(d));
  double front = 0;
  for (double d = 0; d <= maxDist; d += 0.5)
    if (at(d) > 0.1f * peak) front = d;
  return front;
}

// Adds a source with its type's defaults and the values given, as the add command rebuilds.
int addSource(ObjectTypeId type, float x, float y, std::initializer_list<ParamValue> values = {}) {
  const int slot = putObject(type, x, y, values);
  clearActiveField();
  resetRegion();
  return slot;
}

TEST(WavePhysics, PointSourceFrontIsACircleAtHalfACellPerStep) {
  freshProgram();
  addSource(kPointSourceType, 5000, 3000);
  const int steps = 400;
  for (int i = 0; i < steps; ++i) step();
  const double expected = 0.5 * steps;
  double lo = 1e9, hi = 0;
  for (int k = 0; k < 16; ++k) {
    double a = k * 3.14159265358979 / 8;
    double d = frontDistance(5000, 3000, std::cos(a), std::sin(a), expected + 60);
    lo = std::min(lo, d), hi = std::max(hi, d);
    EXPECT_NEAR(d, expected, 5.0) << "direction " << k;
  }
  EXPECT_LT(hi - lo, 3.0);  // round, not square
}

TEST(WavePhysics, LineSourceFrontIsStraightAtTheSameSpeed) {
  freshProgram();
  addSource(kLineSourceType, 5000, 3000,
            {{LineSource::kWidth, 400}, {LineSource::kWavelength, 32}, {LineSource::kAmplitude, 1}});
  const int steps = 300;
  for (int i = 0; i < steps; ++i) step();
  for (int row : {2950, 3000, 3050}) {
    double right = frontDistance(5000, row, 1, 0, 0.5 * steps + 60);
    double left = frontDistance(5000, row, -1, 0, 0.5 * steps + 60);
    EXPECT_NEAR(right, 0.5 * steps, 5.0) << row;
    EXPECT_NEAR(left, 0.5 * steps, 5.0) << row;
  }
}

TEST(WavePhysics, RegionStartsAroundTheSourceAndFollowsTheWaveToTheBorder) {
  freshProgram();
  addSource(kPointSourceType, 5002.7f, 3002.2f);
  EXPECT_EQ(activeRegion.colMin, 4872);
  EXPECT_EQ(activeRegion.colMax, 5132);
  EXPECT_EQ(activeRegion.rowMin, 2872);
  EXPECT_EQ(activeRegion.rowMax, 3132);
  // Near a corner the wave reaches the border soon; the region follows it there.
  freshProgram();
  addSource(kPointSourceType, 300, 300);
  int lastColMin = activeRegion.colMin;
  for (int i = 0; i < 1200; ++i) {
    step();
    ASSERT_LE(activeRegion.colMin, lastColMin);  // never shrinks
    lastColMin = activeRegion.colMin;
  }
  // It reaches into the absorbing frame (128 cells wide), where the wave dies out.
  EXPECT_LT(activeRegion.colMin, 130);
  EXPECT_LT(activeRegion.rowMin, 130);
  EXPECT_GE(activeRegion.colMin, 3);
  EXPECT_GT(activeRegion.colMax, 428);
}

// Puts a plane mirror of index 0, 600 cells wide and 10 lines deep, above
// (5000, 2940) through the add command and an edit of its values.
void addMirror() {
  addPlaneSurface();
  const int slot = scene.objectCount;
  const float values[] = {5000, 2940, 600, 20, 0, 0, 0, 0, 0};
  for (int k = 0; k <= 8; ++k) objectParam(k, slot) = values[k];
  rebuildForKind(slot);
}

// The field of the newest plane between a source and the mirror, floor removed.
std::vector<float> fieldInFront() {
  std::vector<float> v;
  for (int r = 2945; r <= 2995; ++r)
    for (int c = 4800; c <= 5200; ++c) v.push_back(newestPlane()[cellIndex(r, c)] - kFieldFloor);
  return v;
}

TEST(WavePhysics, MirrorAddedToARunningWaveActsAsOneThereFromTheStart) {
  auto run = [](int mirrorAtStep) {
    freshProgram();
    addSource(kPointSourceType, 5000, 3000);
    for (int i = 0; i < 800; ++i) {
      if (i == mirrorAtStep) addMirror();
      step();
    }
    return fieldInFront();
  };
  const std::vector<float> fromStart = run(0), addedLater = run(400);
  float peak = 0, worst = 0;
  for (size_t i = 0; i < fromStart.size(); ++i) {
    peak = std::max(peak, std::fabs(fromStart[i]));
    worst = std::max(worst, std::fabs(addedLater[i] - fromStart[i]));
  }
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(worst, 0.03f * peak) << "peak " << peak;
}

// Runs a scene through the main loop twice, once with the region as it
// grows and once swept over a box that the waves cannot leave in the time
// (the same as the whole grid), and returns the largest difference of the
// newest fields over the box and the peak of the reference.
struct Comparison {
  float worst = 0, peak = 0;
};
Comparison againstWholeSweep(const std::function<void()>& scene, int steps, const ActiveRegion& box) {
  std::vector<float> runs[2];
  for (int whole = 0; whole < 2; ++whole) {
    freshProgram();
    scene();
    for (int i = 0; i < steps; ++i) {
      if (whole) activeRegion = box;
      mainLoopPass();
    }
    for (int r = box.rowMin; r <= box.rowMax; ++r)
      for (int c = box.colMin; c <= box.colMax; ++c) runs[whole].push_back(newestPlane()[cellIndex(r, c)]);
  }
  Comparison out;
  for (size_t i = 0; i < runs[0].size(); ++i) {
    out.peak = std::max(out.peak, std::fabs(runs[1][i] - kFieldFloor));
    out.worst = std::max(out.worst, std::fabs(runs[0][i] - runs[1][i]));
  }
  return out;
}

TEST(WavePhysics, RegionCoversWeakAndFastSourcesAsAWholeGridSweep) {
  struct Case {
    ObjectTypeId type;
    std::initializer_list<ParamValue> params;
    int steps;
    ActiveRegion box;  // reaches past every cell the scene can change in the steps
  };
  const Case cases[] = {
      {kPointSourceType, {{PointSource::kAmplitude, 1e-4f}}, 400, {4150, 5850, 2150, 3850}},
      {kPointSourceType, {{PointSource::kAmplitude, 0.01f}}, 400, {4150, 5850, 2150, 3850}},
      {kTranslatingSourceType, {{TranslatingSource::kXSpeed, 10}}, 120, {4700, 6500, 2700, 3300}},
      // past the path of the bounds sweep it outruns the growth
      {kTranslatingSourceType, {{TranslatingSource::kXSpeed, 40}}, 118, {4700, 10000, 2700, 3300}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << kObjectTypes[k.type].typeName << " " << k.params.begin()->value);
    const Comparison c = againstWholeSweep([&] { addSource(k.type, 5000, 3000, k.params); }, k.steps, k.box);
    EXPECT_GT(c.peak, 0.0f);
    EXPECT_LE(c.worst, 1e-3f * c.peak) << "peak " << c.peak;
  }
}

}  // namespace
}  // namespace kelp
