// The observer probe: period and amplitude from the zero crossings, the
// 254-step limit, a reset of the run, a moving probe held to the grid, the
// amplitude texts, a single observer object and the display.
#include "scene/observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../render/render_support.h"
#include "../support.h"
#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Clears the probe's state, which only a restart of the program clears.
void freshObserver() {
  freshProgram();
  for (float& s : observerTrace) s = 0.0f;
  crossingToggle = 0;
  lastCrossTime = prevCrossTime = 0.0f;
  measuredPeriod = measuredAmplitude = 0.0f;
  observerRunCrossings = 0;
  observerLastSample = 0.0f;
  scene.observerSlot = 0;
  scene.zoomLevel = 0;
  addObserver();
  objectParam(0, scene.observerSlot) = 4000;
  objectParam(1, scene.observerSlot) = 3000;
}

// Steps the clock and samples a signal written into the probe cell.
template <typename Signal>
void sampleSteps(int steps, Signal signal) {
  for (int i = 0; i < steps; ++i) {
    sweep.parity ^= 1;
    loop.simTime += loop.timeStep;
    int px, py;
    observerCell(px, py);
    currentPlane()[cellIndex(py, px)] = static_cast<float>(signal(loop.simTime));
    sampleObserver();
  }
}

TEST(Observer, PeriodOf20AndAmplitudeOverTheLastPeriod) {
  freshObserver();
  sampleSteps(200, [](double t) { return 0.4 * std::sin(kTwoPi * t / 20 + 0.3); });
  EXPECT_EQ(observerPeriodText(), "20");
  float lo = 1e9f, hi = -1e9f;
  for (int j = 234; j <= 254; ++j) lo = std::fmin(lo, observerTrace[j]), hi = std::fmax(hi, observerTrace[j]);
  EXPECT_EQ(measuredAmplitude, (hi - lo) / 2);
  EXPECT_NEAR(measuredAmplitude, 0.4f, 0.01f);
  const long n = std::lrint(1000.0 * measuredAmplitude);
  EXPECT_EQ(observerAmplitudeText(), "Amp 0." + std::to_string(n));
}

TEST(Observer, LongPeriodsUpdateThePeriodButNotTheAmplitude) {
  freshObserver();
  auto slow = [](double t) { return std::sin(kTwoPi * t / 300 + 0.3); };
  sampleSteps(1000, slow);
  ASSERT_EQ(observerPeriodText(), "300");
  measuredAmplitude = 0.123f;
  measuredPeriod = 0.0f;
  sampleSteps(600, slow);
  EXPECT_EQ(observerPeriodText(), "300");
  EXPECT_EQ(measuredAmplitude, 0.123f);
}

TEST(Observer, ConstantSignKeepsTheLastMeasurement) {
  freshObserver();
  sampleSteps(100, [](double t) { return 0.2 * std::sin(kTwoPi * t / 20 + 0.3); });
  const float period = measuredPeriod, amplitude = measuredAmplitude;
  sampleSteps(300, [](double) { return 0.5; });
  EXPECT_EQ(measuredPeriod, period);
  EXPECT_EQ(measuredAmplitude, amplitude);
}

TEST(Observer, NothingIsShownAfterAResetUntilTwoNewCrossings) {
  freshObserver();
  sampleSteps(100, [](double t) { return 0.2 * std::sin(kTwoPi * t / 20 + 0.3); });
  ASSERT_EQ(observerPeriodText(), "20");
  loop.simTime = 0.0f;  // a reset of the run
  bool seenNegative = false, seenEmpty = false;
  for (int i = 0; i < 60; ++i) {
    sampleSteps(1, [](double t) { return 0.2 * std::sin(kTwoPi * t / 16 + 0.3); });
    seenNegative |= measuredPeriod < 0 || measuredAmplitude < 0;
    seenEmpty |= observerPeriodText().empty() && observerAmplitudeText().empty();
  }
  EXPECT_FALSE(seenNegative);
  EXPECT_TRUE(seenEmpty);
  EXPECT_EQ(observerPeriodText(), "16");
  EXPECT_NE(observerAmplitudeText(), "");
}

