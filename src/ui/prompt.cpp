// The prompt box: the question in statusText, the answer back in statusText.
// The answer is typed on text row 52 with an underscore caret; it holds as
// many characters as the box is wide, Backspace removes the last one, Enter
// ends the line and Esc cancels the prompt.
#include "ui/prompt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/loop.h"
#include "platform/platform.h"

namespace kelp {

// Shows the prompt and reads the answer.
bool promptLine() {
  const int h = static_cast<int>(std::nearbyint(statusText.size() / 2.0 + 1));
  fillRect(617 - (8 * h + 16), 368, 617 + 8 * h + 16, 432, 0x230000);
  drawRect(617 - (8 * h + 16), 368, 617 + 8 * h + 16, 432, 0x404040);
  setTextColours(0xFFFFFF, 0x230000);
  printAt(50, 80 - h, statusText);
  const int column = 80 - h;
  // The answer and its caret stay inside the box: 2h - 1 characters.
  const int room = std::max(0, std::min(2 * h - 1, kTextColumns - column));
  std::string line;
  locateText(52, column);
  const bool answered = readLineInto(room, line);
  printAt(52, column, std::string(static_cast<size_t>(room + 1), ' '));
  if (answered) statusText = line;
  return answered;
}

}  // namespace kelp
