// The matched layer in the border frame: how little of a wave comes back
// from it, that it leaves the cells inside the frame to the sweep's kernels,
// that its result does not depend on the number of threads, and that a
// cleared field leaves nothing of the layer's memory behind.
#include "engine/pml.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../support.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/reflection.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "scene/resets.h"

namespace kelp {
namespace {

// Lays the border of a kind over a fresh grid.
void freshBorder(int kind) {
  freshProgram();
  resetDampingMap();
  applyAbsorbingBorder(kind, 1.0f);
}

// Steps the region n times as the main loop does, without sources.
void steps(int n) {
  for (int s = 0; s < n; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
}

// Writes a small round bump of the given height centred on a cell into the current plane.
void bump(int row, int col, float height) {
  for (int dr = -4; dr <= 4; ++dr)
    for (int dc = -4; dc <= 4; ++dc)
      currentPlane()[cellIndex(row + dr, col + dc)] = height * std::exp(-0.2f * (dr * dr + dc * dc));
}

struct EchoCase {
  int wavelengthCells;
  double angle;
  double atMostDb;
};

TEST(MatchedLayer, SendsBackLittleOfShortAndLongWavesAtSteepAndGrazingAngles) {
  const EchoCase cases[] = {{16, 0, -60}, {128, 0, -60}, {32, 45, -60}, {16, 60, -40}};
  for (const EchoCase& e : cases) {
    freshBorder(kBorderPml);
    const double db = measureReflection(ReflectionCase{e.wavelengthCells, e.angle});
    EXPECT_LE(db, e.atMostDb) << e.wavelengthCells << " cells at " << e.angle << " degrees";
  }
  // The same measurement hears the ramp's echo of long waves.
  freshBorder(kBorderRamp);
  EXPECT_GT(measureReflection(ReflectionCase{64, 0}), -40.0);
}

TEST(MatchedLayer, CellsInsideTheFrameStepAsWithTheRamp) {
  // Waves that come close to the frame without reaching it, in a region
  // over the whole grid: the frame's cells are the layer's, the others the
  // kernels'. A step spreads a wave by at most two cells.
  uint64_t hashes[2];
  for (int kind : {kBorderRamp, kBorderPml}) {
    freshBorder(kind);
    bump(kInnerRowMin + 50, kInnerColMin + 50, 1.0f);
    bump(kInnerRowMax - 50, kInnerColMax - 50, -1.0f);
    activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, kRegionRowHigh};
    steps(20);
    hashes[kind] = hashPlane(fieldA, 130, 7037, 130, 10109) ^ (hashPlane(fieldB, 130, 7037, 130, 10109) << 1);
    EXPECT_EQ(newestPlane()[cellIndex(kInnerRowMin + 50, kInnerColMin - 1)], kFieldFloor);
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(MatchedLayer, ResultDoesNotDependOnTheNumberOfThreads) {
  // Waves into a corner and a side, in a region that stops short of the
  // frame's far sides, so the sweep's bands begin and end inside the frame.
  auto run = [](int threads) {
    startWorkers(threads);
    freshBorder(kBorderPml);
    bump(160, 160, 1.0f);
    bump(500, 10080, 1.0f);
    activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, 700};
    steps(100);
    return hashPlane(fieldA, 0, 800, 0, 10239) ^ (hashPlane(fieldB, 0, 800, 0, 10239) << 1);
  };
  const uint64_t one = run(1), all = run(0), three = run(3);
  startWorkers(0);
  EXPECT_EQ(one, all);
  EXPECT_EQ(one, three);
}

TEST(MatchedLayer, SameBitsInEveryInstructionSetWithTheMapsReadEverywhereAndInBandsOfAnyHeight) {
  // Waves in the top strip, a corner and both sides, a value far past the
  // field's limit and one that is not a number, which the loops hold at the
  // limit alike, and halfway a patch of another medium laid into the strip
  // and the left side: the layer reads the maps of those cells from then on.
  // Bands of one row and of three cut the strip between any two rows.
  struct Run {
    int kernels, fastPath, bandRows;
  };
  auto run = [](const Run& how) {
    freshBorder(kBorderPml);
    bump(100, 160, 1.0f);
    bump(60, 60, 1.0f);
    bump(250, 61, -1.0f);
    bump(200, 10180, -1.0f);
    currentPlane()[cellIndex(50, 7000)] = 3e38f;
    currentPlane()[cellIndex(60, 8003)] = std::nanf("");
    activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, 300};
    const int keptRowsPerPoll = sweep.rowsPerPoll;
    sweep.rowsPerPoll = how.bandRows - 1;
    sweep.rowPollCounter = 0;
    sweep.sweepKernelChoice = how.kernels;
    sweepFastPath = how.fastPath;
    steps(25);
    for (int r = 20; r < 280; ++r)
      for (int c = r < 130 ? 3001 : 40; c < (r < 130 ? 3117 : 90); ++c) {
        indexMap[cellIndex(r, c)] = 1.0f / 60;
        dampingMap[cellIndex(r, c)] = 0.98f;
      }
    markMapsChanged(20, 279, 40, 3116);
    steps(25);
    sweep.sweepKernelChoice = kFastestKernels;
    sweepFastPath = 1;
    sweep.rowsPerPoll = keptRowsPerPoll;
    sweep.rowPollCounter = 0;
    return hashPlane(fieldA, 0, 400, 0, 10239) ^ (hashPlane(fieldB, 0, 400, 0, 10239) << 1);
  };
  const uint64_t fastest = run({kFastestKernels, 1, 256});
  const Run others[] = {{kAvx2Kernels, 1, 256}, {kPortableKernels, 1, 256}, {kFastestKernels, 0, 256},
                        {kFastestKernels, 1, 1},  {kFastestKernels, 1, 3}};
  for (const Run& how : others)
    EXPECT_EQ(run(how), fastest) << "kernels " << how.kernels << ", fast path " << how.fastPath << ", bands of "
                                 << how.bandRows << " rows";
}

TEST(MatchedLayer, ClearedFieldLeavesNoMemoryBehind) {
  // A wave half absorbed in the corner, the field cleared, and a new wave:
  // it runs as in a fresh program.
  auto newWave = [] {
    bump(200, 200, 1.0f);
    activeRegion = ActiveRegion{kRegionColLow, 600, kRegionRowLow, 600};
    steps(120);
    return hashPlane(newestPlane(), 0, 610, 0, 610);
  };
  freshBorder(kBorderPml);
  const uint64_t fresh = newWave();
  freshBorder(kBorderPml);
  bump(150, 150, 1.0f);
  activeRegion = ActiveRegion{kRegionColLow, 600, kRegionRowLow, 600};
  steps(90);
  clearWholeField();
  EXPECT_EQ(newWave(), fresh);
}

}  // namespace
}  // namespace kelp
