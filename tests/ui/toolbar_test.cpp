// The toolbar's press rules, button edges, tooltips, the commands that only
// flag or toggle, the auto-capture answers, and the button bitmaps.
#include "ui/toolbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "script.h"
#include "../support.h"
#include "core/loop.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "ui/commands.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// A scripted mouse state with no key held.
// A point inside button i.
int xOf(int i) { return 24 * i + 16 + 8; }
constexpr int kY = 34;
constexpr int kGrid = 8;  // "Grid On/Off", a plain toggle

class Toolbar : public ::testing::Test {
 protected:
  // The state is reset first, since the lines after it override parts of it. Clearing the page
  // comes before loadToolbar, so whatever loading puts on page 0 stays there for the pixel checks.
  void SetUp() override {
    freshProgram();
    headlessSetClockTick(0.0);
    scene.lastZoomLevel = scene.zoomLevel;
    lastMouseWheel = 0;
    statusShown = "";
    setDrawPage(0);
    setVisiblePage(0);
    clearPage(0x000000);
    loadToolbar();
  }
  // Runs one poll over a script.
  void poll(const std::vector<ScriptStep>& steps) {
    headlessReset();
    headlessScript(steps);
    pollInput();
  }
};

TEST_F(Toolbar, PressMovedOffAndReleasedOutsideRunsNothing) {
  // The drag goes from x 216 to 256, the first column of button 10, so the release lands on
  // another button rather than on empty space.
  poll({at(xOf(kGrid), kY, 1), at(xOf(kGrid) + 40, kY, 1), at(xOf(kGrid) + 40, kY, 0)});
  EXPECT_EQ(scene.gridShown, 0);
  EXPECT_EQ(toolbarButtons[kGrid].clicked, 0);
  EXPECT_EQ(toolbarButtons[kGrid].highlighted, 0);
}

TEST_F(Toolbar, PressThatComesBackAndIsReleasedInsideRunsTheCommand) {
  const int x0 = 24 * kGrid + 16;
  Image before;
  // Takes the 22 x 22 inside and leaves out the one pixel frame, which changes colour under the
  // pointer and would spoil the comparison below.
  grabImage(before, x0 + 1, 25, 22, 22);
  // With x0 = 208 the pointer presses at 216, leaves to (203, 64) with the button held, and comes
  // back to (211, 30) before the release. The place of the release decides, not the excursion.
  poll({at(xOf(kGrid), kY, 1), at(x0 - 5, kY + 30, 1), at(x0 + 3, 30, 1), at(x0 + 3, 30, 0)});
  EXPECT_EQ(scene.gridShown, 1);
  EXPECT_EQ(toolbarButtons[kGrid].highlighted, 1);
  Image after;
  grabImage(after, x0 + 1, 25, 22, 22);
  EXPECT_EQ(after.pixels, before.pixels) << "the pressed look is undone after the click";
  EXPECT_EQ(getPixel(x0, 24), 0xFFFFFFu) << "white hover frame after the click";
}

// The grid's last row of dots lies on the panel's top row, below the view:
// switching the grid off through its button puts that row back as it was.
TEST_F(Toolbar, GridOffLeavesNoDotsBelowTheView) {
  for (int mode : {0, 2, 4}) {
    scene.colourMode = mode;
    buildPalette();
    renderView();
    setDrawPage(0);
    // A marker colour across row 773 lets any dot, and any incomplete restore, show up as a
    // changed pixel.
    for (int x = 0; x < kScreenWidth; ++x) setPixel(x, 773, 0x123456);
    poll({at(xOf(kGrid), kY, 1), at(xOf(kGrid), kY, 0)});
    ASSERT_EQ(scene.gridShown, 1);
    EXPECT_NE(getPixel(16, 773), 0x123456u) << "a dot on the panel's top row while the grid is on";
    poll({at(xOf(kGrid), kY, 1), at(xOf(kGrid), kY, 0)});
    ASSERT_EQ(scene.gridShown, 0);
    int dotted = 0;
    for (int x = 0; x < kScreenWidth; ++x) dotted += getPixel(x, 773) != 0x123456u;
    EXPECT_EQ(dotted, 0) << "mode " << mode;
  }
}

TEST_F(Toolbar, RightOrBothButtonsOnlyKeepTheHoverFrame) {
  // Button values are bits, 1 for left and 2 for right, so 3 includes the left button and still
  // must not count as a press.
  for (int buttons : {2, 3}) {
    poll({at(xOf(kGrid), kY, buttons), at(xOf(kGrid), kY, 0)});
    EXPECT_EQ(scene.gridShown, 0) << buttons;
    EXPECT_EQ(toolbarButtons[kGrid].highlighted, 1) << buttons;
    EXPECT_EQ(statusShown, "Grid On/Off");
  }
}

