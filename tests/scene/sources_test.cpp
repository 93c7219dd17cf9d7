// The source drive and the eight source types: emission window, triggers,
// polarity, hard and soft deposits, the writable band, the gain look-up,
// the bounds sweep, the line walk, the moving sources' positions and the
// modulated signals; faulty parameters never put NaN into the field.
#include "scene/resets.h"
#include "scene/sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../support.h"
#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/scene.h"

namespace kelp {
namespace {

// Puts a source of a type in the next slot with its defaults and the given values, and arms it.
int placeSource(ObjectTypeId type, float x, float y, std::initializer_list<ParamValue> values) {
  const int slot = putObject(type, x, y, values);
  armTriggers();
  return slot;
}

// Sum of the current plane over the 5 x 5 square around a cell, floor removed.
double patchSum(int cx, int cy) {
  double s = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) s += currentPlane()[cellIndex(cy + dy, cx + dx)] - kFieldFloor;
  return s;
}

// Runs one injection at a simulation time.
void injectAt(float t) {
  loop.simTime = t;
  injectSources();
}

TEST(SourceDrive, FreeRunningPointSourceEmitsOnlyInsideItsWindow) {
  freshProgram();
  placeSource(kPointSourceType, 5000, 3000, {});
  injectAt(319999);
  EXPECT_NE(patchSum(5000, 3000), 0.0);
  freshProgram();
  placeSource(kPointSourceType, 5000, 3000, {});
  injectAt(320000);
  EXPECT_EQ(patchSum(5000, 3000), 0.0);
}

TEST(SourceDrive, PolarityKeepsOneHalfWave) {
  struct Case {
    int polarity;
    float t;  // sin(2 pi t / 32): t = 4 positive, t = 20 negative, t = 0 zero
    bool writes;
  };
  const Case cases[] = {{0, 4, true}, {0, 20, true},  {1, 4, true},  {1, 20, false},
                        {1, 0, false}, {2, 4, false}, {2, 20, true}, {2, 0, false}};
  for (const Case& k : cases) {
    freshProgram();
    placeSource(kPointSourceType, 5000, 3000, {{PointSource::kPolarity, static_cast<float>(k.polarity)}});
    injectAt(k.t);
    EXPECT_EQ(patchSum(5000, 3000) != 0.0, k.writes) << k.polarity << " at " << k.t;
  }
}

TEST(SourceDrive, HardSourceForcesItsPatchToTheOffset) {
  freshProgram();
  placeSource(kOffsetSourceType, 5000, 3000, {});
  for (int step = 0; step < 3; ++step) {
    currentPlane()[cellIndex(3000, 5000)] = 7.0f;
    injectAt(static_cast<float>(step));
    int written = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) written += currentPlane()[cellIndex(3000 + dy, 5000 + dx)] == 0.5f;
    EXPECT_EQ(written, 21);
    EXPECT_EQ(currentPlane()[cellIndex(2998, 4998)], kFieldFloor);  // corners stay
  }
}

TEST(SourceDrive, OnlyTheWritableBandIsWritten) {
  struct Case {
    float x;
    int firstWritten;  // -1 = nothing
  };
  for (const Case& k : {Case{190, -1}, Case{196, 195}}) {
    freshProgram();
    placeSource(kOffsetSourceType, k.x, 3000, {});
    injectAt(0);
    for (int c = 185; c <= 200; ++c) {
      bool expected = k.firstWritten >= 0 && c >= k.firstWritten && c <= k.x + 2;
      EXPECT_EQ(currentPlane()[cellIndex(3000, c)] == 0.5f, expected) << k.x << " col " << c;
    }
  }
}

TEST(SourceDrive, GainLookUpClampsTheWavelength) {
  struct Case {
    float lambda;
    int index;
  };
  for (const Case& k : {Case{10, 16}, Case{500, 192}, Case{20.5f, 20}, Case{32, 32}}) {
    freshProgram();
    srcWavelength = k.lambda;
    srcValue = 0;
    srcIncrement = 1;
    srcOffset = 0;
    srcPolarity = 0;
    srcX = 5000;
    srcY = 3000;
    depositSource();
    float centre = currentPlane()[cellIndex(3000, 5000)] - kFieldFloor;
    EXPECT_FLOAT_EQ(centre, depositKernel[2][2] / wavelengthGain[k.index]) << k.lambda;
  }
}

