// Attenuation areas: the four orientations and the written-back angle, the
// clamps of the centre and the width, crossings, and the border frame
// skipped during drags.
#include "scene/attenuation.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "core/defaults.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/view.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"

namespace kelp {
namespace {

float dampingAt(int row, int col) { return dampingMap[cellIndex(row, col)]; }

// Puts an attenuation area in the next slot and rebuilds the DampingMap.
int areaAt(float x, float y, float width, float angle) {
  const int slot = addObject("attenuateur", "attenuateur");
  objectParam(0, slot) = x, objectParam(1, slot) = y;
  objectParam(2, slot) = width, objectParam(3, slot) = angle;
  scene.objectLastParam[slot] = 3;
  resetDampingMap();
  rebuildDamping();
  return slot;
}

TEST(Attenuation, AddCommandDefaultsAndLeavesTheIndexMap) {
  freshProgram();
  const uint64_t index = hashPlane(indexMap, 3000, 3400, 4000, 6000);
  scene.zoomLevel = 0;
  scene.viewX = 4000, scene.viewY = 3000;
  addAttenuationArea();
  EXPECT_TRUE(typeIs(1, "attenuateur"));
  EXPECT_TRUE(kindIs(1, "attenuateur"));
  EXPECT_EQ(scene.objectLastParam[1], 3);
  EXPECT_EQ(objectParam(2, 1), 1200);
  EXPECT_EQ(objectParam(3, 1), 0);
  EXPECT_EQ(scene.currentObject, 1);
  EXPECT_EQ(scene.drawObjects, 0);
  EXPECT_EQ(hashPlane(indexMap, 3000, 3400, 4000, 6000), index);
  EXPECT_EQ(dampingAt(3359 - 64, 4703), 0.0f);  // the band is there
  EXPECT_EQ(dampingAt(2, 5000), 0.0f);          // and so is the border frame
}

TEST(Attenuation, AngleIsDrawnAndStoredAsOneOfFourOrientations) {
  const struct {
    float angle, orientation;
  } cases[] = {{45, 0}, {89.4f, 0}, {89.6f, 90}, {90, 90}, {200, 180}, {359, 270}, {360, 0}, {-10, 0}, {1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    freshProgram();
    const int slot = areaAt(5000, 3000, 100, c.angle);
    EXPECT_EQ(objectParam(3, slot), c.orientation);
  }
}

struct BandCase {
  int orientation;
  int zeroRow, zeroCol;      // a cell of the zero line
  int rampRow, rampCol;      // the cell that takes R[k]
  int k;
  int outRow, outCol;        // just outside the band
};

TEST(Attenuation, FourOrientationsPutTheZeroLineOnTheirSide) {
  // centre (5000, 3000), width 200: 201 cells along the band
  const BandCase cases[] = {
      {0, 2936, 5000, 2937 + 10, 4900, 10, 3065, 5000},
      {180, 3065, 5000, 2937 + 10, 5100, 117, 2936, 5000},
      {90, 3000, 4936, 2900, 4937 + 20, 20, 3000, 5065},
      {270, 3000, 5065, 3100, 4937 + 20, 107, 3000, 4936},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.orientation);
    freshProgram();
    areaAt(5000, 3000, 200, static_cast<float>(c.orientation));
    EXPECT_EQ(dampingAt(c.zeroRow, c.zeroCol), 0.0f);
    EXPECT_EQ(dampingAt(c.rampRow, c.rampCol), dampingRamp[c.k]);
    EXPECT_EQ(dampingAt(c.outRow, c.outCol), 1.0f);
    // the band is 201 cells long: 100 each side of the centre
    const bool alongColumns = c.orientation == 0 || c.orientation == 180;
    const int r = alongColumns ? c.rampRow : 3100, col = alongColumns ? 5100 : c.rampCol;
    EXPECT_LT(dampingAt(r, col), 1.0f);
    EXPECT_EQ(dampingAt(alongColumns ? r : 3101, alongColumns ? 5101 : col), 1.0f);
  }
}

TEST(Attenuation, CentreIsHeldAwayFromTheEdgesForTheDrawingOnly) {
  freshProgram();
  const int a = areaAt(5000, 50, 200, 0);
  EXPECT_EQ(dampingAt(98 - 64, 5000), 0.0f);
  EXPECT_EQ(objectParam(1, a), 50);
  freshProgram();
  const int b = areaAt(10200, 3000, 200, 270);
  EXPECT_EQ(dampingAt(3000, 10141 + 65), 0.0f);
  EXPECT_EQ(objectParam(0, b), 10200);
  freshProgram();
  areaAt(5000, 7100, 200, 180);
  EXPECT_EQ(dampingAt(7069 + 65, 5000), 0.0f);
}

TEST(Attenuation, WidthZeroDrawsOneCellAndNegativeNothing) {
  freshProgram();
  areaAt(5000, 3000, 0, 0);
  EXPECT_EQ(dampingAt(2936, 5000), 0.0f);
  EXPECT_EQ(dampingAt(2936, 4999), 1.0f);
  EXPECT_EQ(dampingAt(2936, 5001), 1.0f);
  const struct {
    float width;
  } negatives[] = {{-1}, {-300}};
  for (const auto& n : negatives) {
    freshProgram();
    areaAt(5000, 3000, n.width, 0);
    EXPECT_EQ(dampingAt(2936, 5000), 1.0f);
    EXPECT_EQ(dampingAt(3000, 5000), 1.0f);
  }
}

TEST(Attenuation, CrossingKeepsTheSmallerRampValue) {
  for (int order = 0; order < 2; ++order) {
    freshProgram();
    areaAt(5000, 3000, 400, order == 0 ? 0 : 90);
    areaAt(5000, 3000, 400, order == 0 ? 90 : 0);
    // row 3000 - 63 + 100 takes R[100] from the band along columns; column 4937 + 30 takes R[30]
    EXPECT_EQ(dampingAt(3037, 4967), dampingRamp[30]);
    EXPECT_EQ(dampingAt(2947, 5037), dampingRamp[10]);
  }
}

TEST(Attenuation, BorderFrameIsSkippedDuringDrags) {
  freshProgram();
  areaAt(5000, 3000, 200, 0);
  resetDampingMap();
  skipBorderFrame = 1;
  rebuildDamping();
  EXPECT_EQ(dampingAt(2, 5000), 1.0f);
  EXPECT_EQ(dampingAt(2936, 5000), 0.0f);
  skipBorderFrame = 0;
  resetDampingMap();
  rebuildDamping();
  EXPECT_EQ(dampingAt(2, 5000), 0.0f);
  EXPECT_EQ(dampingAt(2 + 32, 5000), dampingRamp[32]);
}

}  // namespace
}  // namespace kelp