// Button 0 covers x 16 to 39 and button 1 starts at 24 * 1 + 16 = 40, so one pixel of movement
// must hand over highlight, tooltip and frame.
TEST_F(Toolbar, NeighbouringButtonsMeetBetween39And40) {
  poll({at(39, kY, 0)});
  EXPECT_EQ(toolbarButtons[0].highlighted, 1);
  EXPECT_EQ(toolbarButtons[1].highlighted, 0);
  EXPECT_EQ(statusShown, "New project");
  poll({at(40, kY, 0)});
  EXPECT_EQ(toolbarButtons[0].highlighted, 0);
  EXPECT_EQ(toolbarButtons[1].highlighted, 1);
  EXPECT_EQ(statusShown, "Download a project");
  EXPECT_EQ(getPixel(16, 24), 0u) << "the frame of button 0 is black again";
}

TEST_F(Toolbar, SeparatorsNeverReact) {
  for (int i : {3, 7, 18, 21, 39, 41, 45, 50}) {
    poll({at(xOf(i), kY, 1), at(xOf(i), kY, 0)});
    EXPECT_TRUE(isToolbarSeparator(i));
    EXPECT_EQ(toolbarButtons[i].highlighted, 0) << i;
    EXPECT_EQ(statusShown, "") << i;
  }
}

TEST_F(Toolbar, TooltipsFollowTheSettings) {
  struct Case {
    int button;
    std::string tooltip;
  };
  // The values in parentheses are the state that freshProgram leaves, and the texts are compared
  // letter for letter, so a wording change in the program has to be repeated here.
  const Case cases[] = {
      {2, "Save the project"},
      {5, "Pause"},
      {9, "Draw objects (now=Off)"},
      {13, "Draw the power in red color"},
      {27, "Ajoute a rotational motion source"},
      {40, "Enable the observer"},
      {42, "Reaction index of the aera (now=1)"},
      {43, "Waves attenuation coefficient (now=1)"},
      {44, "Doppler effect (now v/c=0)"},
      {51, "About this programme"},
  };
  for (const Case& c : cases) {
    poll({at(xOf(c.button), kY, 0)});
    EXPECT_EQ(statusShown, c.tooltip) << c.button;
  }
  loop.paused = 1;
  scene.drawObjects = 1;
  poll({at(xOf(5), kY, 0)});
  EXPECT_EQ(statusShown, "Resume");
  poll({at(xOf(9), kY, 0)});
  EXPECT_EQ(statusShown, "Draw objects (now=On)");
  loop.paused = 0;
}

TEST_F(Toolbar, AmplitudeColourTooltipsHideWhilePausedButClicksWork) {
  loop.paused = 1;
  for (int i : {10, 11, 12}) {
    poll({at(xOf(i), kY, 1), at(xOf(i), kY, 0)});
    EXPECT_EQ(statusShown, "") << i;
    EXPECT_EQ(scene.colourMode, i - 10);
  }
  poll({at(xOf(13), kY, 0)});
  EXPECT_EQ(statusShown, "Draw the power in red color");
  loop.paused = 0;
}

TEST_F(Toolbar, RequestsWaitForTheMainLoop) {
  const struct {
    int button;
    int* flag;
  } cases[] = {{1, &loop.loadRequested}, {2, &loop.saveRequested}, {46, &loop.captureRequested}};
  for (const auto& c : cases) {
    *c.flag = 0;
    // pollInput runs here without the main loop, so a raised flag stays at 1 for the check.
    // Clearing it on both sides of the click keeps the cases apart.
    poll({at(xOf(c.button), kY, 1), at(xOf(c.button), kY, 0)});
    EXPECT_EQ(*c.flag, 1) << c.button;
    *c.flag = 0;
  }
}

TEST_F(Toolbar, ResetReturnsTheRunToTimeZero) {
  loop.stepCount = 500;
  loop.simTime = 500.0f;
  poll({at(xOf(4), kY, 1), at(xOf(4), kY, 0)});
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(loop.simTime, 0.0f);
}

TEST_F(Toolbar, PauseAndAboutToggle) {
  poll({at(xOf(5), kY, 1), at(xOf(5), kY, 0)});
  EXPECT_EQ(loop.paused, 1);
  poll({at(xOf(5), kY, 1), at(xOf(5), kY, 0)});
  EXPECT_EQ(loop.paused, 0);
  poll({at(xOf(51), kY, 1), at(xOf(51), kY, 0)});
  EXPECT_EQ(view.aboutShown, 1);
}

