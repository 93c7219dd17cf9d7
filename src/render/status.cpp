// The status line: text row 2 from column 2, white on dark red; both
// printers redraw only when the text changed. A message (a refusal, a
// failure, a stopped movie) holds the line for a few seconds or until the
// next command; meanwhile tooltips, hints and the pointer readout wait.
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
double messageHeldUntil = 0.0;  // clock seconds; 0 = no message holds the line

constexpr double kMessageSeconds = 4.0;  // how long a message holds the line

// Prints statusText on the status line if it changed.
void printStatus() {
  if (statusText == statusShown) return;
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 2, std::string(140, ' '));
  printAt(2, 2, statusText);
  statusShown = statusText;
}

// Shows a message and holds the line for it a few seconds or until the next command.
void showMessage(const std::string& text) {
  statusText = text;
  printStatus();
  messageHeldUntil = clockSeconds() + kMessageSeconds;
}

// Whether a message still holds the status line.
bool messageHeld() {
  const double now = clockSeconds();  // a clock set back frees the line as well
  if (messageHeldUntil != 0.0 && (now >= messageHeldUntil || now < messageHeldUntil - kMessageSeconds))
    messageHeldUntil = 0.0;
  return messageHeldUntil != 0.0;
}

// Gives the line back to tooltips and the readout: a command follows the message.
void releaseMessage() { messageHeldUntil = 0.0; }

// Prints a tooltip, hint or blank (statusText) unless a message holds the line.
void printHoverStatus() {
  if (!messageHeld()) printStatus();
}

// Prints the pointer readout if statusText changed and no message holds the
// line. The blanks run from column 2 up to the step counter at column 141,
// past the end of the longest damping value, so no digit of an earlier,
// longer readout stays behind.
void printStatusParts() {
  if (statusText == statusShown || messageHeld()) return;
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 2, std::string(139, ' '));
  printAt(2, 2, statusCoordText);
  printAt(2, 30, statusIndexText);
  printAt(2, 75, statusDampText);
  statusShown = statusText;
}

}  // namespace kelp
