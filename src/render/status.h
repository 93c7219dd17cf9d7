// The status line at the top of the window and the overlay colours.
#pragma once

#include <cstdint>
#include <string>

namespace kelp {

extern std::string statusShown;        // what the status line shows now
extern std::string statusCoordText;    // pointer readout: position
extern std::string statusIndexText;    // pointer readout: index
extern std::string statusDampText;     // pointer readout: damping
extern uint32_t gridColourMode0;       // grid dots in mode 0
extern uint32_t outlineColour;         // grid dots and outlines in modes 1 and 2
extern uint32_t powerOutlineColour;    // grid dots and outlines in modes 3 and 4
extern double messageHeldUntil;        // clock seconds until a message frees the line; 0 none

// Prints statusText on the status line if it changed.
void printStatus();
// Prints the three pointer-readout texts if statusText changed, unless a
// message holds the line.
void printStatusParts();
// Shows a message (statusText = text) and holds the line for it a few
// seconds or until the next command.
void showMessage(const std::string& text);
// Whether a message still holds the status line.
bool messageHeld();
// Gives the line back to tooltips and the readout (a command was given).
void releaseMessage();
// Prints statusText (a tooltip, hint or blank) unless a message holds the line.
void printHoverStatus();

}  // namespace kelp