TEST(SourceDrive, TriggeredPointSourceFiresEmitsRestsAndRearms) {
  freshProgram();
  const int slot = placeSource(kPointSourceType, 5000, 3000,
                               {{PointSource::kTrigLevel, 0.01f}, {PointSource::kDuration, 2}});  // emits 64
  sweep.parity = 1;  // the trigger reads the destination plane, A
  injectAt(10);
  EXPECT_EQ(triggerState[slot][0], kFieldFloor);
  fieldA[cellIndex(3000, 5000)] = -0.02f;
  injectAt(11);
  EXPECT_EQ(triggerState[slot][0], 11.0f);
  fieldA[cellIndex(3000, 5000)] = kFieldFloor;
  injectAt(11 + 63);
  EXPECT_EQ(triggerState[slot][0], 11.0f);
  injectAt(11 + 64);  // the emission is over: rest for another 64
  EXPECT_EQ(triggerState[slot][0], -75.0f);
  fieldA[cellIndex(3000, 5000)] = 1.0f;
  injectAt(75 + 64);
  EXPECT_EQ(triggerState[slot][0], -75.0f);
  injectAt(75 + 65);  // armed again, and fires at once on the strong field
  EXPECT_EQ(triggerState[slot][0], 140.0f);
}

TEST(SourceDrive, TriggerLooksAtTheFieldOnlyMoreThanTwoCellsInsideTheGrid) {
  struct Case {
    float x, y;  // the drive point
    bool fires;
  };
  const Case cases[] = {
      {2.5f, 3000, false}, {3, 3000, true},  {10236.5f, 3000, true}, {10237, 3000, false},
      {5000, 2.5f, false}, {5000, 3, true},  {5000, 7164.5f, true},  {5000, 7165, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    freshProgram();
    const int slot =
        placeSource(kPointSourceType, k.x, k.y, {{PointSource::kTrigLevel, 0.01f}, {PointSource::kDuration, 2}});
    sweep.parity = 1;  // the trigger reads the destination plane, A
    fieldA[cellIndex(int(k.y), int(k.x))] = 0.5f;
    injectAt(7);
    EXPECT_EQ(triggerState[slot][0], k.fires ? 7.0f : kFieldFloor);
  }
}

TEST(SourceDrive, RegionIsWidenedAheadOfAFastSourceOnTheSideItMovesTo) {
  struct Case {
    const char* towards;
    float vx, vy;  // cells per step, far faster than the waves
  };
  const Case cases[] = {{"the top", 0, -3}, {"the bottom", 0, 3}, {"the left", -3, 0}, {"the right", 3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.towards);
    freshProgram();
    placeSource(kTranslatingSourceType, 5000, 3500,
                {{TranslatingSource::kXSpeed, k.vx}, {TranslatingSource::kYSpeed, k.vy}});
    resetRegion();
    for (int step = 1; step <= 160; ++step) {
      mainLoopPass();
      // The written patch (two cells around the drive point) lies inside the
      // region's inner bands, where the growth would see its waves.
      const ActiveRegion& g = activeRegion;
      const int x = int(std::floor(srcX)), y = int(std::floor(srcY));
      ASSERT_TRUE(g.colMin + 32 < x - 2 && x + 2 < g.colMax - 32 && g.rowMin + 32 < y - 2 && y + 2 < g.rowMax - 32)
          << "step " << step << ": source at " << x << ", " << y << ", region " << g.colMin << ".." << g.colMax
          << " x " << g.rowMin << ".." << g.rowMax;
    }
  }
}

TEST(SourceDrive, BoundsSweepRecordsTheWrittenCells) {
  freshProgram();
  placeSource(kPointSourceType, 5002.7f, 3002.2f, {});
  resetRegion();
  EXPECT_EQ(sourceBounds.colMin, 5000);
  EXPECT_EQ(sourceBounds.colMax, 5004);
  EXPECT_EQ(sourceBounds.rowMin, 3000);
  EXPECT_EQ(sourceBounds.rowMax, 3004);
  EXPECT_EQ(activeRegion.colMin, 4872);
  EXPECT_EQ(activeRegion.colMax, 5132);
  EXPECT_EQ(activeRegion.rowMin, 2872);
  EXPECT_EQ(activeRegion.rowMax, 3132);
  // Nothing was written into the field during the sweep.
  EXPECT_EQ(patchSum(5002, 3002), 0.0);
  // A source waiting for its trigger contributes nothing.
  freshProgram();
  placeSource(kPointSourceType, 5002, 3002, {{PointSource::kTrigLevel, 0.5f}, {PointSource::kDuration, 10}});
  resetRegion();
  EXPECT_EQ(activeRegion.colMin, 5086);
}

// Counts the cells of the current plane that a line source changed, and their bounding box.
struct Footprint {
  int cells = 0, colMin = 100000, colMax = -1, rowMin = 100000, rowMax = -1;
};
Footprint footprint(int c0, int c1, int r0, int r1) {
  Footprint f;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      if (currentPlane()[cellIndex(r, c)] != kFieldFloor) {
        ++f.cells;
        f.colMin = std::min(f.colMin, c), f.colMax = std::max(f.colMax, c);
        f.rowMin = std::min(f.rowMin, r), f.rowMax = std::max(f.rowMax, r);
      }
  return f;
}

TEST(LineSource, EndPointsAndPointCount) {
  struct Case {
    float width, inclination;
    int colMin, colMax, rowMin, rowMax;  // centre 5000, 3000; patches reach 2 beyond the points
  };
  const Case cases[] = {
      {200, 90, 4998, 5002, 2898, 3102},  // 201 points, one per row
      {4, 0, 4996, 5004, 2998, 3002},     // 5 points
      {1, 0, 4998, 5002, 2998, 3002},     // h = 0: the centre only
      {0, 45, 4998, 5002, 2998, 3002},
  };
  for (const Case& k : cases) {
    freshProgram();
    placeSource(kLineSourceType, 5000, 3000,
                {{LineSource::kWidth, k.width},
                 {LineSource::kInclin, k.inclination},
                 {LineSource::kWavelength, 32},
                 {LineSource::kAmplitude, 1},
                 {LineSource::kOffset, 0.5f}});
    injectAt(5);
    Footprint f = footprint(4800, 5200, 2800, 3200);
    EXPECT_EQ(f.colMin, k.colMin) << k.width;
    EXPECT_EQ(f.colMax, k.colMax) << k.width;
    EXPECT_EQ(f.rowMin, k.rowMin) << k.width;
    EXPECT_EQ(f.rowMax, k.rowMax) << k.width;
  }
}

TEST(LineSource, ApodisationTapersTheEnds) {
  freshProgram();
  placeSource(kLineSourceType, 5000, 3000,
              {{LineSource::kInclin, 0},
               {LineSource::kWavelength, 32},
               {LineSource::kAmplitude, 1},
               {LineSource::kOffset, 0.5f}});  // hard: cells show b + offset
  injectAt(8);  // sin = 1
  const float g = wavelengthGain[32];
  // The walk runs from column 4900 to 5100 and later patches overwrite earlier ones:
  // a cell two rows below the line holds the value of the point right of it.
  EXPECT_FLOAT_EQ(currentPlane()[cellIndex(3002, 5000)], 1.0f / g * apodisationTable[2] + 0.5f);
  EXPECT_FLOAT_EQ(currentPlane()[cellIndex(3000, 5000)], 1.0f / g * apodisationTable[4] + 0.5f);  // last written by point 5002
  EXPECT_FLOAT_EQ(currentPlane()[cellIndex(3002, 5100)], 1.0f / g * apodisationTable[198] + 0.5f);
  // Short inclined lines would index past the table: the last entry is used.
  freshProgram();
  placeSource(kLineSourceType, 5000, 3000,
              {{LineSource::kWidth, 2},
               {LineSource::kInclin, 45},
               {LineSource::kWavelength, 32},
               {LineSource::kAmplitude, 1},
               {LineSource::kOffset, 0.5f}});
  injectAt(8);
  for (int r = 2990; r <= 3010; ++r)
    for (int c = 4990; c <= 5010; ++c) ASSERT_TRUE(std::isfinite(currentPlane()[cellIndex(r, c)]));
}

TEST(LineSource, AnyWidthWritesItsPointsOnTheWritableBand) {
  struct Case {
    float width, inclination, apodise;
    int colMin, colMax, rowMin, rowMax;  // centre 5000, 3000
  };
  const Case cases[] = {
      {100000, 0, 1, 195, 10044, 2998, 3002}, {100000, 90, 1, 4998, 5002, 195, 6972},
      {2e7f, 0, 0, 195, 10044, 2998, 3002},   {1e20f, 90, 1, 4998, 5002, 195, 6972},
      {-1e20f, 0, 0, 195, 10044, 2998, 3002}, {-3e9f, 90, 1, 4998, 5002, 195, 6972},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    freshProgram();
    placeSource(kLineSourceType, 5000, 3000,
                {{LineSource::kWidth, k.width},
                 {LineSource::kInclin, k.inclination},
                 {LineSource::kWavelength, 32},
                 {LineSource::kAmplitude, 1},
                 {LineSource::kOffset, 0.5f},
                 {LineSource::kApodisation, k.apodise}});
    injectAt(8);
    Footprint f = footprint(0, 10237, 0, 7165);  // what the whole-grid reset wrote
    EXPECT_EQ(f.colMin, k.colMin);
    EXPECT_EQ(f.colMax, k.colMax);
    EXPECT_EQ(f.rowMin, k.rowMin);
    EXPECT_EQ(f.rowMax, k.rowMax);
    for (int c = 190; c <= 10050; ++c) ASSERT_TRUE(std::isfinite(currentPlane()[cellIndex(3000, c)])) << c;
  }
  // Held or cut to the band or not, a line across the band writes the same cells with the same values.
  auto bandHash = [](float width) {
    freshProgram();
    placeSource(kLineSourceType, 5000, 3000,
                {{LineSource::kWidth, width},
                 {LineSource::kInclin, 0},
                 {LineSource::kWavelength, 32},
                 {LineSource::kAmplitude, 1},
                 {LineSource::kOffset, 0.5f},
                 {LineSource::kApodisation, 0}});
    injectAt(8);
    return hashPlane(currentPlane(), 190, 6980, 190, 10050);
  };
  const uint64_t reference = bandHash(24000);
  for (float width : {2e7f, 1e20f}) EXPECT_EQ(bandHash(width), reference) << width;
  // The taper of a wide line: a cell two rows below holds the point right of it.
  freshProgram();
  placeSource(kLineSourceType, 5000, 3000,
              {{LineSource::kWidth, 100000},
               {LineSource::kInclin, 0},
               {LineSource::kWavelength, 32},
               {LineSource::kAmplitude, 1},
               {LineSource::kOffset, 0.5f}});
  injectAt(8);
  EXPECT_FLOAT_EQ(currentPlane()[cellIndex(3002, 9999)], 1.0f / wavelengthGain[32] * apodisationTable[20] + 0.5f);
}

TEST(LineSource, NegativeWidthTapersLikeThePositiveOne) {
  auto cells = [](float width) {
    freshProgram();
    placeSource(kLineSourceType, 5000, 3000,
                {{LineSource::kWidth, width},
                 {LineSource::kInclin, 0},
                 {LineSource::kWavelength, 32},
                 {LineSource::kAmplitude, 1}});
    injectAt(3);
    std::vector<float> v;
    for (int c = 4895; c <= 5105; ++c) v.push_back(currentPlane()[cellIndex(3001, c)]);
    return v;
  };
  const std::vector<float> positive = cells(200), negative = cells(-200);
  for (size_t i = 0; i < positive.size(); ++i) EXPECT_FLOAT_EQ(negative[i], positive[i]) << 4895 + i;
}

TEST(MovingSources, PositionsAtGivenTimes) {
  struct Case {
    ObjectTypeId type;
    std::initializer_list<ParamValue> params;
    float t;
    float x, y;  // expected drive point, within one cell
  };
  const Case cases[] = {
      {kRotatingSourceType, {}, 0, 5064, 3000},
      {kRotatingSourceType, {}, 128, 5000, 3064},
      {kRotatingSourceType, {}, 256, 4936, 3000},
      {kTranslatingSourceType, {}, 4, 5001, 3000},
      {kTranslatingSourceType, {{TranslatingSource::kYSpeed, -0.5f}}, 40, 5010, 2980},
  };
  for (const Case& k : cases) {
    freshProgram();
    placeSource(k.type, 5000, 3000, k.params);
    injectAt(k.t);
    EXPECT_NEAR(srcX, k.x, 1.0) << kObjectTypes[k.type].typeName << " t " << k.t;
    EXPECT_NEAR(srcY, k.y, 1.0) << kObjectTypes[k.type].typeName << " t " << k.t;
  }
}

TEST(MovingSources, CircularSourceEmitterCount) {
  struct Case {
    float n;
    int emitters;
  };
  for (const Case& k : {Case{200, 200}, Case{1000, 512}, Case{0.4f, 1}, Case{2.5f, 3}}) {
    freshProgram();
    // Radius 2000 over the full circle keeps the patches apart; a hard source with
    // no amplitude sets each of its 21 cells to exactly the offset.
    const int slot = placeSource(kCircularSourceType, 5000, 3400,
                                 {{CircularSource::kXRadius, 2000},
                                  {CircularSource::kYRadius, 2000},
                                  {CircularSource::kSourceCount, k.n},
                                  {CircularSource::kTurnRate, 0},
                                  {CircularSource::kSector, 360},
                                  {CircularSource::kAmplitude, 0},
                                  {CircularSource::kOffset, 0.5f}});
    EXPECT_EQ(objectParam(4, slot), std::min(std::max(k.n, 1.0f), 512.0f));  // written back by arming
    injectAt(0);
    long cells = 0;
    for (int r = 1300; r <= 5500; ++r)
      for (int c = 2900; c <= 7100; ++c) cells += currentPlane()[cellIndex(r, c)] == 0.5f;
    EXPECT_EQ(cells, 21L * k.emitters) << k.n;
  }
}

TEST(ModulatedSources, SignalIdentities) {
  const float t[] = {0, 3, 17, 100, 333};
  SourceSignal am;
  am.kind = SignalKind::AmplitudeModulated;
  am.omega = angularFrequency(16);
  am.modOmega = angularFrequency(256);
  // Amin 0, Amax 2: depth 1, mean 1.
  am.depth = 1;
  am.amplitude = 1;
  for (float tau : t)
    EXPECT_NEAR(signalAt(am, tau), std::sin(am.omega * tau) * (std::sin(am.modOmega * tau) + 1), 1e-5);
  // Amin = Amax: a plain sine.
  am.depth = 0;
  am.amplitude = 1.5f;
  for (float tau : t) EXPECT_NEAR(signalAt(am, tau), 1.5f * std::sin(am.omega * tau), 1e-5);
  // FM with equal wavelengths: a plain sine; with the defaults the index is 16.
  freshProgram();
  placeSource(kFmSourceType, 5000, 3000, {});
  injectAt(1);
  EXPECT_EQ(srcWavelength, 24.0f);
  freshProgram();
  placeSource(kFmSourceType, 5000, 3000, {{FmSource::kMinWavelength, 20}, {FmSource::kMaxWavelength, 20}});
  injectAt(7);
  EXPECT_NEAR(srcValue, std::sin(6.28318530717959 / 20 * 7), 1e-5);
}

// An FM source sweeps its periods between its two wavelengths, in either
// order, and keeps the mean wavelength for the gain and the emission length.
TEST(ModulatedSources, FmPeriodsSweepBetweenTheTwoWavelengths) {
  const struct {
    float first, second, modulation;
    float shortest, longest;
  } cases[] = {{16, 32, 1024, 16, 32}, {32, 16, 1024, 16, 32}, {20, 60, 4096, 20, 60}, {24, 24, 512, 24, 24}};
  for (const auto& c : cases) {
    freshProgram();
    const float periods = 10000;
    placeSource(kFmSourceType, 5000, 3000,
                {{FmSource::kMinWavelength, c.first},
                 {FmSource::kMaxWavelength, c.second},
                 {FmSource::kModulationPeriod, c.modulation},
                 {FmSource::kDuration, periods}});
    float low = 1e9f, high = 0, lastUp = -1, previous = 0;
    for (int t = 1; t <= 2 * c.modulation; ++t) {
      injectAt(static_cast<float>(t));
      if (previous < 0 && srcValue >= 0) {  // an upward crossing, placed between the two samples
        const float up = static_cast<float>(t) - srcValue / (srcValue - previous);
        if (lastUp >= 0) low = std::min(low, up - lastUp), high = std::max(high, up - lastUp);
        lastUp = up;
      }
      previous = srcValue;
    }
    EXPECT_NEAR(low, c.shortest, 0.3) << c.first << ".." << c.second;
    EXPECT_NEAR(high, c.longest, 0.5) << c.first << ".." << c.second;
    EXPECT_EQ(srcWavelength, (c.first + c.second) / 2);
    const float length = (c.first + c.second) / 2 * periods;
    const double start = patchSum(5000, 3000);
    injectAt(length - 1);
    const double before = patchSum(5000, 3000);
    EXPECT_NE(before, start) << "still emitting one step before the end";
    injectAt(length);
    EXPECT_EQ(patchSum(5000, 3000), before) << "silent once its mean wavelength times its periods have passed";
  }
}

TEST(SourceFaults, NoParameterPutsNaNOrInfinityIntoTheField) {
  struct Case {
    ObjectTypeId type;
    std::initializer_list<ParamValue> params;
  };
  const float inf = INFINITY;
  const Case cases[] = {
      {kPointSourceType, {{PointSource::kWavelength, 0}}},
      {kPointSourceType, {{PointSource::kAmplitude, inf}}},
      {kPointSourceType, {{PointSource::kWavelength, NAN}}},
      {kOffsetSourceType, {{OffsetSource::kOffset, inf}}},
      {kLineSourceType, {{LineSource::kWavelength, 0}, {LineSource::kAmplitude, 1}}},
      {kRotatingSourceType, {{RotatingSource::kTurnPeriod, 0}}},
      {kRotatingSourceType, {{RotatingSource::kWavelength, 0}}},
      {kTranslatingSourceType, {{TranslatingSource::kWavelength, 0}}},
      {kCircularSourceType, {{CircularSource::kSourceCount, NAN}}},
      {kCircularSourceType, {{CircularSource::kWavelength, 0}}},
      {kAmSourceType, {{AmSource::kMaxAmplitude, 0}}},
      {kAmSourceType, {{AmSource::kMinAmplitude, -1}, {AmSource::kMaxAmplitude, 1}}},
      {kAmSourceType, {{AmSource::kModulationPeriod, 0}}},
      {kFmSourceType, {{FmSource::kMinWavelength, 0}}},
      {kFmSourceType, {{FmSource::kModulationPeriod, 0}}},
      {kFmSourceType, {{FmSource::kMinWavelength, 0}, {FmSource::kMaxWavelength, 0}}},
  };
  for (const Case& k : cases) {
    freshProgram();
    placeSource(k.type, 5000, 3000, k.params);
    for (int step = 1; step <= 5; ++step) injectAt(static_cast<float>(step));
    for (int r = 2600; r <= 3400; r += 1)
      for (int c = 4600; c <= 5400; c += 1)
        ASSERT_TRUE(std::isfinite(currentPlane()[cellIndex(r, c)]))
            << kObjectTypes[k.type].typeName << " at " << r << "," << c;
  }
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST(SourceDrive, DopplerDriftMovesEverySource) {
  struct Case {
    ObjectTypeId type;
    std::initializer_list<ParamValue> params;
    float x;  // drive point column at simTime 0 with a drift of 12.75: floor(5000.5 + 12.75) = 5013
  };
  const Case cases[] = {
      {kPointSourceType, {{PointSource::kPhase, 90}}, 5013},
      {kTranslatingSourceType, {{TranslatingSource::kPhase, 90}}, 5013},
      {kRotatingSourceType, {{RotatingSource::kPhase, 90}}, 5013 + 64},
      {kAmSourceType, {{AmSource::kMinAmplitude, 1}, {AmSource::kMaxAmplitude, 1}}, 5013},
  };
  for (const Case& k : cases) {
    freshProgram();
    placeSource(k.type, 5000.5f, 3000, k.params);
    loop.dopplerShift = 12.75f;
    injectAt(0);
    EXPECT_EQ(srcX, k.x) << kObjectTypes[k.type].typeName;
  }
  loop.dopplerShift = 0;
}

}  // namespace
}  // namespace kelp
