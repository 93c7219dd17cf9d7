// The source types side by side: each drive against its formula in the
// field it writes, the add commands' defaults and sequence, the trigger
// rules, the Doppler drift, the oblique line with its taper, polarity and
// writable band, the circular source's tilt, spin and triggers, and the
// period seen far from each source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../support.h"
#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/observer.h"
#include "scene/sources.h"

namespace kelp {
namespace {

// Most checks here place a source, set the clock and call injectSources directly, then read the
// cells it wrote, so a drive is tested without waiting for waves to travel; the last test runs the
// main loop instead and measures a period at an observer. Deposits are read from the current
// plane, while the waves that release a trigger are put into the destination plane. A source
// spreads its deposit over a patch reaching two cells each way from its drive point. Fields,
// trigger states and clock are global, so a result must be read before the next freshProgram.
constexpr double kTwoPi = 6.28318530717959;
constexpr double kDeg = 0.0174532925199433;
constexpr int kCx = 5000, kCy = 3000;  // drive point of the sources placed at (5000.5, 3000.5)

// Puts a source of a type at (5000.5, 3000.5) with its defaults and the given values, and arms it.
int putSource(ObjectTypeId type, const std::vector<ParamValue>& values, float x = 5000.5f, float y = 3000.5f) {
  const int slot = putObject(type, x, y);
  for (const ParamValue& v : values) objectParam(v.k, slot) = v.value;
  // Armed means that the trigger state holds kFieldFloor; a source with a trigger level then waits
  // for a wave to reach it.
  armTriggers();
  return slot;
}

// The field the current plane holds at a cell, the floor removed.
double fieldAt(int x, int y) { return static_cast<double>(currentPlane()[cellIndex(y, x)]) - kFieldFloor; }
// Sets a cell of the current plane back to the floor.
void clearCell(int x, int y) { currentPlane()[cellIndex(y, x)] = kFieldFloor; }

// Injects every source once at a simulation time.
void injectAt(float t) {
  // The clock is set, not advanced, so a test can jump to any time; whatever it put into the
  // planes before is still there for the injection.
  loop.simTime = t;
  injectSources();
}

// The table is indexed by whole wavelengths from 16 to 192; values outside take the entry at the
// nearer end, so 10 reads entry 16.
double gainOf(double lambda) { return wavelengthGain[static_cast<int>(std::nearbyint(std::clamp(lambda, 16.0, 192.0)))]; }

// A source does not write its signal but the change of the signal over the last time unit,
// weighted by the centre of the deposit kernel and divided by the gain for its wavelength.
TEST(SourceTables, EachDriveWritesItsFormulaIntoThePatchCentre) {
  struct Case {
    ObjectTypeId type;
    std::vector<ParamValue> params;
    double lambda;                  // for the gain
    std::function<double(double)> f;  // the signal at drive time tau
  };
  // The wavelength also serves as the period in time units, so wavelength 40 advances the sine by
  // 9 degrees per unit. For the phase of 30 degrees at time 5, the signal goes from 0.7 sin 66 =
  // 0.639 to 0.7 sin 75 = 0.676, a change of 0.037.
  const double w = kTwoPi / 40;
  const auto sine = [w](double tau) { return 0.7 * std::sin(w * tau + 30 * kDeg); };
  // Zero radius, width and speed bring each type down to one drive point at the centre, so the
  // same cell can be checked for all of them. The taper of the line is switched off as well, since
  // it would change the amplitude there.
  const Case cases[] = {
      {kPointSourceType,
       {{PointSource::kWavelength, 40}, {PointSource::kAmplitude, 0.7f}, {PointSource::kPhase, 30}},
       40,
       sine},
      {kRotatingSourceType,
       {{RotatingSource::kXRadius, 0},
        {RotatingSource::kYRadius, 0},
        {RotatingSource::kWavelength, 40},
        {RotatingSource::kAmplitude, 0.7f},
        {RotatingSource::kPhase, 30}},
       40,
       sine},
      {kTranslatingSourceType,
       {{TranslatingSource::kXSpeed, 0},
        {TranslatingSource::kWavelength, 40},
        {TranslatingSource::kAmplitude, 0.7f},
        {TranslatingSource::kPhase, 30}},
       40,
       sine},
      {kCircularSourceType,
       {{CircularSource::kXRadius, 0},
        {CircularSource::kYRadius, 0},
        {CircularSource::kSourceCount, 1},
        {CircularSource::kWavelength, 40},
        {CircularSource::kTurnRate, 0},
        {CircularSource::kAmplitude, 0.7f}},
       40,
       [w](double tau) { return 0.7 * std::sin(w * tau); }},
      {kLineSourceType,
       {{LineSource::kWidth, 0},
        {LineSource::kWavelength, 40},
        {LineSource::kAmplitude, 0.7f},
        {LineSource::kApodisation, 0}},
       40,
       [w](double tau) { return 0.7 * std::sin(w * tau); }},
      // depth (1.5 - 0.5) / (1.5 + 0.5) = 0.5 around the mean amplitude 1
      {kAmSourceType,
       {{AmSource::kWavelength, 40},
        {AmSource::kMinAmplitude, 0.5f},
        {AmSource::kMaxAmplitude, 1.5f},
        {AmSource::kModulationPeriod, 300}},
       40,
       [w](double tau) { return std::sin(w * tau) * (0.5 * std::sin(kTwoPi / 300 * tau) + 1); }},
  };
  for (const Case& c : cases) {
    freshProgram();
    putSource(c.type, c.params);
    // These times lie 5, 37 and 20 time units into a period of 40, so both signs of the signal's
    // change are met.
    for (float t : {5.0f, 37.0f, 100.0f}) {
      // Puts the cell back to the floor, so that it holds this injection alone and not the one
      // from the time before.
      clearCell(kCx, kCy);
      injectAt(t);
      const double want = depositKernel[2][2] * (c.f(t) - c.f(t - 1)) / gainOf(c.lambda);
      // The relative part allows for single precision; the small constant keeps the limit above
      // zero when the expected change is close to nothing.
      EXPECT_NEAR(fieldAt(kCx, kCy), want, 1e-4 * std::fabs(want) + 1e-9)
          << kObjectTypes[c.type].typeName << " at " << t;
    }
  }
}

// Starts each command from a used program, with another object, a disturbed field and a running
// clock, so that the restart leaves something to see.
TEST(SourceTables, AddCommandsWriteTheirDefaultsAndRestartTheRun) {
  struct Case {
    void (*add)();
    const char* type;
    std::vector<float> defaults;  // parameters 2..last
  };
  const Case cases[] = {
      {addPointSource, "source ponctuelle", {32, 1, 0, 0, 0, 0, 10000}},
      {addOffsetSource, "source offset", {0.5f, 0}},
      {addLineSource, "sources alignees", {200, 90, 16, 0.075f, 0, 0, 1}},
      {addRotatingSource, "source en rotation", {64, 64, 512, 1024, 2, 0, 0, 0, 0, 10000}},
      {addTranslatingSource, "source en translation", {0.25f, 0, 32, 1, 0, 0, 0, 0, 10000}},
      {addCircularSource, "source circulaire", {300, 300, 200, 96, 2, 180, 0, 0.1f, 0, 0, 0, 10000}},
      {addAmSource, "source AM", {16, 0, 2, 256, 0, 0, 0, 10000}},
      {addFmSource, "source FM", {16, 32, 1024, 1, 0, 0, 0, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    freshProgram();
    // With slot 1 taken, the new source has to land in slot 2; a command that always wrote to the
    // first slot would fail.
    placeObject("surface plane", "objet", 5100, 3580);  // an object before it
    fieldA[cellIndex(3580, 5100)] = 0.3f;
    fieldB[cellIndex(3580, 5100)] = -0.3f;
    loop.simTime = 50;
    loop.stepCount = 50;
    c.add();
    ASSERT_EQ(scene.objectCount, 2);
    EXPECT_TRUE(typeIs(2, c.type));
    EXPECT_TRUE(kindIs(2, "source"));
    // Parameters 0 and 1 are the position, so seven defaults end at parameter 8.
    EXPECT_EQ(scene.objectLastParam[2], static_cast<int>(c.defaults.size()) + 1);
    for (size_t k = 0; k < c.defaults.size(); ++k) EXPECT_EQ(objectParam(static_cast<int>(k) + 2, 2), c.defaults[k]) << k + 2;
    EXPECT_EQ(scene.currentObject, 2);
    EXPECT_EQ(fieldA[cellIndex(3580, 5100)], kFieldFloor) << "the active field is cleared";
    EXPECT_EQ(fieldB[cellIndex(3580, 5100)], kFieldFloor);
    EXPECT_EQ(loop.simTime, 0.0f);
    EXPECT_EQ(loop.stepCount, 0);
    EXPECT_EQ(triggerState[2][0], kFieldFloor) << "a new source starts armed";
    // The position chosen by the command is not fixed here; it only has to lie strictly inside the
    // active region.
    const float x = objectParam(0, 2), y = objectParam(1, 2);
    EXPECT_TRUE(activeRegion.colMin < x && x < activeRegion.colMax && activeRegion.rowMin < y && y < activeRegion.rowMax)
        << "the region is reset around the sources";
  }
}

// Follows triggerState through its values: kFieldFloor while armed, the release time while
// emitting, and a negative number while a point source rests. The other types keep their release
// time for good, so they emit once.
TEST(SourceTables, OnlyPointSourcesRestAndRearm) {
  struct Case {
    ObjectTypeId type;
    std::vector<ParamValue> params;  // trigger level 0.01, emission of 20 time units
    bool rearms;
    bool holds;  // keeps writing after its emission (the offset source)
  };
  // The duration counts wavelengths: 1 at wavelength 20 gives an emission of 20 time units. A
  // source released at time 2 is thus done by 30, where the first check stands, and a point source
  // has also finished its rest of equal length by 50.
  const Case cases[] = {
      {kPointSourceType,
       {{PointSource::kWavelength, 20}, {PointSource::kTrigLevel, 0.01f}, {PointSource::kDuration, 1}},
       true,
       false},
      {kRotatingSourceType,
       {{RotatingSource::kXRadius, 0},
        {RotatingSource::kYRadius, 0},
        {RotatingSource::kWavelength, 20},
        {RotatingSource::kAmplitude, 1},
        {RotatingSource::kTrigLevel, 0.01f},
        {RotatingSource::kDuration, 1}},
       false,
       false},
      {kTranslatingSourceType,
       {{TranslatingSource::kXSpeed, 0},
        {TranslatingSource::kWavelength, 20},
        {TranslatingSource::kTrigLevel, 0.01f},
        {TranslatingSource::kDuration, 1}},
       false,
       false},
      {kCircularSourceType,
       {{CircularSource::kXRadius, 0},
        {CircularSource::kYRadius, 0},
        {CircularSource::kSourceCount, 1},
        {CircularSource::kWavelength, 20},
        {CircularSource::kTurnRate, 0},
        {CircularSource::kAmplitude, 1},
        {CircularSource::kTrigLevel, 0.01f},
        {CircularSource::kDuration, 1}},
       false,
       false},
      {kAmSourceType,
       {{AmSource::kWavelength, 20},
        {AmSource::kMinAmplitude, 0.5f},
        {AmSource::kMaxAmplitude, 1.5f},
        {AmSource::kModulationPeriod, 300},
        {AmSource::kTrigLevel, 0.01f},
        {AmSource::kDuration, 1}},
       false,
       false},
      {kFmSourceType,
       {{FmSource::kMinWavelength, 20},
        {FmSource::kMaxWavelength, 20},
        {FmSource::kModulationPeriod, 300},
        {FmSource::kTrigLevel, 0.01f},
        {FmSource::kDuration, 1}},
       false,
       false},
      {kOffsetSourceType, {{OffsetSource::kTrigLevel, 0.01f}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kObjectTypes[c.type].typeName);
    freshProgram();
    const int slot = putSource(c.type, c.params, kCx, kCy);
    injectAt(1);
    EXPECT_EQ(triggerState[slot][0], kFieldFloor) << "armed while the field is quiet";
    // The trigger looks at the destination plane, not at the plane the deposits are read from, so
    // the wave has to be put there.
    destinationPlane()[cellIndex(kCy, kCx)] = 0.5f;  // a wave reaches the source
    injectAt(2);
    EXPECT_EQ(triggerState[slot][0], 2.0f) << "released at the time the wave came";
    // The wave is taken away again; if it stayed, a point source would be released anew as soon as
    // it was armed, and the check for kFieldFloor at time 50 would fail.
    destinationPlane()[cellIndex(kCy, kCx)] = kFieldFloor;
    for (int t = 3; t <= 30; ++t) injectAt(static_cast<float>(t));
    if (c.rearms) {
      EXPECT_LT(triggerState[slot][0], 0.0f) << "resting after its emission";
    } else {
      EXPECT_EQ(triggerState[slot][0], 2.0f);
    }
    for (int t = 31; t <= 50; ++t) injectAt(static_cast<float>(t));
    EXPECT_EQ(triggerState[slot][0], c.rearms ? kFieldFloor : 2.0f) << "armed again after one more emission length";
    // Earlier injections have left deposits in this cell, so it is emptied to show whether the
    // injection at 51 writes anything.
    clearCell(kCx, kCy);
    injectAt(51);
    // The point source is armed but finds a quiet field, the other timed sources are finished, and
    // only the offset source still writes.
    EXPECT_EQ(fieldAt(kCx, kCy) != 0, c.holds) << "writes after its emission";
  }
}

// Checks for each type that the shift is added to the column of the drive point and leaves the row
// alone.
TEST(SourceTables, DopplerDriftMovesEveryType) {
  const struct {
    ObjectTypeId type;
    std::vector<ParamValue> params;
  } cases[] = {
      {kPointSourceType, {{PointSource::kWavelength, 40}, {PointSource::kPhase, 30}}},
      {kLineSourceType,
       {{LineSource::kWidth, 0},
        {LineSource::kWavelength, 40},
        {LineSource::kAmplitude, 1},
        {LineSource::kApodisation, 0}}},
      {kRotatingSourceType,
       {{RotatingSource::kXRadius, 0},
        {RotatingSource::kYRadius, 0},
        {RotatingSource::kWavelength, 40},
        {RotatingSource::kAmplitude, 1},
        {RotatingSource::kPhase, 30}}},
      {kTranslatingSourceType,
       {{TranslatingSource::kXSpeed, 0}, {TranslatingSource::kWavelength, 40}, {TranslatingSource::kPhase, 30}}},
      {kCircularSourceType,
       {{CircularSource::kXRadius, 0},
        {CircularSource::kYRadius, 0},
        {CircularSource::kSourceCount, 1},
        {CircularSource::kWavelength, 40},
        {CircularSource::kTurnRate, 0},
        {CircularSource::kAmplitude, 1}}},
      {kAmSourceType,
       {{AmSource::kWavelength, 40},
        {AmSource::kMinAmplitude, 0.5f},
        {AmSource::kMaxAmplitude, 1.5f},
        {AmSource::kModulationPeriod, 300}}},
      {kFmSourceType,
       {{FmSource::kMinWavelength, 40},
        {FmSource::kMaxWavelength, 40},
        {FmSource::kModulationPeriod, 300},
        {FmSource::kDuration, 10000}}},
      {kOffsetSourceType, {}},
  };
  for (const auto& c : cases) {
    freshProgram();
    putSource(c.type, c.params);
    loop.dopplerShift = 12.75f;  // floor(5000.5 + 12.75) = 5013
    injectAt(5);
    // The patch around column 5013 begins at 5011, so the unshifted column 5000 lies well outside
    // it and must stay at the floor.
    EXPECT_NE(fieldAt(kCx + 13, kCy), 0.0) << kObjectTypes[c.type].typeName;
    EXPECT_EQ(fieldAt(kCx, kCy), 0.0) << kObjectTypes[c.type].typeName;
  }
  // The shift is kept in the global loop state, so it is put back for the tests that follow.
  loop.dopplerShift = 0;
}

// The written cells of one line source injected at a time into a quiet field.
struct LineRun {
  std::vector<ParamValue> params;
  // At wavelength 40, time 5 is 45 degrees into the sine, where the signal is clearly above zero.
  float t = 5;
  LineRun& run(int x, int y) {
    // Starts over on each run, so the field holds this one line only and the cells of an earlier
    // run are gone.
    freshProgram();
    putSource(kLineSourceType, params, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    injectAt(t);
    return *this;
  }
};

TEST(SourceTables, ObliqueLineRunsBetweenItsRoundedEnds) {
  // Width 40 at 30 degrees: h = 20, ends (cx - 17, cy + 10) and (cx + 17, cy - 10).
  LineRun line{{{LineSource::kWidth, 40},
                {LineSource::kInclin, 30},
                {LineSource::kWavelength, 40},
                {LineSource::kAmplitude, 1},
                {LineSource::kApodisation, 0}}};
  line.run(kCx, kCy);
  // 20 cos 30 = 17.3 rounds to 17 and the patch adds two cells, so column 19 is the outermost one
  // written. The mirrored cells checked below would be filled if the line sloped the other way.
  EXPECT_NE(fieldAt(kCx + 19, kCy - 10), 0.0) << "the raised end lies to the right";
  EXPECT_EQ(fieldAt(kCx + 19, kCy + 10), 0.0);
  EXPECT_NE(fieldAt(kCx - 19, kCy + 10), 0.0);
  EXPECT_EQ(fieldAt(kCx - 19, kCy - 10), 0.0);
  EXPECT_EQ(fieldAt(kCx + 20, kCy - 10), 0.0) << "nothing beyond the end's patch";
  // Both values are saved now, because the tapered run below clears the field.
  const double plainCentre = fieldAt(kCx, kCy), plainEnd = fieldAt(kCx + 19, kCy - 10);
  // The taper parameter is not given here, so its default of 1 leaves the taper on; otherwise the
  // line is the same as the plain one.
  LineRun tapered{{{LineSource::kWidth, 40},
                   {LineSource::kInclin, 30},
                   {LineSource::kWavelength, 40},
                   {LineSource::kAmplitude, 1}}};
  tapered.run(kCx, kCy);
  // Dividing by the plain line removes kernel, gain and signal, which are the same in both runs,
  // and leaves the taper factor alone.
  EXPECT_NEAR(fieldAt(kCx, kCy) / plainCentre, 1.333, 0.03) << "the centre is raised";
  EXPECT_LT(fieldAt(kCx + 19, kCy - 10) / plainEnd, 0.2) << "the ends are tapered";
}

TEST(SourceTables, LinePolarityKeepsItsHalfWave) {
  struct Case {
    int polarity;
    float t;  // 5: the sine is positive, 25: negative (wavelength 40)
    bool writes;
  };
  // Polarity 0 lets both half waves through, 1 only the positive and 2 only the negative one.
  // Times 5 and 25 are half a period apart, at 45 and 225 degrees.
  const Case cases[] = {{0, 5, true}, {0, 25, true}, {1, 5, true}, {1, 25, false}, {2, 5, false}, {2, 25, true}};
  for (const Case& c : cases) {
    LineRun line{{{LineSource::kWidth, 10},
                  {LineSource::kInclin, 0},
                  {LineSource::kWavelength, 40},
                  {LineSource::kAmplitude, 1},
                  {LineSource::kPolarity, static_cast<float>(c.polarity)},
                  {LineSource::kApodisation, 0}},
                 c.t};
    line.run(kCx, kCy);
    EXPECT_EQ(fieldAt(kCx, kCy) != 0, c.writes) << "polarity " << c.polarity << " at " << c.t;
  }
}

TEST(SourceTables, LineWritesOnlyInsideTheWritableBand) {
  struct Case {
    float inclination;  // 90 vertical, 0 horizontal
    int cx, cy;
    int inX, inY, outX, outY;  // the last written cell and the first skipped one
  };
  // Each line reaches past the limit it tests, so the limit ends it and not its width: centred on
  // row 200 with width 20 it would begin at row 190, but the first row written is 195. The cases
  // give a band of rows 195 to 6972 and columns 195 to 10044.
  const Case cases[] = {
      {90, kCx, 200, kCx, 195, kCx, 194},     {90, kCx, 6965, kCx, 6972, kCx, 6973},
      {0, 200, kCy, 195, kCy, 194, kCy},      {0, 10040, kCy, 10044, kCy, 10045, kCy},
  };
  for (const Case& c : cases) {
    LineRun line{{{LineSource::kWidth, 20},
                  {LineSource::kInclin, c.inclination},
                  {LineSource::kWavelength, 40},
                  {LineSource::kAmplitude, 1},
                  {LineSource::kApodisation, 0}}};
    line.run(c.cx, c.cy);
    EXPECT_NE(fieldAt(c.inX, c.inY), 0.0) << c.inX << "," << c.inY;
    EXPECT_EQ(fieldAt(c.outX, c.outY), 0.0) << c.outX << "," << c.outY;
  }
}

// The angle of the emitter is the tilt plus spin times time: 60 + 2 * 10 = 80 degrees in the last
// case.
TEST(SourceTables, CircularEmittersFollowTiltAndSpin) {
  struct Case {
    float tilt, spin, t;  // degrees, degrees per time unit, time
    float x, y;           // the drive point of the one emitter, radius 50
  };
  // The offset from the centre loses its fraction and is not rounded: 50 cos 20 = 46.98 counts as
  // 46, and 50 cos 80 = 8.68 as 8.
  const Case cases[] = {
      {0, 0, 5, kCx + 50, kCy},
      {60, 0, 5, kCx + 25, kCy + 43},  // 50 cos 60, 50 sin 60 = 43.3
      {0, 2, 10, kCx + 46, kCy + 17},  // 20 degrees after ten time units
      {60, 2, 10, kCx + 8, kCy + 49},  // 80 degrees
  };
  for (const Case& c : cases) {
    freshProgram();
    putSource(kCircularSourceType, {{CircularSource::kXRadius, 50},
                                    {CircularSource::kYRadius, 50},
                                    {CircularSource::kSourceCount, 1},
                                    {CircularSource::kWavelength, 40},
                                    {CircularSource::kTurnRate, c.spin},
                                    {CircularSource::kInclin, c.tilt},
                                    {CircularSource::kAmplitude, 1}});
    injectAt(c.t);
    // srcX and srcY are globals that hold a single drive point, so the source has just one emitter
    // here and the value read can only be its own.
    EXPECT_EQ(srcX, c.x) << c.tilt << " " << c.spin;
    EXPECT_EQ(srcY, c.y) << c.tilt << " " << c.spin;
    EXPECT_NE(fieldAt(static_cast<int>(c.x), static_cast<int>(c.y)), 0.0);
  }
}

// Each emitter has its own entry in triggerState, the second index being its number. The sector is
// left at its default of 180 degrees, which two emitters share in steps of 90.
TEST(SourceTables, CircularEmittersTriggerOneByOne) {
  freshProgram();
  // Two emitters 90 degrees apart: at angle 0 (cx + 50, cy) and at 90 (about cx, cy + 50).
  const int slot = putSource(kCircularSourceType, {{CircularSource::kXRadius, 50},
                                                   {CircularSource::kYRadius, 50},
                                                   {CircularSource::kSourceCount, 2},
                                                   {CircularSource::kWavelength, 40},
                                                   {CircularSource::kTurnRate, 0},
                                                   {CircularSource::kAmplitude, 1},
                                                   {CircularSource::kTrigLevel, 0.01f}});
  destinationPlane()[cellIndex(kCy, kCx + 50)] = 0.5f;
  injectAt(1);
  EXPECT_EQ(triggerState[slot][0], 1.0f);
  EXPECT_EQ(triggerState[slot][1], kFieldFloor) << "the second emitter waits for its own wave";
  // The cosine of 90 degrees does not come out as exactly zero, so the drive point may fall on
  // either side of the centre column; both cells are raised to meet it wherever it lands.
  for (int x = kCx - 1; x <= kCx; ++x) destinationPlane()[cellIndex(kCy + 50, x)] = 0.5f;
  injectAt(2);
  // The first emitter's cell is still raised, yet its release time stays at 1: a wave that lasts
  // does not restart an emission.
  EXPECT_EQ(triggerState[slot][0], 1.0f);
  EXPECT_EQ(triggerState[slot][1], 2.0f);
}

TEST(SourceTables, PeriodFarFromEachSourceIsItsWavelength) {
  const struct {
    ObjectTypeId type;
    std::vector<ParamValue> params;  // wavelength 40
  } cases[] = {
      {kPointSourceType, {{PointSource::kWavelength, 40}}},
      {kLineSourceType,
       {{LineSource::kWidth, 20},
        {LineSource::kWavelength, 40},
        {LineSource::kAmplitude, 1},
        {LineSource::kApodisation, 0}}},
      {kRotatingSourceType,
       {{RotatingSource::kXRadius, 0},
        {RotatingSource::kYRadius, 0},
        {RotatingSource::kWavelength, 40},
        {RotatingSource::kAmplitude, 1}}},
      {kTranslatingSourceType, {{TranslatingSource::kXSpeed, 0}, {TranslatingSource::kWavelength, 40}}},
      {kCircularSourceType,
       {{CircularSource::kXRadius, 0},
        {CircularSource::kYRadius, 0},
        {CircularSource::kSourceCount, 1},
        {CircularSource::kWavelength, 40},
        {CircularSource::kTurnRate, 0},
        {CircularSource::kAmplitude, 1}}},
      {kAmSourceType,
       {{AmSource::kWavelength, 40},
        {AmSource::kMinAmplitude, 0.5f},
        {AmSource::kMaxAmplitude, 1.5f},
        {AmSource::kModulationPeriod, 400}}},
  };
  for (const auto& c : cases) {
    // Everything below has to be set up again for each type, since the scene starts anew here.
    freshProgram();
    addObserver();
    // 60 cells from the source is one and a half wavelengths, and both stand on the same row.
    objectParam(0, scene.observerSlot) = kCx + 60;
    objectParam(1, scene.observerSlot) = kCy;
    scene.observerEnabled = 1;
    // Spares the drawing of each of the 400 passes; only the measured period matters.
    scene.renderEveryStep = 0;
    putSource(c.type, c.params);
    clearActiveField();
    // The region is built around the sources, so this has to come after the source has been
    // placed.
    resetRegion();
    for (int i = 0; i < 400; ++i) mainLoopPass();
    // The factor of the AM source stays between 0.5 and 1.5 and so does not reach zero; its signal
    // crosses zero where the plain sine does, and 40 is expected for it too.
    EXPECT_NEAR(measuredPeriod, 40.0f, 1.5f) << kObjectTypes[c.type].typeName;
    EXPECT_EQ(observerRunCrossings, 2) << kObjectTypes[c.type].typeName;
  }
  // Both switches belong to the global scene, so they are put back for whatever runs next.
  scene.observerEnabled = 0;
  scene.renderEveryStep = 1;
}

}  // namespace
}  // namespace kelp
