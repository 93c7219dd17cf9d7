// What the user sees of file work: a request clicked while paused is
// carried out on that pass, the frame with the work's message is presented
// before the work starts, and a message holds the status line until it has
// been seen or the next command comes.
#include <filesystem>

#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "files/project.h"
#include "files_fixture.h"
#include "platform/headless.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/scene.h"
#include "ui/commands.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

constexpr int kToolbarY = 34;
// A point inside toolbar button i.
int buttonX(int i) { return 24 * i + 24; }

// Runs one pass of the main loop over a script of mouse steps.
void passWith(const std::vector<ScriptStep>& steps) {
  headlessReset();
  headlessScript(steps);
  mainLoopPass();
}

// A click on a toolbar button: press, then release on it.
std::vector<ScriptStep> clickOn(int button) {
  return {kelp::at(buttonX(button), kToolbarY, 1), kelp::at(buttonX(button), kToolbarY, 0)};
}

class Requests : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    headlessSetClockTick(0.0);
    headlessSetClock(100.0);
    loadToolbar();
    scene.lastZoomLevel = scene.zoomLevel;
    lastMouseWheel = 0;
    scene.zoomLevel = scene.lastZoomLevel = -1;  // captures of 73 MB
    loop.paused = 1;
    loop.lastCaptureStep = 7;  // the first capture at step 0 is then "a"
  }
  void TearDown() override {
    loop.paused = 0;
    for (const char* name : {"c0a.BMP", "c0b.BMP"}) std::filesystem::remove(at(name));
    FilesTest::TearDown();
  }
};

TEST_F(Requests, SaveLoadAndCaptureClickedWhilePausedRunOnThatPass) {
  std::vector<ScriptStep> save = clickOn(2);
  save.push_back(kelp::at(600, 400, 0, "kept\r"));
  passWith(save);
  EXPECT_EQ(loop.saveRequested, 0);
  EXPECT_EQ(sizeOf("datas/saves/kept.sv5"), 521);
  passWith(clickOn(46));
  EXPECT_EQ(loop.captureRequested, 0);
  EXPECT_EQ(sizeOf("c0a.BMP"), 73330758);
  // The load list opens at row 9, column 3: its first entry is "kept".
  std::vector<ScriptStep> load = clickOn(1);
  for (int buttons : {0, 1, 0}) load.push_back(kelp::at(40, 83, buttons));
  passWith(load);
  EXPECT_EQ(loop.loadRequested, 0);
  EXPECT_EQ(statusShown, "Download the file kept.svx");
  EXPECT_EQ(loop.stepCount, 0) << "still paused";
}

TEST_F(Requests, TheMessageOfFileWorkIsPresentedBeforeTheWork) {
  const struct {
    const char* what;
    void (*run)();
  } cases[] = {
      {"a capture", [] {
         requestCapture();
         mainLoopPass();
       }},
      {"a load", [] {
         loadNamedProject("intro");
       }},
  };
  for (const auto& c : cases) {
    headlessReset();  // the pointer outside the window, the present count from 0
    markScreenDirty();
    waitMilliseconds(0);  // presented just now: the pace holds presents back on a still clock
    const long before = headlessPresents();
    c.run();
    EXPECT_GT(headlessPresents(), before) << c.what;
  }
}

TEST_F(Requests, AMessageHoldsTheLineUntilSeenOrTheNextCommand) {
  std::vector<ScriptStep> cancelled = clickOn(2);
  cancelled.push_back(kelp::at(600, 400, 0, "\x1B"));
  struct Then {
    const char* what;
    double seconds;                  // clock moved on before the pass
    std::vector<ScriptStep> steps;   // what the user does then
    std::string shown;
  };
  const Then cases[] = {
      {"a tooltip", 0.5, {kelp::at(buttonX(8), kToolbarY, 0)}, "Save cancelled"},
      {"the readout", 1.0, {kelp::at(600, 400, 0)}, "Save cancelled"},
      {"the pointer on nothing", 1.0, {kelp::at(buttonX(3), kToolbarY, 0)}, "Save cancelled"},
      {"a tooltip seconds later", 5.0, {kelp::at(buttonX(8), kToolbarY, 0)}, "Grid On/Off"},
  };
  for (const Then& c : cases) {
    passWith(cancelled);
    ASSERT_EQ(statusShown, "Save cancelled");
    headlessAdvanceClock(c.seconds);
    passWith(c.steps);
    passWith(c.steps);
    EXPECT_EQ(statusShown, c.shown) << c.what;
  }
  // The next command takes the line at once: a click on "Grid On/Off".
  passWith(cancelled);
  passWith(clickOn(8));
  passWith({kelp::at(buttonX(8), kToolbarY, 0)});
  EXPECT_EQ(statusShown, "Grid On/Off");
}

}  // namespace
}  // namespace kelp
