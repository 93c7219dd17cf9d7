// The input poll and the keyboard. Everything it runs happens at once,
// wherever the poll was called from, possibly between two rows of a step.
#include "ui/poll.h"

#include <cmath>

#include "app/loop.h"
#include "core/loop.h"
#include "files/probe_csv.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/listening.h"
#include "scene/scene.h"
#include "ui/commands.h"
#include "ui/editors.h"
#include "ui/history.h"
#include "ui/mouse.h"
#include "ui/toolbar.h"

namespace kelp {

int lastMouseWheel = 0;
int viewEntryCount = 0;
int hotSpotHit = 0;

// Moves the view origin after a zoom change so the pointer or the centre stays put.
static void followZoom(int oldLevel) {
  bool in = scene.zoomLevel > oldLevel;
  if (in && scene.zoomLevel == 0) scene.viewX += mouseX, scene.viewY += mouseY - 53;
  if (in && scene.zoomLevel == 1) scene.viewX += 0.5f * mouseX, scene.viewY += 0.5f * (mouseY - 53);
  if (!in && scene.zoomLevel == 0) scene.viewX += -319.5f, scene.viewY += -179.5f;
  if (!in && scene.zoomLevel == -1) scene.viewX += -639, scene.viewY += -359;
  redrawAll = 1;
  renderView();
}

// Applies the wheel: at most one zoom level per poll.
static void applyWheel() {
  if (mouseWheel < lastMouseWheel && scene.zoomLevel > -1) --scene.zoomLevel;
  if (mouseWheel > lastMouseWheel && scene.zoomLevel < 1) ++scene.zoomLevel;
  const bool follow = scene.zoomLevel != scene.lastZoomLevel;
  if (follow) followZoom(scene.lastZoomLevel);
  scene.lastZoomLevel = scene.zoomLevel;
  lastMouseWheel = mouseWheel;
  if (follow) settleView();
}

// Sets hotSpotHit when the pointer is near a point.
void isNearPoint(int cx, int cy) {
  int dx = mouseX - cx, dy = mouseY - cy;
  hotSpotHit = std::sqrt(static_cast<double>(dx * dx + dy * dy)) < 13 ? 1 : 0;
}

// Hands the pointer to the toolbar, the panel or the view.
static void handleAreas() {
  if (mouseY > 19 && mouseY < 53) {
    dispatchToolbar();
    viewEntryCount = 0;
  }
  if (mouseX > 0 && mouseX < 1279 && mouseY > 773 && mouseY < 819) {
    editProperties();
    viewEntryCount = 0;
  }
  if (mouseX > 0 && mouseX < 1280 && mouseY > 52 && mouseY < 773) {
    ++viewEntryCount;
    handleViewMouse();
  }
  if (viewEntryCount == 1) {  // just come into the view: drop the hover frames
    dispatchToolbar();
    editProperties();
  }
}

// Handles the user once.
void pollInput() {
  if (windowCloseRequested()) finishAndExit();
  statusText = "";
  readMouse();
  if (mouseX == -1) {
    forgetKeyTaps();  // a key tapped while the pointer is away does not act when it comes back
    return;
  }
  if (mouseButtons > 0) releaseMessage();  // a press starts the next command
  applyWheel();
  handleAreas();
  if (statusText.empty()) printHoverStatus();
  isNearPoint(1269, 8);
  if (hotSpotHit == 1) exitProgram();
  handleKeys();
}

// Busy-waits for the key repeat interval.
void waitKeyRepeat() {
  while (clockSeconds() < lastKeyTime + 0.15) waitMilliseconds(1);
}

// Scrolls the view by whole cells and repaints.
static void scrollView(float dx, float dy) {
  scene.viewX += dx;
  scene.viewY += dy;
  renderView();
}

static void scrollLeft() { scrollView(-static_cast<float>(arrowScrollStep), 0); }
static void scrollRight() { scrollView(static_cast<float>(arrowScrollStep), 0); }
static void scrollUp() { scrollView(0, -static_cast<float>(arrowScrollStep)); }
static void scrollDown() { scrollView(0, static_cast<float>(arrowScrollStep)); }
static void endProgram() { finishAndExit(); }

// Writes the probe's samples once per press of P (scan code 25); holding
// the key does not repeat it.
static void handleProbeKey() {
  static bool wasHeld = false;
  const bool held = keyHeld(25);
  if (held && !wasHeld) {
    releaseMessage();
    writeProbeCsv();
  }
  wasHeld = held;
}

// Switches listening on or off once per press of L (scan code 38).
static void handleListenKey() {
  static bool wasHeld = false;
  const bool held = keyHeld(38);
  if (held && !wasHeld) {
    releaseMessage();
    toggleListening();
  }
  wasHeld = held;
}

// Handles the held keys in their fixed order; each held key acts, then waits for the repeat.
void handleKeys() {
  struct KeyAction {
    int scanCode;
    void (*action)();
  };
  static const KeyAction keys[] = {
      {83, deleteSelection},  // Delete
      {75, scrollLeft},  {77, scrollRight}, {72, scrollUp}, {80, scrollDown},
      {1, endProgram},               // Esc
      {57, selectNext},       // Space
  };
  handleHistoryKey(typedKey());
  for (const KeyAction& k : keys) {
    if (!keyHeld(k.scanCode)) continue;
    lastKeyTime = static_cast<float>(clockSeconds());
    releaseMessage();
    runCommand(k.action);
    waitKeyRepeat();
  }
  handleProbeKey();
  handleListenKey();
  forgetModifierTaps();
}

}  // namespace kelp
