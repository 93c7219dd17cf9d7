// The active region, its growth and limits, the fills' 32-cell blocks, the
// absorbing border.
#include "engine/region.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/sources.h"

namespace kelp {
namespace {

bool sameRegion(const ActiveRegion& a, const ActiveRegion& b) {
  return a.colMin == b.colMin && a.colMax == b.colMax && a.rowMin == b.rowMin && a.rowMax == b.rowMax;
}

// The braces of an ActiveRegion give the columns first, then the rows: here columns 5086 to 5150
// and rows 3550 to 3614.
TEST(Region, EmptySceneGivesTheCentralBox) {
  freshProgram();
  EXPECT_TRUE(sameRegion(activeRegion, ActiveRegion{5086, 5150, 3550, 3614}));
  EXPECT_EQ(loop.simTime, 0.0f);
  EXPECT_EQ(boundsMode, 0);
}

TEST(Region, GrowthFollowsAnyDepartureFromTheFloor) {
  struct Case {
    const char* side;
    int row, col;  // a cell of the inner band of that side
    ActiveRegion expected;
  };
  const ActiveRegion start{1000, 2000, 1000, 2000};
  // Each probe lies 32 cells inside its side and moves that side 32 cells out: row 1032 takes the
  // top from 1000 to 968, row 1968 the bottom from 2000 to 2032. The other three sides must stay.
  const Case cases[] = {
      {"top", 1032, 1500, {1000, 2000, 968, 2000}},
      {"bottom", 1968, 1500, {1000, 2000, 1000, 2032}},
      {"left", 1500, 1032, {968, 2000, 1000, 2000}},
      {"right", 1500, 1968, {1000, 2032, 1000, 2000}},
  };
  for (const Case& k : cases) {
    for (float v : {kFieldFloor, 1e-20f, -1e-20f, 0.0011f, 0.0f, 2e-26f}) {
      // A fresh program for each value, since a cell left over from the case before could still
      // move a side.
      freshProgram();
      activeRegion = start;
      fieldA[cellIndex(k.row, k.col)] = v;
      growRegion();
      EXPECT_TRUE(sameRegion(activeRegion, v != kFieldFloor ? k.expected : start)) << k.side << " " << v;
    }
  }
}

TEST(Region, QuietSceneDoesNotGrow) {
  freshProgram();
  placeObject("source ponctuelle", "source", 5000, 3000);  // waits for a trigger it never sees
  const float params[] = {32, 1, 0, 0, 0, 0.5f, 10};
  // Parameters 2 to 8 of object 1 take the seven values in order: k = 2 gets 32, k = 8 gets 10.
  for (int k = 2; k <= 8; ++k) objectParam(k, 1) = params[k - 2];
  clearActiveField();
  resetRegion();
  // Taken after the reset, so the comparison sees only what the 50 passes do to the region.
  const ActiveRegion before = activeRegion;
  for (int i = 0; i < 50; ++i) mainLoopPass();
  EXPECT_TRUE(sameRegion(activeRegion, before));
}

TEST(Region, GrowthReadsPlaneAWhateverTheParity) {
  freshProgram();
  activeRegion = ActiveRegion{1000, 2000, 1000, 2000};
  sweep.parity = 0;
  // In plane A a value in this cell moves the top side to 968; in plane B it must leave it at
  // 1000.
  fieldB[cellIndex(1032, 1500)] = 0.5f;
  growRegion();
  EXPECT_EQ(activeRegion.rowMin, 1000);
}

TEST(Region, GrowthStopsAtTheLimits) {
  freshProgram();
  activeRegion = ActiveRegion{3, 10236, 3, 7164};
  // These lines lie 32 cells inside the sides (3 + 32 = 35, 7164 - 32 = 7132), so all four sides
  // have a reason to grow and only the limits hold them.
  for (int c = 0; c < kGridCols; ++c) fieldA[cellIndex(35, c)] = fieldA[cellIndex(7132, c)] = 1.0f;
  for (int r = 0; r < kGridRows; ++r) fieldA[cellIndex(r, 35)] = fieldA[cellIndex(r, 10204)] = 1.0f;
  growRegion();
  EXPECT_TRUE(sameRegion(activeRegion, ActiveRegion{3, 10236, 3, 7164}));
  // A narrow region's empty bands do not move its sides.
  activeRegion = ActiveRegion{5000, 5060, 3000, 3060};
  // Counted 32 cells in from each side, columns 5032 and 5028 have already crossed, so this cell
  // moves nothing although its row is the top side's probe row.
  fieldA[cellIndex(3032, 5030)] = 1.0f;
  growRegion();
  EXPECT_TRUE(sameRegion(activeRegion, ActiveRegion{5000, 5060, 3000, 3060}));
}

TEST(Fills, WriteWholeBlocksOf32FromTheFirstColumn) {
  freshProgram();
  // A FillArea gives its rows first, unlike an ActiveRegion.
  fillArea = FillArea{100, 101, 10, 50};  // blocks at 10 and 42, the last to 73
  scene.indexFill = 0.5f;
  fillIndexMap(scene.indexFill);
  EXPECT_EQ(indexMap[cellIndex(100, 9)], scene.reactionBase);
  EXPECT_EQ(indexMap[cellIndex(100, 10)], 0.5f);
  EXPECT_EQ(indexMap[cellIndex(101, 73)], 0.5f);
  EXPECT_EQ(indexMap[cellIndex(101, 74)], scene.reactionBase);
  EXPECT_EQ(indexMap[cellIndex(102, 10)], scene.reactionBase);
  // At the right edge the last block runs into the first cells of the next row.
  fillArea = FillArea{200, 200, 2, 10237};  // last block 10210..10241
  fillIndexMap(scene.indexFill);
  // A row holds 10240 cells, so columns 10240 and 10241 of row 200 are columns 0 and 1 of row 201.
  EXPECT_EQ(indexMap[cellIndex(201, 0)], 0.5f);
  EXPECT_EQ(indexMap[cellIndex(201, 1)], 0.5f);
  EXPECT_EQ(indexMap[cellIndex(201, 2)], scene.reactionBase);
}

TEST(Fills, ClearFieldResetsTheRunAndBothPlanes) {
  freshProgram();
  loop.stepCount = 77;
  loop.simTime = 12;
  // The cell lies in the central box of an empty scene, so clearing the active field reaches it.
  fieldA[cellIndex(3580, 5100)] = 1.0f;
  fieldB[cellIndex(3580, 5100)] = -1.0f;
  clearActiveField();
  EXPECT_EQ(fieldA[cellIndex(3580, 5100)], kFieldFloor);
  EXPECT_EQ(fieldB[cellIndex(3580, 5100)], kFieldFloor);
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(loop.simTime, 0.0f);
}

TEST(Border, RingsRiseFromFrozenToLossless) {
  freshProgram();
  struct Probe {
    int row, col;
    float expected;
  };
  // The ramp's index is the distance from the frozen ring at rows 2 and 7165 and columns 2 and
  // 10237: row 34 reads entry 32, row 129 entry 127, and from row 130 on the map holds 1.
  const Probe probes[] = {
      {2, 5000, 0.0f},           {7165, 5000, 0.0f},       {3000, 2, 0.0f},
      {3000, 10237, 0.0f},       {3, 5000, dampingRamp[1]}, {3000, 10236, dampingRamp[1]},
      {2 + 32, 4000, dampingRamp[32]}, {129, 129, dampingRamp[127]}, {130, 4000, 1.0f},
      {1, 5000, 1.0f},  // outside the frame the fill stays
  };
  for (const Probe& p : probes) EXPECT_EQ(dampingMap[cellIndex(p.row, p.col)], p.expected) << p.row << "," << p.col;
  // The probes compare the map with the ramp itself, so one entry is also held to a fixed number.
  EXPECT_NEAR(dampingRamp[32], 0.620917f, 1e-6);
}

}  // namespace
}  // namespace kelp
