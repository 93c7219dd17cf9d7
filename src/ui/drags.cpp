// The pointer loops of the mouse's edits. While a button is held the maps
// are refilled over the view only; once it is released, over the whole grid.
#include "ui/drags.h"

#include <algorithm>
#include <cmath>

#include "core/pointer.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "ui/editors.h"
#include "ui/mouse.h"

namespace kelp {

int scrollPause = 0;  // 0 or 1

// Scrolls the view at the edges while dragging; the selection moves with it.
static bool scrollAtEdges(int slot, float v0x, float v0y) {
  const float s = static_cast<float>(pointer.arrowScrollStep);
  bool scrolled = false;
  if (pointer.mouseX < 50) {
    scene.viewX = std::max(v0x - s, 0.0f);
    objectParam(kParamX, slot) = std::max(objectParam(kParamX, slot) - s, 20.0f);
    scrolled = true;
  }
  if (pointer.mouseX > 1230) {
    scene.viewX = std::min(v0x + s, 8958.0f);
    objectParam(kParamX, slot) = std::min(objectParam(kParamX, slot) + s, 10217.0f);
    scrolled = true;
  }
  if (pointer.mouseY < 102) {
    scene.viewY = std::max(v0y - s, 0.0f);
    objectParam(kParamY, slot) = std::max(objectParam(kParamY, slot) - s, 20.0f);
    scrolled = true;
  }
  if (pointer.mouseY > 697) {
    scene.viewY = std::min(v0y + s, 6446.0f);
    objectParam(kParamY, slot) = std::min(objectParam(kParamY, slot) + s, 7145.0f);
    scrolled = true;
  }
  if (scrolled) scrollPause = 1;
  return scrolled;
}

// Refills the visible part of the maps the selection touches, and repaints.
static void refreshDuringDrag() {
  refillVisibleMaps(dragKindMask);
  renderView();
  showLiveValues();
}

// Moves the selection while the left button is held.
void moveSelection() {
  do {
    const float v0x = std::nearbyint(scene.viewX), v0y = std::nearbyint(scene.viewY);
    const bool inside = trackMouseDelta();  // outside the window nothing moves, the edges do not scroll
    bool moved = mouseDeltaCellsX != 0.0f || mouseDeltaCellsY != 0.0f;
    for (int i = 1; i <= scene.objectCount; ++i) {
      if (!inSelection(i)) continue;
      objectParam(kParamX, i) += mouseDeltaCellsX;
      objectParam(kParamY, i) += mouseDeltaCellsY;
      if (inside && scrollAtEdges(i, v0x, v0y)) moved = true;
    }
    if (moved) refreshDuringDrag();
    if (scrollPause == 1) {
      scrollPause = 0;
      waitMilliseconds(250);
    }
  } while (pointer.mouseButtons == 1);
  rebuildAfterMove(dragKindMask);
  renderView();
}

// Turns the current object while the right button is held.
void turnCurrent() {
  const int c = scene.currentObject;
  if (c < 1 || c > scene.objectCount) return;
  do {
    if (turnOneStep(c)) scrollPause = 1;
    renderView();
    showLiveValues();
    if (scrollPause == 1) {
      scrollPause = 0;
      waitMilliseconds(150);
    }
    trackMouseDelta();
  } while (pointer.mouseButtons == 2);
  rebuildAfterTurn(c);
  waitReleaseOrTimeout(0.175);
}

// Moves the view with the pointer while the right button is held.
void dragView() {
  do {
    const float rx = std::nearbyint(scene.viewX), ry = std::nearbyint(scene.viewY);
    trackMouseDelta();
    scene.viewX -= mouseDeltaCellsX;
    scene.viewY -= mouseDeltaCellsY;
    if (scene.viewX != rx || scene.viewY != ry) renderView();
  } while (pointer.mouseButtons == 2);
}

}  // namespace kelp
