// The input poll: wheel zoom one level per poll, keys only with the pointer
// in the window, the arrow repeat, the exit hot spot, Esc and the window's
// close button, the hover clean-up on entering the view, and the timed waits.
#include "ui/poll.h"

#include <gtest/gtest.h>

#include <vector>

#include "../support.h"
#include "core/loop.h"
#include "core/pointer.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/scene.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

// A scripted mouse state with the given keys held.
ScriptStep at(int x, int y, int buttons, std::vector<int> keys = {}, int wheel = 0) {
  ScriptStep s;
  s.mouse = MouseState{x, y, wheel, buttons};
  s.keysHeld = std::move(keys);
  return s;
}

ScriptStep outside(std::vector<int> keys = {}) {
  ScriptStep s;
  s.keysHeld = std::move(keys);
  return s;
}

// Runs one poll over a fresh script; returns the exit code it ended the program with, or -1.
int pollExitCode(const std::vector<ScriptStep>& steps) {
  headlessReset();
  headlessScript(steps);
  try {
    pollInput();
  } catch (const HeadlessExit& e) {
    return e.code;
  }
  return -1;
}

class Poll : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    headlessSetClockTick(0.0);
    headlessSetClock(100.0);
    scene.zoomLevel = 0;
    scene.lastZoomLevel = 0;
    lastMouseWheel = 0;
    scene.viewX = 4000;
    scene.viewY = 3000;
    statusShown = "";
    setDrawPage(0);
    setVisiblePage(0);
    loadToolbar();
  }
};

TEST_F(Poll, WheelChangesOneLevelPerPoll) {
  struct Case {
    int wheel;
    int level;
    float viewX, viewY;
  };
  // Pointer at (100, 153): zooming in keeps the cell under it, zooming out keeps the centre.
  const Case cases[] = {
      {5, 1, 4050, 3050},            // five notches in: one level, about the pointer
      {5, 1, 4050, 3050},            // no turn: nothing
      {9, 1, 4050, 3050},            // already at the closest level
      {0, 0, 4050 - 319.5f, 3050 - 179.5f},
      {-7, -1, 4050 - 319.5f - 639, 3050 - 179.5f - 359},
      {-9, -1, 4050 - 319.5f - 639, 3050 - 179.5f - 359},
      {-8, 0, 4050 - 319.5f - 639 + 100, 3050 - 179.5f - 359 + 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pollExitCode({at(100, 153, 0, {}, c.wheel)}), -1);
    EXPECT_EQ(scene.zoomLevel, c.level) << c.wheel;
    EXPECT_EQ(scene.lastZoomLevel, c.level);
    EXPECT_EQ(scene.viewX, c.viewX) << c.wheel;
    EXPECT_EQ(scene.viewY, c.viewY) << c.wheel;
  }
}

TEST_F(Poll, FirstPollAfterANewProjectZoomsInAboutThePointer) {
  scene.zoomLevel = 1;  // the defaults leave 1 with lastZoomLevel 0
  pollExitCode({at(200, 253, 0)});
  EXPECT_EQ(scene.viewX, 4100);
  EXPECT_EQ(scene.viewY, 3100);
  EXPECT_EQ(scene.lastZoomLevel, 1);
}

TEST_F(Poll, KeysActOnlyWithThePointerInTheWindow) {
  EXPECT_EQ(pollExitCode({outside({75})}), -1);
  EXPECT_EQ(scene.viewX, 4000);
  EXPECT_EQ(pollExitCode({outside({1})}), -1) << "Esc waits for the pointer";
  EXPECT_EQ(pollExitCode({at(640, 400, 0, {75})}), -1);
  EXPECT_EQ(scene.viewX, 4000 - 128);
  // A key tapped while the pointer is away does not act when it comes back.
  ScriptStep tapped = outside();
  tapped.keysTapped = {77};
  headlessReset();
  headlessScript({tapped, at(640, 400, 0)});
  pollInput();
  pollInput();
  EXPECT_EQ(scene.viewX, 4000 - 128);
}

