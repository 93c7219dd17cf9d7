// The plain-medium fast path: the sweep takes the two-plane update only on
// tiles whose summary is up to date, and the result is bit for bit the
// result of the full update, whatever the maps hold and however they change.
#include "engine/tiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../support.h"
#include "core/defaults.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/surfaces.h"
#include "ui/coefficients.h"

namespace kelp {
namespace {

// Writes a wave packet into both field planes.
void packet(int row, int col) {
  for (int dr = -4; dr <= 4; ++dr)
    for (int dc = -4; dc <= 4; ++dc) {
      float v = std::exp(-0.2f * (dr * dr + dc * dc));
      fieldA[cellIndex(row + dr, col + dc)] = v;
      fieldB[cellIndex(row + dr, col + dc)] = 0.9f * v;
    }
}

// Places the last added object and sets two of its sizes.
void placeLast(float x, float y, float a, float b) {
  objectParam(0, scene.objectCount) = x;
  objectParam(1, scene.objectCount) = y;
  objectParam(2, scene.objectCount) = a;
  objectParam(3, scene.objectCount) = b;
}

// A medium with every kind of map content: each surface and an attenuation
// area, filled areas, the border, a graded band, single odd cells, a K of -0
// and a D just below 1.
void variedMedium() {
  addParabolicMirror();
  placeLast(300, 300, 120, 60);
  addCircularSurface();
  placeLast(800, 250, 90, 70);
  addPlaneSurface();
  placeLast(1300, 300, 200, 120);
  addTriangularSurface();
  placeLast(400, 800, 150, 300);
  addAttenuationArea();
  placeLast(1200, 850, 200, 30);
  resetIndexMap();
  rebuildMedium();
  resetDampingMap();
  rebuildDamping();
  fillArea = FillArea{300, 420, 500, 900};
  scene.indexFill = 0.01f;
  fillIndexMap(scene.indexFill);
  fillArea = FillArea{600, 700, 300, 1400};
  scene.dampingFill = 0.95f;
  fillDampingMap(scene.dampingFill);
  scene.indexFill = scene.reactionBase;
  scene.dampingFill = 1.0f;
  for (int c = 1000; c < 1200; ++c) indexMap[cellIndex(500, c)] = scene.reactionBase * (1 + (c % 7) * 0.1f);
  markMapsChanged(500, 500, 1000, 1199);
  indexMap[cellIndex(800, 257)] = -0.0f;
  dampingMap[cellIndex(810, 600)] = 0.99999994f;
  markMapsChanged(800, 810, 257, 600);
}

// Steps a region a number of times and hashes both planes.
uint64_t run(int steps, int fast, bool changeMidway) {
  sweepFastPath = fast;
  freshProgram();
  variedMedium();
  packet(450, 700);
  packet(650, 1100);
  packet(140, 140);
  activeRegion = ActiveRegion{3, 1600, 3, 1000};
  for (int s = 0; s < steps; ++s) {
    if (changeMidway && s == steps / 2) {
      // A refill of part of the medium between steps, as an edit would do.
      fillArea = FillArea{420, 480, 650, 760};
      scene.indexFill = 0.015f;
      fillIndexMap(scene.indexFill);
      scene.indexFill = scene.reactionBase;
      dampingMap[cellIndex(455, 705)] = 0.5f;
      markMapsChanged(455, 455, 705, 705);
    }
    if (changeMidway && s == steps / 2 + 5) {
      // A surface dragged and turned: the visible part refilled, every object drawn again.
      objectParam(0, 1) += 40;
      objectParam(4, 1) += 30;
      resetIndexMapVisible();
      rebuildMedium();
      // The attenuation area moved and the medium-wide damping changed.
      objectParam(1, 5) -= 60;
      applyAttenuationCoefficient(0.9995);
    }
    sweep.parity ^= 1;
    advanceField();
  }
  sweepFastPath = 1;
  return hashPlane(fieldA, 0, 1003, 0, 1610) ^ (hashPlane(fieldB, 0, 1003, 0, 1610) * 3);
}

TEST(FastPath, SameBitsAsTheFullUpdate) {
  EXPECT_EQ(run(60, 1, false), run(60, 0, false));
  // The scene really mixes plain and graded tiles.
  int plain = 0, graded = 0;
  float k;
  for (int tr = 0; tr < 1000 / kTileRows; ++tr)
    for (int tc = 0; tc < 1600 / kTileCols; ++tc) (tilePlain(tr, tc, k) ? plain : graded) += 1;
  EXPECT_GT(plain, 20);
  EXPECT_GT(graded, 40);
}

TEST(FastPath, NeverUsesAStaleSummaryAfterTheMapsChange) {
  EXPECT_EQ(run(60, 1, true), run(60, 0, true));
}

TEST(FastPath, OnlyChangedTilesAreSummarisedAgain) {
  freshProgram();
  activeRegion = ActiveRegion{1000, 1100, 1000, 1100};
  advanceField();
  const long before = tilesSummarised;
  advanceField();
  EXPECT_EQ(tilesSummarised, before);
  markMapsChanged(1000, 1040, 1000, 1000);  // two tile rows, one tile column
  advanceField();
  EXPECT_EQ(tilesSummarised, before + 2);
  // Plain tiles are known as such, with their K; the border's tiles are not plain.
  float k = 0;
  EXPECT_TRUE(tilePlain(1000 / kTileRows, 1000 / kTileCols, k));
  EXPECT_EQ(k, scene.reactionBase);
  EXPECT_FALSE(tilePlain(0, 0, k));
}

TEST(FastPath, TilesAcrossTheFrameEdgeArePlainInsideWithTheMatchedLayerOnly) {
  // Waves in the tiles that hold both the frozen ring and cells inside the
  // frame, a patch of another medium laid into their inner cells and taken
  // away again, and the border switched to the ramp and back: the result is
  // that of the full update, with each kind of border.
  auto run = [](int fastPath, int kind) {
    freshProgram();
    resetDampingMap();
    applyAbsorbingBorder(kind, 1.0f);
    sweepFastPath = fastPath;
    packet(400, 150);
    packet(600, 10090);
    activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, 800};
    auto steps = [](int n) {
      for (int s = 0; s < n; ++s) {
        sweep.parity ^= 1;
        advanceField();
      }
    };
    steps(20);
    float k;
    // With the layer the kernels sweep only the inner cells of those tiles, which are plain.
    EXPECT_EQ(tilePlain(400 / kTileRows, 0, k), kind == kBorderPml);
    EXPECT_EQ(tilePlain(600 / kTileRows, kTileGridCols - 1, k), kind == kBorderPml);
    const float kept = indexMap[cellIndex(400, 200)];
    for (int r = 380; r < 420; ++r)
      for (int c = 200; c < 240; ++c) indexMap[cellIndex(r, c)] = 1.0f / 60;
    markMapsChanged(380, 419, 200, 239);
    steps(20);
    EXPECT_FALSE(tilePlain(400 / kTileRows, 0, k));
    for (int r = 380; r < 420; ++r)
      for (int c = 200; c < 240; ++c) indexMap[cellIndex(r, c)] = kept;
    markMapsChanged(380, 419, 200, 239);
    steps(20);
    applyAbsorbingBorder(kind == kBorderPml ? kBorderRamp : kBorderPml, 1.0f);
    steps(20);
    applyAbsorbingBorder(kind, 1.0f);
    steps(20);
    sweepFastPath = 1;
    applyAbsorbingBorder(kBorderRamp, 1.0f);
    return hashPlane(fieldA, 0, 810, 0, 10239) ^ (hashPlane(fieldB, 0, 810, 0, 10239) * 3);
  };
  for (int kind : {kBorderPml, kBorderRamp}) EXPECT_EQ(run(1, kind), run(0, kind)) << borderKindName(kind);
}

}  // namespace
}  // namespace kelp
