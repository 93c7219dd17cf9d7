// The text field editor: opening selects all, keys with and without a
// selection, mouse selection, the clipboard keys and the copy-paste menu.
#include "ui/textfield.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace kelp {
namespace {

constexpr int kC = 30, kR = 99, kW = 10;  // a panel field: pixels x 229..312, y 779..797
constexpr int kY = 788;

ScriptStep at(int x, int y, int buttons, const std::string& typed = "", std::vector<int> held = {}) {
  ScriptStep s;
  s.mouse = MouseState{x, y, 0, buttons};
  s.typed = typed;
  s.keysHeld = std::move(held);
  return s;
}

// The pixel x of a click that puts the caret before character n of a text.
int caretX(const std::string& text, int n) { return 8 * (kC + kW / 2 - int(text.size()) / 2 + n - 1); }

class TextField : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    setClipboardText("Clipboard");
  }
  // Runs the editor on a text with the given steps after the opening release.
  std::string edit(const std::string& text, const std::vector<ScriptStep>& steps, int* end = nullptr) {
    headlessPush(at(250, kY, 0));
    headlessScript(steps);
    std::string edited = text;
    int code = 0, caret = 0;
    editTextField(edited, kC, kR, kW, TextFieldStyle{}, code, caret);
    if (end) *end = code;
    return edited;
  }
  // Steps of a click without movement that puts the caret before character n.
  std::vector<ScriptStep> clickAt(const std::string& text, int n) {
    return {at(caretX(text, n), kY, 1), at(caretX(text, n), kY, 0)};
  }
};

TEST_F(TextField, OpeningSelectsEverything) {
  EXPECT_EQ(edit("1234", {at(250, kY, 0, "7"), at(250, kY, 0, "\r")}), "7");
  EXPECT_EQ(edit("1234", {at(250, kY, 0, "\b"), at(250, kY, 0, "\r")}), "");
  EXPECT_EQ(edit("1234", {at(250, kY, 0, "\xFFS"), at(250, kY, 0, "\r")}), "");
  // The arrows do nothing while the selection is shown: X still replaces all.
  EXPECT_EQ(edit("1234", {at(250, kY, 0, "\xFFK"), at(250, kY, 0, "X"), at(250, kY, 0, "\r")}), "X");
}

TEST_F(TextField, KeysWithoutASelection) {
  struct Case {
    const char* text;
    int caret;
    const char* keys;
    const char* expected;
  };
  const Case cases[] = {
      {"abcd", 0, "\xFFKX", "abcdX"},       // Left at 0 wraps to the end
      {"abcd", 4, "\xFFMX", "Xabcd"},       // Right at the end wraps to 0
      {"abcd", 2, "\xFFGX", "Xabcd"},       // Home
      {"abcd", 2, "\xFFOX", "abcdX"},       // End
      {"abcd", 1, "\xFFS", "acd"},          // Delete after the caret
      {"abcd", 4, "\xFFS", "abcd"},         // Delete at the end
      {"abcd", 1, "\b", "bcd"},             // Backspace before the caret
      {"abcd", 0, "\b", "abcd"},            // Backspace at 0
      {"0123456789", 0, "X", "X012345678"}, // a full field drops its last character
      {"ab", 2, "\x16", "abClipboar"},      // Ctrl+V pastes, cut to the field
      {"ab", 1, "\x03X", "aXb"},            // Ctrl+C with nothing selected copies nothing
  };
  for (const Case& c : cases) {
    setClipboardText("Clipboard");
    std::vector<ScriptStep> steps = clickAt(c.text, c.caret);
    for (size_t i = 0; c.keys[i]; ++i) {
      const bool extended = static_cast<unsigned char>(c.keys[i]) == 0xFF;
      steps.push_back(at(250, kY, 0, std::string(c.keys + i, extended ? 2 : 1)));
      if (extended) ++i;
    }
    steps.push_back(at(250, kY, 0, "\r"));
    EXPECT_EQ(edit(c.text, steps), c.expected) << c.text << " caret " << c.caret;
    EXPECT_EQ(clipboardText(), "Clipboard") << c.text;
  }
}

TEST_F(TextField, CtrlCCopiesAndCtrlVPastes) {
  EXPECT_EQ(edit("abcd", {at(250, kY, 0, "\x03"), at(250, kY, 0, "\r")}), "abcd");
  EXPECT_EQ(clipboardText(), "abcd");
  setClipboardText("xy");
  EXPECT_EQ(edit("abcd", {at(250, kY, 0, "\x16"), at(250, kY, 0, "\r")}), "xy");
  EXPECT_EQ(clipboardText(), "xy");
}

