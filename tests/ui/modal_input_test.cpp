// Keys, clicks and the pointer act only where they were meant: a key typed
// into a panel field or the prompt is no command afterwards, the pointer
// outside the window moves nothing, a toolbar press released outside is no
// click, a click shorter than a poll reaches the view, a close of the window
// inside a modal loop ends the program, and a field left untouched keeps
// its value. Everything goes through the poll or the main loop pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script.h"
#include "../support.h"
#include "core/loop.h"
#include "files/project.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "ui/commands.h"
#include "ui/defaults.h"
#include "ui/editors.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

constexpr int kFieldX = 56, kFieldY = 788;     // on panel field 0 (X)
constexpr int kIdleX = 600, kIdleY = 10;       // the status strip: no handler reads the mouse there
constexpr int kAutoCaptureX = 24 * 47 + 26;    // on the "Auto-Captures" button
constexpr int kPauseX = 24 * 5 + 26;           // on the pause button
constexpr int kButtonY = 34;

// The pointer outside the window.
ScriptStep away() { return ScriptStep{}; }

// A step that types a key and taps the given scan codes as its press would.
ScriptStep typing(int x, int y, const std::string& key, std::vector<int> tapped) {
  ScriptStep s = at(x, y, 0, key);
  s.keysTapped = std::move(tapped);
  return s;
}

class ModalInput : public ::testing::Test {
 protected:
  int a = 0, b = 0;  // two point sources; a is current and selected
  void SetUp() override {
    freshProgram();
    headlessSetClockTick(0.0);
    initPanelFields();
    setDrawPage(0);
    setVisiblePage(0);
    loadToolbar();
    scene.zoomLevel = 0;
    scene.lastZoomLevel = 0;
    lastMouseWheel = 0;
    centreView();  // screen (639, 412) is cell (5120, 3584)
    a = placeObject("source ponctuelle", "source", 5120, 3584);
    b = placeObject("source ponctuelle", "source", 6000, 3000);
    scene.objectLastParam[a] = scene.objectLastParam[b] = 8;
    scene.currentObject = a;
    scene.objectSelected[a] = 1;
    showProperties();
  }
  // Runs polls over a script; returns the exit code the program ended with, or -1.
  static int polls(const std::vector<ScriptStep>& steps, int count) {
    headlessScript(steps);
    try {
      for (int i = 0; i < count; ++i) pollInput();
    } catch (const HeadlessExit& e) {
      return e.code;
    }
    return -1;
  }
};

TEST_F(ModalInput, KeysTypedIntoAFieldOrThePromptAreNoCommands) {
  struct Key {
    const char* name;
    std::string typed;
    std::vector<int> tapped;  // scan codes the press latches besides the one it types
  };
  const Key keys[] = {
      {"Esc", "\x1B", {}},       {"Delete", "\xFF" "S", {}}, {"keypad .", ".", {83}},
      {"Left", "\xFF" "K", {}},  {"Space", " ", {}},
  };
  for (const bool inPrompt : {false, true}) {
    for (const Key& key : keys) {
      for (const char* ender : {"\r", "\x1B"}) {
        SetUp();
        const long before = loop.autoCaptureInterval;
        const int x = inPrompt ? kAutoCaptureX : kFieldX, y = inPrompt ? kButtonY : kFieldY;
        // The key and the Enter or Esc after it are typed quickly, between two queries.
        const std::vector<ScriptStep> steps = {at(x, y, 1), at(x, y, 0), typing(x, y, key.typed + ender, key.tapped),
                                               at(kIdleX, kIdleY, 0)};
        const std::string where = std::string(inPrompt ? "prompt, " : "field, ") + key.name + ", " +
                                  (ender[0] == '\r' ? "Enter" : "Esc");
        EXPECT_EQ(polls(steps, 4), -1) << where;
        EXPECT_EQ(scene.objectCount, 2) << where;
        EXPECT_EQ(scene.currentObject, a) << where;
        EXPECT_EQ(objectParam(0, a), 5120) << where;
        EXPECT_EQ(scene.viewX, 4481) << where;
        EXPECT_EQ(scene.viewY, 3225) << where;
        EXPECT_EQ(loop.autoCaptureInterval, before) << where;
      }
    }
  }
}

TEST_F(ModalInput, ThePointerOutsideTheWindowMovesNothing) {
  struct Case {
    const char* what;
    int x0, y0, buttons, x1;  // press at (x0, y0), move to (x1, y0), leave, come back there and release
    float objectX, viewX;
  };
  const Case cases[] = {
      {"object", 639, 412, 1, 649, 5130, 4481},
      {"view", 300, 300, 2, 310, 5120, 4471},
      // Near the left edge the drag scrolls once on the way out and once on the release, not while away.
      {"object at the edge", 639, 412, 1, 30, 5120 - 609 - 256, 4481 - 256},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<ScriptStep> steps = {at(c.x0, c.y0, c.buttons), at(c.x0, c.y0, c.buttons),
                                           at(c.x1, c.y0, c.buttons), away(), away(), away(), away(),
                                           at(c.x1, c.y0, 0)};
    polls(steps, 1);
    EXPECT_EQ(headlessStepsLeft(), 0) << c.what;
    EXPECT_EQ(objectParam(0, a), c.objectX) << c.what;
    EXPECT_EQ(objectParam(1, a), 3584) << c.what;
    EXPECT_EQ(scene.viewX, c.viewX) << c.what;
  }
}

