// The input poll and the keyboard. Everything it runs happens at once,
// wherever the poll was called from, possibly between two rows of a step.
#include "ui/poll.h"

#include <cmath>

#include "core/loop.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"

namespace kelp {

int mouseX = -1, mouseY = -1;
int mouseButtons = -1;
int mouseWheel = -1;
int lastMouseWheel = 0;
int lastZoomLevel = 0;
int viewEntryCount = 0;
float lastKeyTime = 0.0f;
int arrowScrollStep = 128;
int hotSpotHit = 0;

// Reads the mouse state.
void readMouse() {
  MouseState m = queryMouse();
  mouseX = m.x;
  mouseY = m.y;
  mouseWheel = m.wheel;
  mouseButtons = m.buttons;
}

// Moves the view origin after a zoom change so the pointer or the centre stays put.
static void followZoom(int oldLevel) {
  bool in = zoomLevel > oldLevel;
  if (in && zoomLevel == 0) viewX += mouseX, viewY += mouseY - 53;
  if (in && zoomLevel == 1) viewX += 0.5f * mouseX, viewY += 0.5f * (mouseY - 53);
  if (!in && zoomLevel == 0) viewX += -319.5f, viewY += -179.5f;
  if (!in && zoomLevel == -1) viewX += -639, viewY += -359;
  redrawAll = 1;
  renderView();
}

// Applies the wheel: at most one zoom level per poll.
static void applyWheel() {
  if (mouseWheel < lastMouseWheel && zoomLevel > -1) --zoomLevel;
  if (mouseWheel > lastMouseWheel && zoomLevel < 1) ++zoomLevel;
  if (zoomLevel != lastZoomLevel) followZoom(lastZoomLevel);
  lastZoomLevel = zoomLevel;
  lastMouseWheel = mouseWheel;
}

// Sets hotSpotHit when the pointer is near a point.
void isNearPoint(int cx, int cy) {
  int dx = mouseX - cx, dy = mouseY - cy;
  hotSpotHit = std::sqrt(static_cast<double>(dx * dx + dy * dy)) < 13 ? 1 : 0;
}

// Handles the user once.
void pollInput() {
  if (windowCloseRequested()) finishAndExit();
  statusText = "";
  readMouse();
  if (mouseX == -1) return;
  applyWheel();
  if (statusText.empty()) printStatus();
  isNearPoint(1269, 8);
  if (hotSpotHit == 1) exitProgram();
  handleKeys();
}

// Busy-waits for the key repeat interval.
void waitKeyRepeat() {
  while (clockSeconds() < lastKeyTime + 0.15) waitMilliseconds(1);
}

// Waits until the buttons are released or the time-out has passed.
void waitReleaseOrTimeout(double timeout) {
  lastKeyTime = static_cast<float>(clockSeconds());
  for (;;) {
    readMouse();
    if (mouseButtons <= 0 || clockSeconds() - lastKeyTime > timeout) return;
    waitMilliseconds(1);
  }
}

// Scrolls the view by whole cells and repaints.
static void scrollView(float dx, float dy) {
  viewX += dx;
  viewY += dy;
  renderView();
}

// Handles the held keys in their fixed order.
void handleKeys() {
  typedKey();
  struct KeyAction {
    int scanCode;
    float dx, dy;
  };
  static const KeyAction arrows[] = {{75, -1, 0}, {77, 1, 0}, {72, 0, -1}, {80, 0, 1}};
  for (const KeyAction& k : arrows) {
    if (!keyHeld(k.scanCode)) continue;
    lastKeyTime = static_cast<float>(clockSeconds());
    scrollView(k.dx * arrowScrollStep, k.dy * arrowScrollStep);
    waitKeyRepeat();
  }
  if (keyHeld(1)) finishAndExit();
}

}  // namespace kelp