TEST_F(TextField, ShiftInsertPastesOnlyWithRightShift) {
  const std::vector<ScriptStep> plain = {at(250, kY, 0, "\xFFR"), at(250, kY, 0, "\r")};
  EXPECT_EQ(edit("abcd", plain), "abcd");
  const std::vector<ScriptStep> shifted = {at(250, kY, 0, "\xFFR", {54}), at(250, kY, 0, "\r")};
  EXPECT_EQ(edit("abcd", shifted), "Clipboard");
}

TEST_F(TextField, EndCodes) {
  const std::pair<std::string, int> cases[] = {{"\r", kEditEnter}, {"\t", kEditTab}, {"\xFFP", kEditDown},
                                               {"\xFFH", kEditUp}};
  for (const auto& c : cases) {
    int end = 0;
    edit("abcd", {at(250, kY, 0, c.first)}, &end);
    EXPECT_EQ(end, c.second);
  }
  int end = 0;
  EXPECT_EQ(edit("abcd", {at(250, kY, 0, "x"), at(600, 400, 1)}, &end), "x");
  EXPECT_EQ(end, kEditClickOutside);
}

TEST_F(TextField, MouseSelectionThenCopyAndType) {
  const std::string t = "abcd";
  EXPECT_EQ(edit(t, {at(caretX(t, 1), kY, 1), at(caretX(t, 3), kY, 1), at(caretX(t, 3), kY, 0),
                     at(250, kY, 0, "\x03"), at(250, kY, 0, "Z"), at(250, kY, 0, "\r")}),
            "aZd");
  EXPECT_EQ(clipboardText(), "bc");
}

TEST_F(TextField, ClickWithoutMovingLeavesNoSelection) {
  const std::string t = "abcd";
  std::vector<ScriptStep> steps = clickAt(t, 2);
  steps.push_back(at(250, kY, 0, "\xFFK"));  // Left moves the caret: no selection is shown
  steps.push_back(at(250, kY, 0, "X"));
  steps.push_back(at(250, kY, 0, "\r"));
  EXPECT_EQ(edit(t, steps), "aXbcd");
}

TEST_F(TextField, MenuCopiesAndPastes) {
  // A right click at (300, 788) opens the menu at (296, 744): 40 pixels up from the bottom edge.
  const int copierX = 310, copierY = 754, collerY = 770;
  EXPECT_EQ(edit("abcd", {at(300, kY, 2), at(300, kY, 0), at(copierX, copierY, 0), at(copierX, copierY, 1),
                          at(copierX, copierY, 0), at(250, kY, 0, "\r")}),
            "abcd");
  EXPECT_EQ(clipboardText(), "abcd");
  setClipboardText("12");
  EXPECT_EQ(edit("abcd", {at(300, kY, 2), at(300, kY, 0), at(copierX, collerY, 0), at(copierX, collerY, 1),
                          at(copierX, collerY, 0), at(250, kY, 0, "\r")}),
            "12");
  // Released on no item: nothing happens.
  EXPECT_EQ(edit("abcd", {at(300, kY, 2), at(300, kY, 0), at(600, 400, 0), at(600, 400, 1), at(600, 400, 0),
                          at(250, kY, 0, "\r")}),
            "abcd");
  EXPECT_EQ(clipboardText(), "12");
}

TEST_F(TextField, MenuRestoresTheScreenUnderIt) {
  fillRect(296, 744, 359, 783, 0x123456);
  const uint32_t before = getPixel(300, 760);
  edit("abcd", {at(300, kY, 2), at(300, kY, 0), at(600, 400, 1), at(600, 400, 0), at(250, kY, 0, "\r")});
  EXPECT_EQ(getPixel(300, 760), before);
}

TEST_F(TextField, HoverFrameAndClick) {
  int clicked = 0, hover = 0;
  checkFieldHover(kC, kR, kW, 0x230000, 250, kY, 0, clicked, hover);
  EXPECT_EQ(hover, 1);
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(getPixel(8 * kC - 10, 8 * kR - 12), 0xDCFFFFu);
  checkFieldHover(kC, kR, kW, 0x230000, 250, kY, 3, clicked, hover);
  EXPECT_EQ(clicked, 0);
  checkFieldHover(kC, kR, kW, 0x230000, 250, kY, 1, clicked, hover);
  EXPECT_EQ(clicked, 1);
  checkFieldHover(kC, kR, kW, 0x230000, 313, kY, 1, clicked, hover);
  EXPECT_EQ(hover, 0);
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(getPixel(8 * kC - 10, 8 * kR - 12), 0x230000u);
}

}  // namespace
}  // namespace kelp
