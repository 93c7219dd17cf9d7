// The pace of the window: the screen lock, the dirty mark of the visible
// page and its presents (at most about 120 a second, always while the
// program waits), the event pumps and the close request they see, and the
// doors to the backend's clock, waits and clipboard. The presents never
// wait for the display: the sweep must not stall on it.
#include "platform/pacing.h"

#include "platform/platform.h"

namespace kelp {

namespace {

constexpr double kPresentPeriod = 1.0 / 120.0;  // seconds between presents
constexpr double kPumpPeriod = 0.002;           // seconds between event pumps of keyHeld

bool gLocked = false;          // lockScreen holds presents back
bool gDirty = false;           // the visible page changed since its last present
bool gCloseRequested = false;  // the user closed the window
double gLastPresent = -1e30;   // pace clock at the last present, seconds
double gLastPump = -1e30;      // pace clock at the last event pump, seconds

// Hands the visible page to the backend and clears the dirty mark.
void presentVisible(double now) {
  gDirty = false;
  gLastPresent = now;
  backendPresent(pagePixelsOf(visiblePage()), kScreenWidth, kScreenHeight);
}

}  // namespace

// Pumps the backend's events now and records whether the window was closed.
void pumpEvents() {
  gLastPump = backendPaceClock();
  gCloseRequested = backendPump();
}

// Presents the visible page when due and pumps the events at that pace.
void keepPace() {
  const double now = backendPaceClock();
  if (now - gLastPresent < kPresentPeriod) return;
  pumpEvents();
  if (gDirty && !gLocked) presentVisible(now);
  else gLastPresent = now;
}

// Presents the visible page now when dirty and unlocked, and pumps.
void presentWhileWaiting() {
  pumpEvents();
  if (gDirty && !gLocked) presentVisible(backendPaceClock());
}

// Presents the visible page now if it changed.
void presentScreen() { presentWhileWaiting(); }

// Clears the dirty mark, the lock and the close request.
void resetPacing() {
  gLocked = false;
  gDirty = false;
  gCloseRequested = false;
  gLastPresent = -1e30;
  gLastPump = -1e30;
}

// Holds back presenting while the caller draws.
void lockScreen() { gLocked = true; }

// Ends the lock, marks the visible page and presents it when due.
void unlockScreen() {
  gLocked = false;
  markScreenDirty();
}

// Marks the visible page changed and presents it when due.
void markScreenDirty() {
  gDirty = true;
  keepPace();
}

// Pumps the backend's events unless they were pumped a moment ago.
void pumpEventsWhenDue() {
  if (backendPaceClock() - gLastPump >= kPumpPeriod) pumpEvents();
}

// Tells whether the last pump saw a close request.
bool closeRequestSeen() { return gCloseRequested; }

// Forgets a close request, here and in the backend.
void forgetCloseRequest() {
  backendForgetClose();
  gCloseRequested = false;
}

// Returns the monotonic clock in seconds.
double clockSeconds() { return backendClock(); }

// Waits a number of milliseconds, presenting the visible page first.
void waitMilliseconds(int ms) {
  presentWhileWaiting();
  if (ms > 0) backendWait(ms);
  pumpEvents();
}

// Returns the clipboard's text (Latin-1).
std::string clipboardText() { return backendClipboard(); }

// Sets the clipboard's text (Latin-1).
void setClipboardText(const std::string& text) { backendSetClipboard(text); }

}  // namespace kelp
