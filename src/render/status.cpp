// The status line: text row 2 from column 2, white on dark red; both
// printers redraw only when the text changed.
#include "render/status.h"

#include "core/loop.h"
#include "platform/platform.h"

namespace kelp {

std::string statusShown;
std::string statusCoordText;
std::string statusIndexText;
std::string statusDampText;
uint32_t gridColourMode0 = 0x000000;
uint32_t outlineColour = 0x808080;
uint32_t powerOutlineColour = 0x808080;

// Prints statusText on the status line if it changed.
void printStatus() {
  if (statusText == statusShown) return;
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 2, std::string(140, ' '));
  printAt(2, 2, statusText);
  statusShown = statusText;
}

// Prints the pointer readout if statusText changed. The blanks run from
// column 2 up to the step counter at column 141, past the end of the longest
// damping value, so no digit of an earlier, longer readout stays behind.
void printStatusParts() {
  if (statusText == statusShown) return;
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 2, std::string(139, ' '));
  printAt(2, 2, statusCoordText);
  printAt(2, 30, statusIndexText);
  printAt(2, 75, statusDampText);
  statusShown = statusText;
}

}  // namespace kelp