TEST_F(Toolbar, AddButtonsAddTheirObject) {
  const struct {
    int button;
    const char* kind;
  } cases[] = {{23, "source"}, {31, "objet"}, {32, "objet"}, {33, "objet"}, {34, "objet"}, {36, "attenuateur"}};
  for (const auto& c : cases) {
    const int before = scene.objectCount;
    poll({at(xOf(c.button), kY, 1), at(xOf(c.button), kY, 0)});
    ASSERT_EQ(scene.objectCount, before + 1) << c.button;
    // Objects are numbered from 1, so the count is also the number of the newest one. Buttons 31
    // to 34 share the kind "objet", and this check does not tell them apart.
    EXPECT_TRUE(kindIs(scene.objectCount, c.kind)) << c.button;
  }
}

TEST_F(Toolbar, ObserverButtonAddsTheProbeOnceAndSwitchesItOff) {
  // The second switch-on must find the existing probe again: after on, off, on the scene holds one
  // "observ" object, not two.
  for (int expected : {1, 0, 1}) {
    poll({at(xOf(40), kY, 1), at(xOf(40), kY, 0)});
    EXPECT_EQ(scene.observerEnabled, expected);
  }
  int probes = 0;
  for (int s = 1; s <= scene.objectCount; ++s) probes += kindIs(s, "observ") ? 1 : 0;
  EXPECT_EQ(probes, 1);
  poll({at(xOf(40), kY, 0)});
  EXPECT_EQ(statusShown, "Disable the observer");
  scene.observerEnabled = 0;
}

TEST_F(Toolbar, MulticolourButtonCyclesThePaletteVariants) {
  for (int expected : {1, 2, 0}) {
    poll({at(xOf(15), kY, 1), at(xOf(15), kY, 0)});
    EXPECT_EQ(scene.colourMode, 4);
    EXPECT_EQ(scene.multicolourVariant, expected);
  }
}

TEST_F(Toolbar, BrightnessSpotsReactWithinTheirCircle) {
  scene.colourMode = 0;
  scene.brightness[0] = 800;
  // The spots are centred on (412, 36) and (436, 36), and a distance of 12 pixels still counts.
  poll({at(412, 36 + 12, 0)});  // inside the round reduce button, hover only
  EXPECT_EQ(statusShown, "Reduce the brightness        now = 800");
  EXPECT_EQ(scene.brightness[0], 800.0f);
  poll({at(436 + 13, 36, 1), at(436 + 13, 36, 0)});  // 13 pixels away: outside
  EXPECT_EQ(scene.brightness[0], 800.0f);
  // Six pixels above the centre is a hit, and one step multiplies the gain by 1.1: 800 becomes
  // 880.
  poll({at(436, 30, 1), at(436, 30, 0)});
  EXPECT_EQ(scene.brightness[0], 880.0f);
}

// Holds the left button on a point for some seconds, one poll per 10 ms of
// the clock, and releases it there.
void holdOn(int x, int y, double seconds) {
  headlessReset();
  const double end = clockSeconds() + seconds;
  // The body runs before the time is checked, so even a hold of 0 seconds gets one poll with the
  // button down.
  do {
    ScriptStep held = at(x, y, 1);
    held.advanceClock = 0.01;
    headlessPush(held);
    pollInput();
  } while (clockSeconds() < end);
  headlessReset();
  headlessScript({at(x, y, 0)});
  pollInput();
}

// Number of 1.1 steps between two gains.
double stepsBetween(float from, float to) { return std::log(double(to) / double(from)) / std::log(1.1); }

TEST_F(Toolbar, BrightnessClickStepsOnceAndHoldingRepeatsAfterADelay) {
  const struct {
    int x;        // the increase or the reduce button
    double held;  // seconds
    // Negative counts are reductions and fewest is the lower number, so a one second hold on 412
    // may give -60 to -10. The 0.35 second case requires that repeating has not begun by then.
    int fewest, most;  // steps
  } cases[] = {{436, 0.0, 1, 1}, {436, 0.15, 1, 1}, {412, 0.15, -1, -1}, {436, 0.35, 1, 1},
               {436, 1.0, 10, 60}, {412, 1.0, -60, -10}};
  for (const auto& c : cases) {
    scene.colourMode = 2;
    scene.brightness[2] = 2000;
    // holdOn would spread press and release over separate polls; a quick click has both inside one
    // and must still give a step.
    if (c.held == 0) {
      poll({at(c.x, 36, 1), at(c.x, 36, 0)});  // a click between two polls
    } else {
      holdOn(c.x, 36, c.held);
    }
    const double steps = stepsBetween(2000, scene.brightness[2]);
    // The gain is a float, so the logarithm comes out slightly off a whole number; a fraction
    // beyond the tolerance means a step other than 1.1.
    EXPECT_NEAR(steps, std::nearbyint(steps), 1e-3) << "whole steps of 1.1";
    EXPECT_GE(std::nearbyint(steps), c.fewest) << c.x << " held " << c.held;
    EXPECT_LE(std::nearbyint(steps), c.most) << c.x << " held " << c.held;
  }
}

