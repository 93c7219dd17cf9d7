// One pass of the main loop as a whole, driven through mainLoopPass: the
// sources are in the field before the probe and the sweep, the region
// follows the wave, the paused pass, the scanning rate and the movie, a save
// clicked during the sweep, Esc while recording, and the step status as the
// screen shows it.
#include "app/loop.h"
#include "core/loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../files/files_fixture.h"
#include "../render/render_support.h"
#include "../ui/script.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/movie.h"
#include "files/project.h"
#include "platform/headless.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/sources.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

constexpr long long kFrame = 1280LL * 720 * 3;
constexpr int kMarkX = 640, kMarkY = 400;  // a pixel in the view
constexpr uint32_t kMark = 0x123456;

// Marks a pixel of the view on the visible page, to be covered by a repaint.
void markView() { pagePixelsOf(0)[kMarkY * kScreenWidth + kMarkX] = kMark; }
// Whether a repaint has covered the mark.
bool viewRepainted() { return (pagePixelsOf(0)[kMarkY * kScreenWidth + kMarkX] & 0xFFFFFF) != kMark; }

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class LoopPass : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    headlessSetClockTick(0.0);
    loop.paused = 0;
    sweep.rowsPerPoll = 255;
    sweep.rowPollCounter = 0;
    loadToolbar();
  }
  void TearDown() override {
    loop.paused = 0;
    sweep.rowsPerPoll = 255;
    sweep.rowPollCounter = 0;
    scene.renderEveryStep = 1;
    if (loop.movieRecording == 1) finishMovie();
    FilesTest::TearDown();
  }
};

TEST_F(LoopPass, SourcesAreInTheFieldBeforeTheProbeAndTheSweep) {
  addPointSource();
  const int src = scene.objectCount;
  addObserver();
  objectParam(0, scene.observerSlot) = objectParam(0, src);
  objectParam(1, scene.observerSlot) = objectParam(1, src);
  scene.observerEnabled = 1;
  const int x = static_cast<int>(std::floor(objectParam(0, src)));
  const int y = static_cast<int>(std::floor(objectParam(1, src)));
  mainLoopPass();
  const float driven = currentPlane()[cellIndex(y, x)];
  EXPECT_GT(std::fabs(driven), 1e-6f) << "the source wrote its cell in this pass";
  EXPECT_EQ(observerTrace[255], driven) << "the probe saw the plane after the injection";
  EXPECT_GT(std::fabs(newestPlane()[cellIndex(y, x)]), 1e-6f) << "the sweep carried the source's value";
  scene.observerEnabled = 0;
}

TEST_F(LoopPass, RegionFollowsThePointSourcesWave) {
  addPointSource();
  const ActiveRegion start = activeRegion;
  scene.renderEveryStep = 0;
  for (int i = 0; i < 320; ++i) mainLoopPass();
  EXPECT_LT(activeRegion.colMin, start.colMin);
  EXPECT_GT(activeRegion.colMax, start.colMax);
  EXPECT_LT(activeRegion.rowMin, start.rowMin);
  EXPECT_GT(activeRegion.rowMax, start.rowMax);
}

TEST_F(LoopPass, PausedPassPollsAndRepaintsOnly) {
  loop.paused = 1;
  fieldA[cellIndex(3580, 5100)] = 0.3f;
  for (int i = 0; i < 3; ++i) {
    markView();
    const long queries = headlessMouseQueries();
    mainLoopPass();
    EXPECT_GT(headlessMouseQueries(), queries) << "the paused pass polls";
    EXPECT_TRUE(viewRepainted()) << "the paused pass repaints";
  }
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(fieldA[cellIndex(3580, 5100)], 0.3f);
}

TEST_F(LoopPass, ScanningRateDecidesTheMovieFrames) {
  movieFileName = "v0.avi";
  startMovie();
  ASSERT_EQ(loop.movieRecording, 1);
  scene.renderEveryStep = 0;
  loop.renderCounter = 0;
  for (int i = 0; i < 20; ++i) mainLoopPass();
  EXPECT_EQ(movieFrameCount, 0) << "no frames in the slow scan";
  scene.renderEveryStep = 1;
  for (int i = 0; i < 3; ++i) mainLoopPass();
  EXPECT_EQ(movieFrameCount, 3) << "one frame per step";
}

