// The prompt box: the question in statusText, the answer back in statusText.
#include "ui/prompt.h"

#include <cmath>

#include "core/loop.h"
#include "platform/platform.h"

namespace kelp {

// Shows the prompt and reads the answer.
bool promptLine() {
  int h = static_cast<int>(std::nearbyint(statusText.size() / 2.0 + 1));
  fillRect(617 - (8 * h + 16), 368, 617 + 8 * h + 16, 432, 0x230000);
  drawRect(617 - (8 * h + 16), 368, 617 + 8 * h + 16, 432, 0x404040);
  setTextColours(0xFFFFFF, 0x230000);
  printAt(50, 80 - h, statusText);
  locateText(52, 80 - h);
  statusText = readLine(2 * h);
  printAt(52, 80 - h, std::string(16, ' '));
  return true;
}

}  // namespace kelp