TEST_F(ModalInput, AToolbarPressReleasedOutsideTheWindowIsNoClick) {
  struct Case {
    const char* what;
    std::vector<ScriptStep> after;  // the steps after the press
    int paused;
    int stepsLeft;  // steps the poll did not need
  };
  const Case cases[] = {
      {"released on the button", {at(kPauseX, kButtonY, 0), at(kIdleX, kIdleY, 0)}, 1, 1},
      {"released beside it", {at(300, kButtonY, 1), at(300, kButtonY, 0), at(kIdleX, kIdleY, 0)}, 0, 1},
      {"released outside", {away(), away(), away(), away(), at(kIdleX, kIdleY, 0)}, 0, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    loop.paused = 0;
    std::vector<ScriptStep> steps = {at(kPauseX, kButtonY, 1)};
    steps.insert(steps.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(polls(steps, 1), -1) << c.what;
    EXPECT_EQ(loop.paused, c.paused) << c.what;
    EXPECT_EQ(headlessStepsLeft(), c.stepsLeft) << c.what << ": the poll returns as soon as the press ends";
  }
  loop.paused = 0;
}

TEST_F(ModalInput, AClickShorterThanAPollReachesTheView) {
  ScriptStep tap = at(300, 300, 0);
  tap.buttonsTapped = 1;  // pressed and released before the poll's query
  view.aboutShown = 1;
  polls({tap, at(300, 300, 0)}, 1);
  EXPECT_EQ(view.aboutShown, 0) << "the about picture goes";
  EXPECT_EQ(scene.objectSelected[a], 0) << "the empty rectangle clears the selection";
  EXPECT_EQ(scene.currentObject, a);
}

TEST_F(ModalInput, ClosingTheWindowInsideAModalLoopEndsTheProgram) {
  ScriptStep closing = at(kFieldX, kFieldY, 0);
  closing.closeWindow = true;
  loop.movieRecording = 1;
  EXPECT_EQ(polls({at(kFieldX, kFieldY, 1), at(kFieldX, kFieldY, 0), closing, at(kFieldX, kFieldY, 0, "9\r")}, 1),
            0)
      << "inside the field editor";
  EXPECT_EQ(loop.movieRecording, 0) << "the movie is finished first";
  EXPECT_EQ(objectParam(0, a), 5120) << "the edit is not written";

  SetUp();
  closing = at(kIdleX, kIdleY, 0);
  closing.closeWindow = true;
  loop.movieRecording = 1;
  // Were the close missed, the press and release away from the list would end it with no pick.
  headlessScript({at(kIdleX, kIdleY, 0), closing, at(900, 600, 1), at(900, 600, 0)});
  int code = -1;
  try {
    loadProject();  // the main loop's answer to "Download a project": the list of saved projects
  } catch (const HeadlessExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0) << "inside the choice list";
  EXPECT_EQ(loop.movieRecording, 0);
  EXPECT_EQ(scene.objectCount, 2) << "nothing was loaded";
}

TEST_F(ModalInput, AFieldLeftUntouchedOrCancelledKeepsItsValue) {
  struct Case {
    int k;
    float value;     // stored before the edit
    const char* end; // how the edit ends: a click away, or what is typed
  };
  const Case cases[] = {
      {2, 12345678.0f, "click"}, {2, 12345678.0f, "\r"}, {0, 5119.6f, "click"},
      {0, 5119.6f, "\t"},        {3, 0.1f, "click"},      {3, 0.1f, "9\x1B"},  // typed, then cancelled
  };
  for (const Case& c : cases) {
    SetUp();
    objectParam(c.k, a) = c.value;
    loop.stepCount = 40;
    const int x = panelFields[c.k].textColumn * 8 + 8, y = panelFields[c.k].textRow * 8 - 4;
    const bool click = std::string(c.end) == "click";
    std::vector<ScriptStep> steps = {at(x, y, 1), at(x, y, 0), at(x, y, 0)};
    if (click) steps.push_back(at(700, 760, 1));  // a press in the view, away from the field
    else steps.push_back(at(x, y, 0, c.end));
    steps.push_back(at(700, 760, 0));
    polls(steps, 1);
    EXPECT_EQ(objectParam(c.k, a), c.value) << c.k << " " << c.end;
    EXPECT_EQ(loop.stepCount, 40) << c.k << " " << c.end << ": the run goes on";
  }
}

}  // namespace
}  // namespace kelp
