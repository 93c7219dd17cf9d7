// The shared press latch as the headless backend feeds it: taps seen once,
// presses consumed by a modal loop, taps forgotten while the pointer is away,
// and clicks latched by the mouse query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace kelp {
namespace {

// A step inside the window with keys held, keys tapped and typed keys.
ScriptStep keys(std::vector<int> held, std::vector<int> tapped = {}, const std::string& typed = "") {
  ScriptStep s;
  s.mouse = MouseState{10, 10, 0, 0};
  s.keysHeld = std::move(held);
  s.keysTapped = std::move(tapped);
  s.typed = typed;
  return s;
}

class Latch : public ::testing::Test {
 protected:
  void SetUp() override {
    openScreen(kScreenWidth, kScreenHeight, kPageCount, "KELP 3.4 10000x7000");
    headlessReset();
    headlessSetClockTick(0);
  }
  // Takes the script's steps one mouse query each.
  static void take(const std::vector<ScriptStep>& steps) {
    headlessScript(steps);
    for (size_t i = 0; i < steps.size(); ++i) queryMouse();
  }
};

TEST_F(Latch, ATapIsSeenOnceEvenAfterItsStep) {
  take({keys({}, {57}), keys({})});
  EXPECT_TRUE(keyHeld(57)) << "released before the query, still latched";
  EXPECT_FALSE(keyHeld(57)) << "seen once";
  take({keys({75}), keys({75})});
  EXPECT_TRUE(keyHeld(75));
  EXPECT_TRUE(keyHeld(75)) << "a held key stays held";
}

TEST_F(Latch, TypingAKeyTapsItsScanCode) {
  take({keys({}, {}, "\x1B\b\t\r \xFF" "H" "\xFF" "S" "a")});
  for (int code : {1, 14, 15, 28, 57, 72, 83}) EXPECT_TRUE(keyHeld(code)) << code;
  EXPECT_FALSE(keyHeld(30)) << "a letter taps nothing of itself";
}

TEST_F(Latch, AConsumedPressCountsAsUpUntilTheKeyIsPressedAgain) {
  take({keys({1, 54}, {83})});
  consumeKeyPresses();
  EXPECT_FALSE(keyHeld(83)) << "the tap is gone";
  EXPECT_FALSE(keyHeld(1)) << "Esc is still down but its press was used";
  EXPECT_TRUE(keyHeld(54)) << "a Shift held is no press to consume";
  take({keys({1}), keys({})});
  EXPECT_FALSE(keyHeld(1));
  take({keys({1})});
  EXPECT_TRUE(keyHeld(1)) << "a new press acts";
}

TEST_F(Latch, AHeldKeyRepeatsItsTypingButIsNoNewPress) {
  // The script: Delete held in both steps, its key typed again in the second
  // as the window's repeat types it.
  take({keys({83}), keys({83}, {}, "\xFF" "S")});
  EXPECT_TRUE(keyHeld(83));
  consumeKeyPresses();  // a modal loop used the press
  EXPECT_FALSE(keyHeld(83)) << "the repeat latched the key again";
  EXPECT_EQ(typedKey(), "\xFF" "S") << "the repeat still types";
  // A backend that passes a held key's repeats on as key-downs: the press stays consumed.
  inputKeyDown(83);
  EXPECT_FALSE(keyHeld(83)) << "a repeat taken for a new press";
  // Held and seen, repeated, then let go before the next query: nothing more is seen.
  take({keys({}), keys({75})});
  EXPECT_TRUE(keyHeld(75));
  inputKeyDown(75);
  inputKeyUp(75);
  EXPECT_FALSE(keyHeld(75)) << "a repeat latched as a press after the key was seen";
}

TEST_F(Latch, ForgettingTapsKeepsHeldKeys) {
  take({keys({75}, {83}, "xy")});
  forgetKeyTaps();
  EXPECT_FALSE(keyHeld(83));
  EXPECT_TRUE(keyHeld(75));
  EXPECT_EQ(typedKey(), "");
}

TEST_F(Latch, ClicksAreLatchedByTheMouseQuery) {
  struct Case {
    const char* what;
    std::vector<ScriptStep> steps;
    std::vector<int> buttons;  // what each query reports
  };
  ScriptStep tap = keys({}), tapOutside;
  tap.buttonsTapped = 1;
  tapOutside.buttonsTapped = 2;
  ScriptStep held = keys({}), released = keys({});
  held.mouse.buttons = 2;
  const Case cases[] = {
      {"a click between two queries", {tap, released}, {1, 0}},
      {"a click outside the window", {tapOutside, released}, {-1, 0}},
      {"a button held while the pointer is away", {held, ScriptStep{}, held, released}, {2, -1, 2, 0}},
  };
  for (const Case& c : cases) {
    headlessReset();
    headlessScript(c.steps);
    std::vector<int> seen;
    for (size_t i = 0; i < c.steps.size(); ++i) seen.push_back(queryMouse().buttons);
    EXPECT_EQ(seen, c.buttons) << c.what;
  }
}

}  // namespace
}  // namespace kelp
