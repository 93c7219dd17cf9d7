// Pacing of the window: pumping the backend's events and presenting the
// visible page at most about 120 times a second, or at once while the
// program waits on the user. Shared by the screen, text and input code of
// the platform layer; no other module needs it.
#pragma once

namespace kelp {

// Presents the visible page when it is dirty, unlocked and the last present
// is at least 1/120 s old; pumps the backend's events at the same pace.
void keepPace();
// Presents the visible page now when it is dirty and unlocked, and pumps.
void presentWhileWaiting();
// Pumps the backend's events now and records a close request.
void pumpEvents();
// Pumps the events unless the last pump was less than 2 ms ago (the key tests run often).
void pumpEventsWhenDue();
// Whether the last pump saw the user close the window.
bool closeRequestSeen();
// Clears the dirty mark, the lock and the close request (a new screen).
void resetPacing();

}  // namespace kelp