// The probe switched off for some 300 steps, with or without a Reset meanwhile,
// and on again: it shows nothing until it has measured again, never a
// period that spans the time it did not watch.
TEST(Observer, SwitchedOnAgainShowsNoPeriodFromBeforeTheBreak) {
  const struct {
    bool resetWhileOff;
    int offSteps;  // 307: the first sample after the break differs in sign from the last before it
  } cases[] = {{true, 300}, {false, 300}, {true, 307}, {false, 307}};
  for (const auto& [resetWhileOff, offSteps] : cases) {
    freshObserver();
    loadToolbar();
    scene.renderEveryStep = 0;
    const int src = placeObject("source ponctuelle", "source", 4000, 3000);
    const float params[] = {20, 1, 0, 0, 0, 0, 10000};
    for (int k = 2; k <= 8; ++k) objectParam(k, src) = params[k - 2];
    scene.objectLastParam[src] = 8;
    objectParam(0, scene.observerSlot) = 4010;
    resetToTimeZero();
    toggleObserver();
    for (int i = 0; i < 120; ++i) mainLoopPass();
    ASSERT_EQ(observerPeriodText(), "20");
    toggleObserver();
    ASSERT_EQ(scene.observerEnabled, 0);
    if (resetWhileOff) resetToTimeZero();
    for (int i = 0; i < offSteps; ++i) mainLoopPass();
    headlessScript({at(24 * 40 + 24, 34, 1), at(24 * 40 + 24, 34, 0)});  // the observer button
    mainLoopPass();
    ASSERT_EQ(scene.observerEnabled, 1);
    EXPECT_EQ(observerPeriodText(), "") << "shown by the repaint of the pass that switched it on";
    headlessReset();
    for (int i = 0; i < 100; ++i) {
      mainLoopPass();
      const std::string shown = observerPeriodText();
      EXPECT_TRUE(shown.empty() || shown == "20") << shown << " after " << i << ", reset " << resetWhileOff << " off " << offSteps;
    }
    EXPECT_EQ(observerPeriodText(), "20");
  }
  scene.renderEveryStep = 1;
}

TEST(Observer, AmplitudeTextsInTheRightDecade) {
  const struct {
    float amplitude;
    const char* text;
  } cases[] = {{0.5f, "Amp 0.500"},   {0.05f, "Amp 0.050"}, {0.005f, "Amp 0.005"}, {0.0999f, "Amp 0.100"},
               {0.01f, "Amp 0.010"},  {0.1f, "Amp 0.100"},  {0.9996f, "Amp 1.000"}, {1.0f, "Amp 1.000"},
               {2.5f, "Amp 2.5"},     {123.456f, "Amp 123.4"}, {0.0012f, ""},       {0.0016f, "Amp 0.002"}};
  observerRunCrossings = 2;
  observerLastSample = loop.simTime;
  for (const auto& c : cases) {
    measuredAmplitude = c.amplitude;
    EXPECT_EQ(observerAmplitudeText(), c.text) << c.amplitude;
  }
}

TEST(Observer, MovingProbeStaysOnTheBorder) {
  freshObserver();
  const int s = scene.observerSlot;
  objectParam(0, s) = 10200.7f, objectParam(1, s) = 100;
  objectParam(2, s) = 0.5f, objectParam(3, s) = -3;
  loop.simTime = 40;
  int px, py;
  observerCell(px, py);
  EXPECT_EQ(px, 10220);
  EXPECT_EQ(py, 2);
  loop.simTime = 100;
  observerCell(px, py);
  EXPECT_EQ(px, 10237);
  EXPECT_EQ(py, 2);
  objectParam(2, s) = 1e30f;  // absurd speeds stay on the border too
  observerCell(px, py);
  EXPECT_EQ(px, 10237);
}

TEST(Observer, SwitchingOnAgainMakesNoSecondObserver) {
  freshObserver();
  EXPECT_EQ(scene.objectCount, 1);
  EXPECT_TRUE(typeIs(scene.observerSlot, "observateur"));
  EXPECT_EQ(scene.objectLastParam[scene.observerSlot], 3);
  EXPECT_EQ(scene.currentObject, scene.observerSlot);
  addObserver();
  addObserver();
  EXPECT_EQ(scene.objectCount, 1);
}

TEST(Observer, PointSourceOfWavelength32) {
  freshObserver();
  const int src = addObject("source ponctuelle", "source");
  objectParam(0, src) = 4000, objectParam(1, src) = 3000;
  const float params[] = {32, 1, 0, 0, 0, 0, 10000};
  for (int k = 2; k <= 8; ++k) objectParam(k, src) = params[k - 2];
  scene.objectLastParam[src] = 8;
  objectParam(0, scene.observerSlot) = 4012;
  clearActiveField();
  resetRegion();
  for (int i = 0; i < 300; ++i) {
    sweep.parity ^= 1;
    loop.simTime += loop.timeStep;
    injectSources();
    sampleObserver();
    advanceField();
    growRegion();
  }
  EXPECT_EQ(observerPeriodText(), "32");
  EXPECT_GT(measuredAmplitude, 0.0f);
}

