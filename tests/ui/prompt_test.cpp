// The prompt box: the answer, an empty answer, Backspace, the bound of the
// line and Esc.
#include "ui/coefficients.h"
#include "ui/prompt.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "core/loop.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "scene/scene.h"

namespace kelp {
namespace {

// Feeds the prompt with scripted keystrokes and checks what it leaves in the status text. The
// question goes in through statusText, and the answer comes back in the same string, so a
// cancelled prompt must leave the question there. This helper holds the pointer still with no
// button down and hands over the whole typed text in one step.
ScriptStep typing(const std::string& typed) {
  ScriptStep s;
  s.mouse = MouseState{600, 400, 0, 0};
  s.typed = typed;
  return s;
}

TEST(Prompt, AnswersAndCancels) {
  struct Case {
    const char* question;
    const char* typed;
    bool answered;
    const char* result;
  };
  const Case cases[] = {
      {"Enter the interval", "250\r", true, "250"},
      {"Enter the interval", "\r", true, ""},
      {"Enter the interval", "12\b3\r", true, "13"},
      {"Enter the interval", "12\x1B", false, "Enter the interval"},
      {"abcd", "1234567\r", true, "12345"},  // the box holds 2h - 1 = 5 characters
  };
  // Backspace is handled as the text comes in: "12\b3" goes 1, 12, 1, 13. Enter on an empty line
  // still counts as answered.
  for (const Case& c : cases) {
    freshProgram();
    statusText = c.question;
    headlessPush(typing(c.typed));
    EXPECT_EQ(promptLine(), c.answered) << c.typed;
    EXPECT_EQ(statusText, c.result) << c.typed;
  }
}

TEST(Prompt, CancelledCoefficientPromptChangesNothing) {
  freshProgram();
  const float before = scene.indexFill;
  // Esc comes after a digit, so the text typed so far has to be dropped.
  headlessPush(typing("5\x1B"));
  setReactionCoefficient();
  EXPECT_EQ(scene.indexFill, before);
}

}  // namespace
}  // namespace kelp
