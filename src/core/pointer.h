// The pointer as the input poll last read it, and the selection rectangle
// the mouse handler draws: read by the painters, the editing drags and the
// user interface alike. Also the two mouse readers that only wait on the
// platform.
#pragma once

namespace kelp {

// The pointer and the keys' timing as the poll last read them.
struct PointerState {
  int mouseX = -1, mouseY = -1;         // pointer in window pixels; -1 outside the window
  int mouseButtons = -1;                // bit 1 left, bit 2 right
  int mouseWheel = -1;                  // running wheel count
  float lastKeyTime = 0.0f;             // clock seconds when the last key action started
  int arrowScrollStep = 128;            // cells per arrow-key scroll and per edge scroll of a drag
  int bandAnchorX = 0, bandAnchorY = 0; // screen pixels where the selection rectangle started
  int bandActive = 0;                   // 1 while the selection rectangle is shown
};

extern PointerState pointer;

// Reads the mouse into mouseX, mouseY, mouseWheel and mouseButtons.
void readMouse();
// Waits until no button is down or the time-out has passed.
void waitReleaseOrTimeout(double timeout);

}  // namespace kelp