TEST(Observer, DisplayDrawsTraceTextsAndMarker) {
  freshObserver();
  sampleSteps(300, [](double t) { return 0.4 * std::sin(kTwoPi * t / 20 + 0.3); });
  setDrawPage(0);
  clearPage(0);
  scene.viewX = 4000 - 600, scene.viewY = 3000 - 300;
  scene.zoomLevel = 0;
  scene.currentObject = scene.observerSlot;
  drawObserver();
  float peak = 0;  // the trace's peak fills the 30 pixels either side of its axis
  for (int j = 0; j <= 253; ++j) peak = std::fmax(peak, std::fabs(observerTrace[j]));
  const int y = static_cast<int>(std::nearbyint(30.0 * observerTrace[100] / peak));
  EXPECT_EQ(getPixel(104, 735 - y), 0xFFFFFFu);
  EXPECT_EQ(getPixel(606, 353), 0x00FF00u);  // the marker, green while current
  // the period after "WaveL " and the amplitude, white on the backdrop along row 86
  EXPECT_EQ(textAt(86, 4, 8), "WaveL 20");
  const std::string amplitude = observerAmplitudeText();
  ASSERT_FALSE(amplitude.empty());
  EXPECT_EQ(textAt(86, 21, static_cast<int>(amplitude.size())), amplitude);
}

TEST(Observer, MarkerSitsOnTheProbeAtEveryZoomLevel) {
  struct Case {
    int zoom;
    float viewX, viewY;  // the view's first cell, 600 x 300 screen pixels left of and above the probe
  };
  const Case cases[] = {{-1, 4000 - 1200, 3000 - 600}, {0, 4000 - 600, 3000 - 300}, {1, 4000 - 300, 3000 - 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    freshObserver();
    scene.observerEnabled = 1;
    scene.zoomLevel = c.zoom;
    scene.viewX = c.viewX, scene.viewY = c.viewY;
    scene.currentObject = scene.observerSlot;
    renderView();
    setDrawPage(visiblePage());
    // A circle of radius 6 around screen pixel (600, 300 + 53), green while current.
    for (const auto& [x, y] : {std::pair{606, 353}, std::pair{594, 353}, std::pair{600, 347}, std::pair{600, 359}})
      EXPECT_EQ(getPixel(x, y), 0x00FF00u) << x << "," << y;
  }
}

TEST(Observer, TraceScalesToTheSignal) {
  struct Case {
    double amplitude;  // of a sine of period 20, or a constant when the period is 0
    double period;
    int top, bottom;   // rows the trace reaches
    int maxOnTop;      // most pixels on its top row: a clipped trace would have a flat top
  };
  const Case cases[] = {
      {0.001, 20, 705, 765, 40},  // weak: fills the height instead of a flat line
      {5.0, 20, 705, 765, 40},    // strong: fits instead of being clipped
      {1e-26, 0, 735, 735, 260},  // the resting field: a flat line on the axis
  };
  for (const Case& c : cases) {
    freshObserver();
    sampleSteps(300, [&c](double t) { return c.period > 0 ? c.amplitude * std::sin(kTwoPi * t / c.period + 0.3) : c.amplitude; });
    setDrawPage(0);
    clearPage(0);
    drawObserver();
    int top = 9999, bottom = -1, onTop = 0;
    for (int y = 700; y < 771; ++y)
      for (int x = 3; x < 259; ++x)
        if (getPixel(x, y) == 0xFFFFFFu) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int x = 3; x < 259; ++x) onTop += getPixel(x, top) == 0xFFFFFFu;
    EXPECT_NEAR(top, c.top, 1) << c.amplitude;
    EXPECT_NEAR(bottom, c.bottom, 1) << c.amplitude;
    EXPECT_LE(onTop, c.maxOnTop) << c.amplitude;
  }
}

TEST(Observer, FrequencyInCyclesPerStepFollowsThePeriod) {
  const struct {
    float period;
    int crossings;
    const char* text;
  } cases[] = {{32, 2, "0.03125"}, {20, 2, "0.05"}, {3, 2, "0.3333"}, {254, 2, "0.003937"}, {32, 1, ""}, {-5, 2, ""}};
  for (const auto& c : cases) {
    measuredPeriod = c.period;
    observerRunCrossings = c.crossings;
    EXPECT_EQ(observerFrequencyText(), c.text) << c.period;
  }
}

}  // namespace
}  // namespace kelp
