// The main loop's order of work: pause, repaint rate, automatic captures,
// parity of the first step, and the status line's step text.
#include "app/loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/temp_folder.h"
#include "../support.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace kelp {
namespace {

TEST(MainLoop, PausedPassesChangeNothing) {
  freshProgram();
  loop.paused = 1;
  fieldA[cellIndex(3580, 5100)] = 0.3f;
  for (int i = 0; i < 20; ++i) mainLoopPass();
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(loop.simTime, 0.0f);
  EXPECT_EQ(fieldA[cellIndex(3580, 5100)], 0.3f);
  loop.paused = 0;
}

TEST(MainLoop, StepsAdvanceTimeAndAlternateParity) {
  freshProgram();
  sweep.parity = 0;
  mainLoopPass();
  EXPECT_EQ(sweep.parity, 1);  // the first step after start-up runs with parity 1
  EXPECT_EQ(loop.stepCount, 1);
  EXPECT_EQ(loop.simTime, 1.0f);
  mainLoopPass();
  EXPECT_EQ(sweep.parity, 0);
  EXPECT_EQ(loop.simTime, 2.0f);
}

TEST(MainLoop, SlowScanRepaintsEvery16thStep) {
  freshProgram();
  scene.renderEveryStep = 0;
  loop.renderCounter = 0;
  // A pixel of the view on the visible page that only a repaint covers.
  uint32_t& mark = pagePixelsOf(0)[400 * kScreenWidth + 640];
  std::vector<long> repaintSteps;
  for (int i = 0; i < 48; ++i) {
    mark = 0x123456;
    mainLoopPass();
    if ((mark & 0xFFFFFF) != 0x123456) repaintSteps.push_back(loop.stepCount);
  }
  EXPECT_EQ(repaintSteps, (std::vector<long>{16, 32, 48}));
  scene.renderEveryStep = 1;
  loop.renderCounter = 5;
  mark = 0x123456;
  mainLoopPass();
  EXPECT_NE(mark & 0xFFFFFF, 0x123456u) << "the every-step mode repaints after the very next step";
}

TEST(MainLoop, AutomaticCapturesFollowTheInterval) {
  freshProgram();
  // Captures are written into the working folder: use a folder of the test's own.
  testing::TempFolder folder("loop_captures");
  const std::filesystem::path savedCwd = std::filesystem::current_path();
  std::filesystem::current_path(folder.path);
  loop.autoCaptureInterval = 2;
  loop.lastCaptureStep = 0;
  std::vector<long> captured;
  for (int i = 0; i < 5; ++i) {
    long before = loop.lastCaptureStep;
    mainLoopPass();
    if (loop.lastCaptureStep != before) captured.push_back(loop.stepCount);
  }
  EXPECT_EQ(captured, (std::vector<long>{2, 4}));
  // A reset of the run keeps the last capture step.
  loop.lastCaptureStep = 5000;
  loop.autoCaptureInterval = 1000;
  resetRun();
  loop.stepCount = 5998;
  mainLoopPass();
  EXPECT_EQ(loop.lastCaptureStep, 5000);
  mainLoopPass();
  EXPECT_EQ(loop.lastCaptureStep, 6000);
  std::filesystem::current_path(savedCwd);
}

TEST(MainLoop, StepNumbersHaveASignPosition) {
  EXPECT_EQ(signedNumberText(1234), " 1234");
  EXPECT_EQ(signedNumberText(0), " 0");
  EXPECT_EQ(signedNumberText(-7), "-7");
  EXPECT_EQ(signedNumberText(1234) + " -" + signedNumberText(56) + "s", " 1234 - 56s");
}

}  // namespace
}  // namespace kelp
