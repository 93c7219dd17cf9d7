// Tests of the headless backend's script, clock, presents and exit, as the
// modal loops and the tools of the program rely on them.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace kelp {
namespace {

// A scripted step with the mouse at a place and some buttons down.
ScriptStep mouseAt(int x, int y, int buttons, int wheel = 0) {
  // MouseState lists the wheel before the buttons, the reverse of this helper's parameters, so the
  // two must not be swapped when a field is added.
  ScriptStep s;
  s.mouse = MouseState{x, y, wheel, buttons};
  return s;
}

// A fresh headless screen and script.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters for the tests: the screen is opened first, the script and counters are
    // then cleared, and the clock is set last. With no tick, reading the clock does not move it
    // from 100.
    openScreen(kScreenWidth, kScreenHeight, kPageCount, "KELP 3.4 10000x7000");
    headlessReset();
    headlessSetClockTick(0);
    headlessSetClock(100);
  }
  // The clock test ends with a tick of 0.01 still set. The tick belongs to the backend and not to
  // the fixture, so it would carry over into later tests.
  void TearDown() override { headlessSetClockTick(0); }
};

TEST_F(Headless, WithoutAScriptTheMouseIsOutside) {
  const MouseState m = queryMouse();
  EXPECT_EQ(m.x, -1);
  EXPECT_EQ(m.y, -1);
  EXPECT_EQ(m.wheel, -1);
  EXPECT_EQ(m.buttons, -1);
  // A query counts even when there is no script to take a step from.
  EXPECT_EQ(headlessMouseQueries(), 1);
  EXPECT_EQ(headlessWindowTitle(), "KELP 3.4 10000x7000");
}

TEST_F(Headless, EachQueryTakesTheNextStepAndTheLastRepeats) {
  headlessScript({mouseAt(10, 20, 1), mouseAt(11, 21, 0, 2)});
  EXPECT_EQ(headlessStepsLeft(), 2);
  // The third and fourth rows repeat the last step in full, its wheel value of 2 included.
  const int expected[][4] = {{10, 20, 0, 1}, {11, 21, 2, 0}, {11, 21, 2, 0}, {11, 21, 2, 0}};
  for (const auto& e : expected) {
    const MouseState m = queryMouse();
    EXPECT_EQ((std::vector<int>{m.x, m.y, m.wheel, m.buttons}), (std::vector<int>(e, e + 4)));
  }
  EXPECT_EQ(headlessStepsLeft(), 0);
  EXPECT_EQ(headlessMouseQueries(), 4);
}

TEST_F(Headless, KeysFollowTheStepAndTypedKeysComeOneAtATime) {
  ScriptStep ctrl = mouseAt(5, 5, 0);
  ctrl.keysHeld = {29, 54};
  // Three keys in four characters: a 0xFF byte and the character after it form one key, which
  // typedKey hands out as a pair.
  ctrl.typed = "a\xFF" "K" "\r";
  headlessScript({ctrl, mouseAt(5, 5, 0)});
  EXPECT_FALSE(keyHeld(29)) << "no step taken yet";
  queryMouse();
  EXPECT_TRUE(keyHeld(29));
  EXPECT_TRUE(keyHeld(54));
  EXPECT_FALSE(keyHeld(1));
  queryMouse();
  EXPECT_FALSE(keyHeld(29));
  // The calls inside braces run from left to right, so the keys arrive in typing order. They are
  // read after the second step, which shows that typed keys wait in a queue beyond the step that
  // brought them.
  const std::vector<std::string> keys = {typedKey(), typedKey(), typedKey(), typedKey()};
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "\xFF" "K", "\r", ""}));
}

TEST_F(Headless, InputIsIdleOnlyWhenAPollWouldFindNothingNew) {
  EXPECT_TRUE(inputIdle()) << "nothing scripted, the pointer outside";
  const ScriptStep still = mouseAt(5, 5, 0);
  ScriptStep shift = still, tapB = still, typed = still, clicked = still;
  shift.keysHeld = {kKeyLeftShift};
  tapB.keysTapped = {kKeyB};
  typed.typed = "a";
  clicked.buttonsTapped = 1;
  struct Case {
    const char* what;
    ScriptStep step;
    bool idle;          // once the poll's mouse query has taken the step
    void (*read)();     // what the poll reads next, if anything
    bool idleOnceRead;  // after that
  };
  // The columns tell apart what uses up an input. The mouse query alone settles a wheel turn or a
  // click, a tap or a typed key stays pending until it is read, and a held button or Shift is not
  // idle even after reading.
  const Case cases[] = {
      {"the pointer resting", still, true, nullptr, true},
      {"a button held", mouseAt(5, 5, 1), false, nullptr, false},
      {"the wheel turned", mouseAt(5, 5, 0, 1), true, nullptr, true},
      {"Shift held", shift, false, [] { keyHeld(kKeyLeftShift); }, false},
      {"B tapped", tapB, false, [] { keyHeld(kKeyB); }, true},
      {"a key typed", typed, false, [] { typedKey(); }, true},
      {"a click", clicked, true, nullptr, true},  // the query has seen the click
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    headlessReset();
    headlessPush(k.step);
    EXPECT_FALSE(inputIdle()) << "the step waits in the script";
    queryMouse();
    EXPECT_EQ(inputIdle(), k.idle);
    if (k.read != nullptr) k.read();
    EXPECT_EQ(inputIdle(), k.idleOnceRead);
  }
  headlessReset();
  headlessRequestClose();
  EXPECT_FALSE(inputIdle()) << "the window closed";
  // A close request is not used up by asking about it; it has to be forgotten before input counts
  // as idle again.
  forgetCloseRequest();
  EXPECT_TRUE(inputIdle());
}

