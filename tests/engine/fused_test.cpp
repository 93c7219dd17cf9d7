// Several steps per pass: the planes end bit for bit as after the same steps
// swept one by one, for any number of steps per pass, threads and strips.
#include "engine/fused.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>

#include "../support.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "engine/tiles.h"

namespace kelp {
namespace {

// The region the waves run in, off every alignment, and a rectangle of
// graded medium inside it that cuts tiles, so both kinds of kernel run.
constexpr int kRow0 = 1001, kRow1 = 1998, kCol0 = 1003, kCol1 = 4101;

// A random field over the region and its margins, so every cell of every
// strip's edge matters, a graded patch of medium with frozen and ballistic
// cells, and a cell far beyond the field's limit, which the sweep holds there.
void waveScene(int border) {
  freshProgram();
  applyAbsorbingBorder(border, 1.0f);
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (float* plane : {fieldA, fieldB})
    for (int r = kRow0 - 2; r <= kRow1 + 2; ++r)
      for (int c = kCol0 - 2; c <= kCol1 + 6; ++c) plane[cellIndex(r, c)] = dist(gen);
  for (int r = 1500; r <= 1700; ++r)
    for (int c = 2900; c <= 3330; ++c) {
      indexMap[cellIndex(r, c)] = (c % 11 == 0) ? 0.0f : 0.01f + 0.001f * (c % 7);
      dampingMap[cellIndex(r, c)] = (r % 13 == 0) ? 0.0f : 1.0f - 0.01f * (c % 3);
    }
  markMapsChanged(1500, 1700, 2900, 3330);
  fieldB[cellIndex(1600, 3000)] = 3e37f;
  activeRegion = ActiveRegion{kCol0, kCol1, kRow0, kRow1};
}

// Hash of both planes over the region and its margins, and the parity.
uint64_t fieldHash() {
  return hashPlane(fieldA, kRow0 - 2, kRow1 + 2, kCol0 - 2, kCol1 + 6) ^
         (hashPlane(fieldB, kRow0 - 2, kRow1 + 2, kCol0 - 2, kCol1 + 6) << 1) ^ static_cast<uint64_t>(sweep.parity);
}

constexpr int kSteps = 24;

TEST(FusedSteps, EndBitForBitAsTheStepsSweptOneByOne) {
  struct Case {
    int steps;       // per pass
    int threads;     // 0 = one per core
    int stripLimit;  // widest strip, 0 = the default
    int border;
  };
  const Case cases[] = {{2, 1, 0, kBorderRamp},   {4, 1, 0, kBorderRamp},   {8, 1, 0, kBorderRamp},
                        {2, 3, 0, kBorderRamp},   {4, 3, 0, kBorderRamp},   {8, 3, 0, kBorderRamp},
                        {2, 0, 0, kBorderRamp},   {4, 0, 0, kBorderRamp},   {8, 0, 0, kBorderRamp},
                        {8, 3, 200, kBorderRamp}, {5, 0, 150, kBorderRamp}, {4, 3, 0, kBorderPml}};
  startWorkers(0);
  waveScene(kBorderRamp);
  for (int s = 0; s < kSteps; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
  const uint64_t rampOneByOne = fieldHash();
  waveScene(kBorderPml);
  for (int s = 0; s < kSteps; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
  const uint64_t layerOneByOne = fieldHash();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.steps << " steps per pass, " << k.threads << " threads, strips of "
                                    << k.stripLimit << ", border " << k.border);
    startWorkers(k.threads);
    waveScene(k.border);
    fusedStripLimit = k.stripLimit;
    for (int done = 0; done < kSteps; done += k.steps) advanceFieldSteps(std::min(k.steps, kSteps - done));
    fusedStripLimit = 0;
    if (k.border == kBorderRamp) {
      EXPECT_GE(fusedStripCount(), k.stripLimit > 0 ? 5 : 1);
    }
    EXPECT_EQ(fieldHash(), k.border == kBorderRamp ? rampOneByOne : layerOneByOne);
  }
  startWorkers(0);
}

// Each cell of every step is handed to the hook once.
std::atomic<long> hookCells[kMaxFusedSteps];  // per step, cells handed out
std::atomic<int> hookEmptyCalls{0};

void countCells(int step, float*, int row0, int row1, int, int count) {
  hookCells[step] += static_cast<long>(row1 - row0 + 1) * count;
  if (row0 > row1 || count <= 0) ++hookEmptyCalls;
}

TEST(FusedSteps, HookSeesEveryCellOfEveryStepOnce) {
  startWorkers(3);
  waveScene(kBorderRamp);
  for (std::atomic<long>& n : hookCells) n = 0;
  advanceFieldSteps(6, countCells);
  const long cells = (kRow1 - kRow0 + 1) * ((kCol1 - kCol0) / 4 + 1) * 4;
  for (int s = 0; s < 6; ++s) EXPECT_EQ(hookCells[s], cells) << s;
  EXPECT_EQ(hookEmptyCalls.load(), 0);
  startWorkers(0);
}

}  // namespace
}  // namespace kelp
