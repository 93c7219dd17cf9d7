// The input poll and the keyboard. Everything it runs happens at once,
// wherever the poll was called from, possibly between two rows of a step.
#include "ui/poll.h"

#include <cmath>
#include <iterator>

#include "core/loop.h"
#include "core/pointer.h"
#include "engine/field.h"
#include "files/probe_csv.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/listening.h"
#include "scene/scene.h"
#include "ui/coefficients.h"
#include "ui/commands.h"
#include "ui/editors.h"
#include "ui/history.h"
#include "ui/mouse.h"
#include "ui/toolbar.h"

namespace kelp {

int lastMouseWheel = 0;
int viewEntryCount = 0;

// Moves the view origin after a zoom change so the pointer or the centre stays put.
static void followZoom(int oldLevel) {
  bool in = scene.zoomLevel > oldLevel;
  if (in && scene.zoomLevel == 0) scene.viewX += pointer.mouseX, scene.viewY += pointer.mouseY - 53;
  if (in && scene.zoomLevel == 1) scene.viewX += 0.5f * pointer.mouseX, scene.viewY += 0.5f * (pointer.mouseY - 53);
  if (!in && scene.zoomLevel == 0) scene.viewX += -319.5f, scene.viewY += -179.5f;
  if (!in && scene.zoomLevel == -1) scene.viewX += -639, scene.viewY += -359;
  view.redrawAll = 1;
  renderView();
}

// Applies the wheel: at most one zoom level per poll.
static void applyWheel() {
  if (pointer.mouseWheel < lastMouseWheel && scene.zoomLevel > -1) --scene.zoomLevel;
  if (pointer.mouseWheel > lastMouseWheel && scene.zoomLevel < 1) ++scene.zoomLevel;
  const bool follow = scene.zoomLevel != scene.lastZoomLevel;
  if (follow) followZoom(scene.lastZoomLevel);
  scene.lastZoomLevel = scene.zoomLevel;
  lastMouseWheel = pointer.mouseWheel;
  if (follow) settleView();
}

// Whether the pointer is near a point.
bool isNearPoint(int cx, int cy) {
  int dx = pointer.mouseX - cx, dy = pointer.mouseY - cy;
  return std::sqrt(static_cast<double>(dx * dx + dy * dy)) < 13;
}

// Hands the pointer to the toolbar, the panel or the view.
static void handleAreas() {
  if (pointer.mouseY > 19 && pointer.mouseY < 53) {
    dispatchToolbar();
    viewEntryCount = 0;
  }
  if (pointer.mouseX > 0 && pointer.mouseX < 1279 && pointer.mouseY > 773 && pointer.mouseY < 819) {
    editProperties();
    viewEntryCount = 0;
  }
  if (pointer.mouseX > 0 && pointer.mouseX < 1280 && pointer.mouseY > 52 && pointer.mouseY < 773) {
    ++viewEntryCount;
    handleViewMouse();
  }
  if (viewEntryCount == 1) {  // just come into the view: drop the hover frames
    dispatchToolbar();
    editProperties();
  }
}

// Shows the exit hint over the close mark and ends the program when a mouse
// button is down. A leave that stayed waits for the button to come up before
// the next one.
static void exitHotSpot() {
  static bool waitForRelease = false;
  statusText = "Exit the program";
  printHoverStatus();
  if (pointer.mouseButtons <= 0) waitForRelease = false;
  if (pointer.mouseButtons <= 0 || waitForRelease) return;
  endProgram();
  waitForRelease = true;  // reached only when the program stayed
}

// Handles the user once.
void pollInput() {
  if (windowCloseRequested()) endProgram();
  statusText = "";
  readMouse();
  if (pointer.mouseX == -1) {
    forgetKeyTaps();  // a key tapped while the pointer is away does not act when it comes back
    return;
  }
  if (pointer.mouseButtons > 0) releaseMessage();  // a press starts the next command
  applyWheel();
  handleAreas();
  if (statusText.empty()) printHoverStatus();
  if (isNearPoint(1269, 8)) exitHotSpot();
  handleKeys();
}

// Hands the sweep the poll and the platform's test of an idle input.
void handPollToSweep() {
  sweep.sweepPoll = pollInput;
  sweep.sweepPollIdle = inputIdle;
}

// Busy-waits for the key repeat interval.
void waitKeyRepeat() {
  while (clockSeconds() < pointer.lastKeyTime + 0.15) waitMilliseconds(1);
}

// Scrolls the view by whole cells and repaints.
static void scrollView(float dx, float dy) {
  scene.viewX += dx;
  scene.viewY += dy;
  renderView();
}

static void scrollLeft() { scrollView(-static_cast<float>(pointer.arrowScrollStep), 0); }
static void scrollRight() { scrollView(static_cast<float>(pointer.arrowScrollStep), 0); }
static void scrollUp() { scrollView(0, -static_cast<float>(pointer.arrowScrollStep)); }
static void scrollDown() { scrollView(0, static_cast<float>(pointer.arrowScrollStep)); }

// Acts once per press of the keys that do not repeat while held: P writes
// the probe's samples, L switches listening on or off, B switches the border frame.
static void handlePressKeys() {
  struct PressKey {
    int scanCode;
    void (*action)();
  };
  static const PressKey keys[] = {{kKeyP, writeProbeCsv}, {kKeyL, toggleListening}, {kKeyB, switchBorderKind}};
  static bool wasHeld[std::size(keys)] = {};
  for (size_t i = 0; i < std::size(keys); ++i) {
    const bool held = keyHeld(keys[i].scanCode);
    if (held && !wasHeld[i]) {
      releaseMessage();
      runCommand(keys[i].action);
    }
    wasHeld[i] = held;
  }
}

// Asks for a text export once per press of T (scan code 20), or with Shift
// held for a text import; the main loop carries it out after the step.
static void handleTextSceneKey() {
  static bool wasHeld = false;
  const bool held = keyHeld(kKeyT);
  if (held && !wasHeld) {
    releaseMessage();
    const bool shift = keyHeld(kKeyLeftShift) || keyHeld(kKeyRightShift);
    (shift ? loop.loadRequested : loop.saveRequested) = 2;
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
      {kKeyDelete, deleteSelection}, {kKeyLeft, scrollLeft}, {kKeyRight, scrollRight}, {kKeyUp, scrollUp},
      {kKeyDown, scrollDown},         {kKeyEscape, endProgram}, {kKeySpace, selectNext},
  };
  handleHistoryKey(typedKey());
  for (const KeyAction& k : keys) {
    if (!keyHeld(k.scanCode)) continue;
    pointer.lastKeyTime = static_cast<float>(clockSeconds());
    releaseMessage();
    runCommand(k.action);
    waitKeyRepeat();
  }
  handlePressKeys();
  handleTextSceneKey();
  forgetModifierTaps();
}

}  // namespace kelp
