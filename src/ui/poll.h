// The input poll: reads the mouse once, zooms with the wheel, hands the
// pointer to the toolbar, the panel or the view, watches the exit hot spot
// and handles the held keys. It runs after every step, while paused and from
// inside the sweep every 256 rows.
#pragma once

#include "core/pointer.h"

namespace kelp {

extern int lastMouseWheel;     // wheel count seen by the previous poll
extern int viewEntryCount;     // polls in a row with the pointer in the view

// Handles the user once.
void pollInput();
// Hands the sweep its poll, and with it the test of whether the poll would
// find anything new (start-up, the tests and the benchmark call it).
void handPollToSweep();
// Handles the held keys.
void handleKeys();
// Whether the pointer is within 13 pixels of (cx, cy).
bool isNearPoint(int cx, int cy);
// Busy-waits until 0.15 s after lastKeyTime.
void waitKeyRepeat();

}  // namespace kelp