TEST_F(LoopPass, SaveClickedDuringTheSweepIsWrittenAfterThePass) {
  // Two polls in the sweep: the first clicks "Save the project", the second
  // "Draw the power in red color"; the save must hold what the second did.
  sweep.rowsPerPoll = 31;
  const int rows = activeRegion.rowMax - activeRegion.rowMin + 1;
  ASSERT_EQ(rows / 32, 2) << "the region's height sets the number of polls in the sweep";
  const int saveX = 24 * 2 + 24, redX = 24 * 13 + 24, y = 34;
  headlessScript({kelp::at(saveX, y, 1), kelp::at(saveX, y, 0), kelp::at(redX, y, 1), kelp::at(redX, y, 0),
                  kelp::at(-1, -1, 0),  // the poll after the sweep sees nothing
                  kelp::at(-1, -1, 0, "later\r")});
  const long sweepPolls = sweep.sweepPollCount;
  mainLoopPass();
  ASSERT_EQ(sweep.sweepPollCount - sweepPolls, 2);
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_EQ(loop.saveRequested, 0);
  ASSERT_EQ(sizeOf("datas/saves/later.sv5"), 521);
  scene.colourMode = 1;
  ASSERT_TRUE(readProjectState("later"));
  EXPECT_EQ(scene.colourMode, 3) << "the save came after the whole sweep";
}

TEST_F(LoopPass, EscWhileRecordingLeavesACompleteMovie) {
  movieFileName = "v0.avi";
  startMovie();
  mainLoopPass();
  mainLoopPass();
  ScriptStep esc = kelp::at(640, 400, 0);
  esc.keysHeld = {1};
  headlessScript({esc});
  int code = -1;
  try {
    for (int i = 0; i < 3; ++i) mainLoopPass();
  } catch (const HeadlessExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(loop.movieRecording, 0);
  std::vector<uint8_t> b;
  ASSERT_TRUE(readWholeFile(at("v0.avi"), b));
  ASSERT_EQ(static_cast<long long>(b.size()), 2048 + 2 * (kFrame + 8) + 8 + 2 * 16);
  EXPECT_EQ(u32(b, 4), b.size() - 8) << "the RIFF size is written";
  EXPECT_EQ(u32(b, 48), 2u) << "the frame count is written";
}

TEST_F(LoopPass, StepStatusOnTheScreen) {
  struct Case {
    long stepsBefore;
    double clock;
    float start;
    const char* shown;
  };
  const Case cases[] = {
      {1233, 156.4, 100.0f, " 1234 - 56s      "},
      {0, 56.5, 0.0f, " 1 - 56s         "},  // ties go to the even second
      {41, 57.5, 0.0f, " 42 - 58s        "},
      {99999, 12.0, 15.0f, " 100000 --3s     "},
  };
  for (const Case& c : cases) {
    setTextColours(0xFFFFFF, 0x230000);
    printAt(2, 141, std::string(17, 'W'));  // a longer text before
    loop.stepCount = c.stepsBefore;
    headlessSetClock(c.clock);
    loop.runStartTime = c.start;
    mainLoopPass();
    EXPECT_EQ(textAt(2, 141, 17), c.shown) << c.stepsBefore << " steps at " << c.clock;
  }
}

TEST_F(LoopPass, ResetWhilePausedShowsTheStepCountFromZero) {
  // Run some steps, pause, click Reset: the status line shows step 0 at once.
  constexpr int kReset = 4, kPause = 5;
  const auto click = [](int button) {
    const int x = 24 * button + 26;
    headlessReset();
    headlessScript({kelp::at(x, 34, 1), kelp::at(x, 34, 0), kelp::at(600, 10, 0)});
  };
  headlessReset();
  headlessScript({kelp::at(600, 10, 0)});
  for (int i = 0; i < 5; ++i) mainLoopPass();
  EXPECT_EQ(textAt(2, 141, 3), " 5 ");
  click(kPause);
  mainLoopPass();
  ASSERT_EQ(loop.paused, 1);
  const std::string shown = textAt(2, 141, 3);
  click(kReset);
  mainLoopPass();
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(textAt(2, 141, 3), " 0 ") << "was " << shown;
}

}  // namespace
}  // namespace kelp