// However long either button is held, the brightness stays finite within its
// limits, and the other button brings it back; a gain of 0 (a project that
// stored none) comes back up too.
TEST_F(Toolbar, BrightnessStaysWithinItsLimitsAndRecovers) {
  scene.colourMode = 3;
  scene.brightness[3] = 10000;
  holdOn(436, 36, 30.0);
  EXPECT_EQ(scene.brightness[3], kBrightnessHighest);
  holdOn(412, 36, 1.0);
  // Falling below half takes eight steps, since 1.1 to the 7th is 1.95 and to the 8th 2.14, so
  // this also shows that the hold repeated.
  EXPECT_LT(scene.brightness[3], kBrightnessHighest / 2);
  holdOn(412, 36, 40.0);
  EXPECT_EQ(scene.brightness[3], kBrightnessLowest);
  holdOn(436, 36, 1.0);
  EXPECT_GT(scene.brightness[3], kBrightnessLowest * 2);
  // Multiplying 0 by 1.1 would stay at 0, so the first click has to lift the gain to the lowest
  // limit. The second then gives 1.1 times that limit, which fixes where the first one landed.
  scene.brightness[3] = 0;
  poll({at(436, 36, 1), at(436, 36, 0)});
  EXPECT_GE(scene.brightness[3], kBrightnessLowest);
  poll({at(436, 36, 1), at(436, 36, 0)});
  EXPECT_NEAR(scene.brightness[3], kBrightnessLowest * 1.1f, 1e-6);
}

TEST_F(Toolbar, MovieButtonsDoNothingInTheWrongState) {
  loop.movieRecording = 0;
  poll({at(xOf(49), kY, 1), at(xOf(49), kY, 0)});  // stop without a movie
  EXPECT_EQ(loop.movieRecording, 0);
  EXPECT_EQ(statusShown, "Stop the movie");
}

TEST_F(Toolbar, AutoCaptureAnswersGiveSaneIntervals) {
  struct Case {
    const char* answer;
    // Fractions round to the nearest whole number with halves going to the even one, so 36.5 gives
    // 36 and 37.5 gives 38. A positive answer that rounds to 1, such as 1.4, is raised to 2, and
    // 1e30 stops at kMaxCaptureInterval.
    long interval;
  };
  // Answers that are no positive number keep the interval that was set.
  const Case cases[] = {{"0", 777}, {"1", 2}, {"-5", 777}, {"abc", 777}, {"", 777}, {"500", 500},
                        {"36.5", 36}, {"37.5", 38}, {"1.4", 2}, {"1e30", kMaxCaptureInterval}};
  for (const Case& c : cases) {
    // 777 is not the expected result of any valid answer, so finding it afterwards proves that the
    // old interval was kept.
    loop.autoCaptureInterval = 777;
    const int x = xOf(47);
    // The click opens the question, and the third step types the answer with a carriage return to
    // end it; the empty case sends the return alone.
    poll({at(x, kY, 1), at(x, kY, 0), at(x, kY, 0, std::string(c.answer) + "\r")});
    EXPECT_EQ(loop.autoCaptureInterval, c.interval) << '"' << c.answer << '"';
  }
}

TEST(ToolbarData, EveryBitmapIsA24By24PictureAndTheIconsDiffer) {
  freshProgram();
  std::set<std::vector<uint32_t>> faces;
  for (int i = 0; i < kToolbarButtons; ++i) {
    Image image;
    ASSERT_TRUE(loadPictureImage(dataPath(toolbarBitmapName(i)), image)) << toolbarBitmapName(i);
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 24);
    // Separators share one plain picture, so they would fail the check for repeats.
    if (!isToolbarSeparator(i)) {
      EXPECT_TRUE(faces.insert(image.pixels).second) << "icon " << i << " repeats another";
    }
  }
}

TEST(ToolbarData, StartUpPicturesLoad) {
  freshProgram();
  Image background, about;
  ASSERT_TRUE(loadPictureImage(dataPath("datas/fnd.bmm"), background));
  EXPECT_EQ(background.width, kScreenWidth);
  EXPECT_EQ(background.height, kScreenHeight);
  // Pixel (5, 30) is inside the band's rows 20 to 52 and left of the outline at x 14, so it has
  // the plain face colour.
  EXPECT_EQ(background.pixels[30 * kScreenWidth + 5], 0xD4D0C8u) << "toolbar band";
  ASSERT_TRUE(loadPictureImage(dataPath("datas/about.bml"), about));
  EXPECT_EQ(about.pixels[0], kMaskColour) << "the field shows through the corners";
}

}  // namespace
}  // namespace kelp
