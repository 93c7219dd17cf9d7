// The input poll: reads the mouse once, zooms with the wheel, hands the
// pointer to the toolbar, the panel or the view, watches the exit hot spot
// and handles the held keys. It runs after every step, while paused and from
// inside the sweep every 256 rows.
#pragma once

namespace kelp {

extern int mouseX, mouseY;     // pointer in window pixels; -1 outside the window
extern int mouseButtons;       // bit 1 left, bit 2 right
extern int mouseWheel;         // running wheel count
extern int lastMouseWheel;     // wheel count seen by the previous poll
extern int lastZoomLevel;      // zoom level the view origin was last adjusted for
extern int viewEntryCount;     // polls in a row with the pointer in the view
extern float lastKeyTime;      // clock seconds when the last key action started
extern int arrowScrollStep;    // cells per arrow-key scroll, 128
extern int hotSpotHit;         // 1 when the last isNearPoint hit

// Handles the user once.
void pollInput();
// Handles the held keys.
void handleKeys();
// Sets hotSpotHit when the pointer is within 13 pixels of (cx, cy).
void isNearPoint(int cx, int cy);
// Busy-waits until 0.15 s after lastKeyTime.
void waitKeyRepeat();
// Waits until no button is down or the time-out has passed.
void waitReleaseOrTimeout(double timeout);
// Reads the mouse into mouseX, mouseY, mouseWheel and mouseButtons.
void readMouse();

}  // namespace kelp