TEST_F(Poll, ArrowsScrollByWholeCellsAndWaitForTheRepeat) {
  struct Case {
    std::vector<int> keys;
    float dx, dy;
    int waits;
  };
  const Case cases[] = {
      {{75}, -128, 0, 1}, {{77}, 128, 0, 1}, {{72}, 0, -128, 1}, {{80}, 0, 128, 1},
      {{75, 77}, 0, 0, 2},  // back and forth in the same poll, two waits
      {{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    scene.viewX = 4000;
    scene.viewY = 3000;
    const double start = clockSeconds();
    pollExitCode({at(640, 400, 0, c.keys)});
    const double spent = clockSeconds() - start;
    EXPECT_EQ(scene.viewX, 4000 + c.dx);
    EXPECT_EQ(scene.viewY, 3000 + c.dy);
    EXPECT_GE(spent, 0.15 * c.waits - 1e-3);
    EXPECT_LT(spent, 0.15 * c.waits + 0.01);
  }
}

TEST_F(Poll, HeldArrowRepeatsOncePerPoll) {
  // The pointer rests on the status strip, where no handler reads the mouse again.
  headlessScript({at(600, 10, 0, {77}), at(600, 10, 0, {77}), at(600, 10, 0, {77}), at(600, 10, 0)});
  for (int i = 0; i < 4; ++i) pollInput();
  EXPECT_EQ(scene.viewX, 4000 + 3 * 128);
  EXPECT_EQ(pointer.arrowScrollStep, 128);
}

TEST_F(Poll, EscEndsTheProgramWithCodeZero) {
  EXPECT_EQ(pollExitCode({at(640, 400, 0, {1})}), 0);
}

TEST_F(Poll, ClosingTheWindowEndsTheProgramAsEsc) {
  headlessRequestClose();
  headlessScript({outside()});
  EXPECT_THROW(pollInput(), HeadlessExit);
}

TEST_F(Poll, ExitHotSpot) {
  struct Case {
    int x, y, buttons;
    int code;
    const char* status;
  };
  const Case cases[] = {
      {1269, 8, 0, -1, "Exit the program"},   // hovering only shows the hint
      {1269, 20, 0, -1, "Exit the program"},  // 12 pixels away
      {1269, 21, 0, -1, ""},                  // 13 pixels away: outside
      {1260, 16, 2, 0, nullptr},              // any button ends the program
      {1269, 8, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    statusShown = std::string(1, 'x');  // something shown before the poll
    EXPECT_EQ(pollExitCode({at(c.x, c.y, c.buttons), at(c.x, c.y, 0)}), c.code) << c.x << "," << c.y;
    if (c.status != nullptr) {
      EXPECT_EQ(statusShown, c.status);
    }
  }
}

TEST_F(Poll, EnteringTheViewDropsTheHoverFrame) {
  pollExitCode({at(30, 34, 0)});
  ASSERT_EQ(toolbarButtons[0].highlighted, 1);
  pollExitCode({at(30, 60, 0)});
  EXPECT_EQ(viewEntryCount, 1);
  EXPECT_EQ(toolbarButtons[0].highlighted, 0);
  EXPECT_EQ(getPixel(16, 24), 0u);
  EXPECT_EQ(statusShown.find("New project"), std::string::npos) << "the tooltip is gone";
}

TEST_F(Poll, LeavingTheWindowKeepsTheHoverFrame) {
  pollExitCode({at(30, 34, 0)});
  pollExitCode({outside()});
  EXPECT_EQ(toolbarButtons[0].highlighted, 1);
  EXPECT_EQ(statusShown, "New project");
}

TEST_F(Poll, ToolbarBandAtTheLeftEdgeStillDispatches) {
  pollExitCode({at(20, 34, 0)});
  EXPECT_EQ(toolbarButtons[0].highlighted, 1);
  viewEntryCount = 5;
  pollExitCode({at(0, 300, 0)});  // x = 0 is neither view nor panel
  EXPECT_EQ(viewEntryCount, 5);
  pollExitCode({at(640, 773, 0)});  // y = 773 is neither view nor panel
  EXPECT_EQ(viewEntryCount, 5);
}

TEST_F(Poll, WaitReleaseOrTimeout) {
  headlessScript({at(300, 300, 1), at(310, 305, 1)});  // held: the wait ends by time-out
  double start = clockSeconds();
  waitReleaseOrTimeout(0.175);
  EXPECT_GT(clockSeconds() - start, 0.175);
  EXPECT_LT(clockSeconds() - start, 0.2);
  EXPECT_EQ(pointer.mouseX, 310);
  EXPECT_EQ(pointer.mouseY, 305);
  headlessScript({at(320, 300, 0)});  // released: the wait ends at once
  start = clockSeconds();
  waitReleaseOrTimeout(0.175);
  EXPECT_LT(clockSeconds() - start, 0.01);
  EXPECT_EQ(pointer.mouseX, 320);
  EXPECT_NEAR(pointer.lastKeyTime, start, 1e-3);
}

TEST_F(Poll, WaitKeyRepeatEndsAfterTheRepeatInterval) {
  pointer.lastKeyTime = static_cast<float>(clockSeconds());
  waitKeyRepeat();
  EXPECT_GE(clockSeconds(), pointer.lastKeyTime + 0.15);
}

}  // namespace
}  // namespace kelp