TEST_F(Headless, TheClockMovesOnlyWhenDriven) {
  EXPECT_EQ(clockSeconds(), 100.0);
  EXPECT_EQ(clockSeconds(), 100.0);
  ScriptStep later = mouseAt(1, 1, 0);
  later.advanceClock = 0.5;
  // The clock goes from 100 to 100.5 with this step, to 100.75 with the wait of 250 ms and to
  // 101.75 with the last call. The wait moves the scripted clock and need not take real time.
  headlessPush(later);
  queryMouse();
  queryMouse();  // a repeated step does not move the clock again
  EXPECT_DOUBLE_EQ(clockSeconds(), 100.5);
  waitMilliseconds(250);
  EXPECT_DOUBLE_EQ(clockSeconds(), 100.75);
  headlessAdvanceClock(1);
  EXPECT_DOUBLE_EQ(clockSeconds(), 101.75);

  // With a tick, a busy wait on the clock ends.
  headlessSetClockTick(0.01);
  const double start = clockSeconds();
  // With 0.01 added at each read, about 15 reads cover the 0.15 seconds. The bound of 1000 turns a
  // clock that stands still into a failed check instead of an endless loop.
  int reads = 0;
  while (clockSeconds() < start + 0.15 && reads < 1000) ++reads;
  EXPECT_LT(reads, 1000);
}

TEST_F(Headless, WaitingPresentsWhatIsDirtyButNotWhileLocked) {
  markScreenDirty();
  const long first = headlessPresents();
  EXPECT_EQ(first, 1);
  markScreenDirty();  // the clock did not move: too soon for another
  EXPECT_EQ(headlessPresents(), 1);
  waitMilliseconds(1);  // a wait presents at once
  EXPECT_EQ(headlessPresents(), 2);
  waitMilliseconds(1);  // nothing new to show
  EXPECT_EQ(headlessPresents(), 2);

  lockScreen();
  printAt(2, 2, "status");
  // A full second passes and a wait follows, so the lock is the only reason left for not
  // presenting. Unlocking then shows the pending text at once, without another wait.
  headlessAdvanceClock(1);
  waitMilliseconds(1);
  EXPECT_EQ(headlessPresents(), 2) << "nothing is shown while locked";
  unlockScreen();
  EXPECT_EQ(headlessPresents(), 3);
}

TEST_F(Headless, CloseRequestAndExitCode) {
  EXPECT_FALSE(windowCloseRequested());
  headlessRequestClose();
  EXPECT_TRUE(windowCloseRequested());
  headlessReset();
  EXPECT_FALSE(windowCloseRequested());
  // Here exitProcess ends by throwing HeadlessExit with the code, so a test can run code that
  // exits. Reaching the line after the call means it returned.
  try {
    exitProcess(3);
    ADD_FAILURE() << "exitProcess returned";
  } catch (const HeadlessExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

TEST_F(Headless, TheVisiblePageIsWrittenAsABmp) {
  testing::TempFolder folder("look");
  setDrawPage(1);
  fillRect(0, 0, 9, 9, 0x123456);
  // One part is drawn before page 1 becomes visible and one after. The draw page then moves to 0,
  // so a file made from the draw page instead of the visible one would fail the checks.
  setVisiblePage(1);
  setPixel(kScreenWidth - 1, kScreenHeight - 1, 0xABCDEF);
  setDrawPage(0);
  ASSERT_TRUE(headlessWriteVisibleBmp(folder.file("look.bmp")));
  Image look;
  ASSERT_TRUE(loadPictureImage(folder.file("look.bmp"), look));
  ASSERT_EQ(look.width, kScreenWidth);
  ASSERT_EQ(look.height, kScreenHeight);
  EXPECT_EQ(look.pixels[0], 0x123456u);
  EXPECT_EQ(look.pixels[10], 0u);
  EXPECT_EQ(look.pixels.back(), 0xABCDEFu);
  // The page choice is put back for the tests that follow.
  setVisiblePage(0);
}

}  // namespace
}  // namespace kelp
