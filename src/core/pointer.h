// The pointer as the input poll last read it, and the selection rectangle
// the mouse handler draws: read by the painters, the editing drags and the
// user interface alike. Also the two mouse readers that only wait on the
// platform.
#pragma once

namespace kelp {

extern int mouseX, mouseY;            // pointer in window pixels; -1 outside the window
extern int mouseButtons;              // bit 1 left, bit 2 right
extern int mouseWheel;                // running wheel count
extern float lastKeyTime;             // clock seconds when the last key action started
extern int arrowScrollStep;          // cells per arrow-key scroll and per edge scroll of a drag, 128
extern int bandAnchorX, bandAnchorY;  // screen pixels where the selection rectangle started
extern int bandActive;                // 1 while the selection rectangle is shown

// Reads the mouse into mouseX, mouseY, mouseWheel and mouseButtons.
void readMouse();
// Waits until no button is down or the time-out has passed.
void waitReleaseOrTimeout(double timeout);

}  // namespace kelp
