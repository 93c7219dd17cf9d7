// Selection and editing of objects. The mouse commands refill only the
// visible part of the maps while their button is held and the whole grid
// once it is released.
#include "scene/editing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/loop.h"
#include "core/pointer.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "ui/editors.h"
#include "ui/mouse.h"

namespace kelp {

int scrollPause = 0;  // 0 or 1

// Whether a slot is flagged or current.
bool inSelection(int slot) { return objectSelected[slot] == 1 || slot == currentObject; }

// Copies every parameter and name of one slot into another.
static void copySlot(int from, int to) {
  std::memcpy(objectTypeName[to], objectTypeName[from], kNameBytes);
  std::memcpy(objectKind[to], objectKind[from], kNameBytes);
  objectLastParam[to] = objectLastParam[from];
  for (int k = 0; k < kParamCount; ++k) objectParam(k, to) = objectParam(k, from);
}

// Restarts the run with every map rebuilt from the table.
static void restartScene() {
  resetAll();
  applyAbsorbingBorder();
  resetRegion();
  rebuildMedium();
  rebuildDamping();
  redrawAll = 1;
}

// Copies the selection; the copies become the multi-selection.
void copySelection() {
  const int c0 = objectCount;
  for (int i = 1; i <= c0; ++i) {
    if (!inSelection(i) || kindIs(i, "observ")) continue;
    if (objectCount >= kMaxObjects) break;  // a full table takes no copy rather than lose its last object
    const int j = ++objectCount;
    copySlot(i, j);
    objectParam(0, j) = objectParam(0, i) + 32;
    objectParam(1, j) = objectParam(1, i) + 32;
    objectSelected[i] = 0;
  }
  restartScene();
  panelObject = -1;
  currentObject = objectCount;
  showProperties();
  for (int j = c0 + 1; j <= objectCount; ++j) objectSelected[j] = 1;
  waitReleaseOrTimeout(0.175);
}

// Removes the slots marked "vide", keeping the others in order.
static void compactTable() {
  const int n = objectCount;
  int i = 0;
  while (i <= n && objectCount >= 0) {
    if (!typeIs(i, "vide")) {
      ++i;
      continue;
    }
    for (int j = i; j <= n; ++j) {
      copySlot(j + 1, j);
      objectSelected[j] = 0;
    }
    setObjectTypeName(objectCount, "");
    --objectCount;
  }
}

// Deletes the selection; an observer among it switches the probe off.
void deleteSelection() {
  for (int i = 1; i <= objectCount; ++i) {
    if (!inSelection(i)) continue;
    if (kindIs(i, "observ")) observerEnabled = 0;
    setObjectTypeName(i, "vide");
  }
  compactTable();
  restartScene();
  if (objectCount < 0) objectCount = 0;
  for (int i = 1; i <= objectCount; ++i)
    if (kindIs(i, "observ")) observerSlot = i;
  panelObject = -1;
  currentObject = objectCount;
  showProperties();
  waitReleaseOrTimeout(0.175);
}

// Steps the current object, wrapping to slot 1.
void selectNext() {
  if (objectCount == 0) return;
  currentObject = currentObject == -1 ? 1 : currentObject + 1;
  if (currentObject > objectCount || currentObject < 1) currentObject = 1;
  viewCurrentObject();
  renderView();
  showProperties();
  waitReleaseOrTimeout(0.175);
}

// Centres the view on the current object for the zoom level; the repaint clamps it.
void viewCurrentObject() {
  if (currentObject < 0 || currentObject >= kSlotCount) return;
  const float x = objectParam(0, currentObject), y = objectParam(1, currentObject);
  if (zoomLevel == -1) viewX = x - 1279, viewY = y - 719;
  if (zoomLevel == 0) viewX = x - 639, viewY = y - 359;
  if (zoomLevel == 1) viewX = x - 319.5f, viewY = y - 179.5f;
}

// Exchanges two slots completely; the observer's slot follows it.
static void exchangeSlots(int a, int b) {
  char name[kNameBytes], kind[kNameBytes];
  std::memcpy(name, objectTypeName[a], kNameBytes);
  std::memcpy(kind, objectKind[a], kNameBytes);
  const int32_t last = objectLastParam[a];
  float params[kParamCount];
  for (int k = 0; k < kParamCount; ++k) params[k] = objectParam(k, a);
  copySlot(b, a);
  std::memcpy(objectTypeName[b], name, kNameBytes);
  std::memcpy(objectKind[b], kind, kNameBytes);
  objectLastParam[b] = last;
  for (int k = 0; k < kParamCount; ++k) objectParam(k, b) = params[k];
  std::swap(objectSelected[a], objectSelected[b]);
  if (observerSlot == a) observerSlot = b;
  else if (observerSlot == b) observerSlot = a;
}

// Moves the current object to a neighbouring slot and rebuilds its map.
static void moveInOrder(int partner) {
  exchangeSlots(currentObject, partner);
  currentObject = partner;
  if (kindIs(partner, "objet") || kindIs(partner, "objetbmp")) {
    resetIndexMap();
    rebuildMedium();
  } else if (kindIs(partner, "attenuateur")) {
    resetDampingMap();
    rebuildDamping();
  }
  showProperties();
}

// Draws the current object one place later.
void orderForward() {
  if (currentObject < 1 || currentObject >= objectCount) return;
  moveInOrder(currentObject + 1);
}

// Draws the current object one place earlier.
void orderBack() {
  if (currentObject <= 1 || currentObject > objectCount) return;
  moveInOrder(currentObject - 1);
}

// Scrolls the view at the edges while dragging; the selection moves with it.
static bool scrollAtEdges(int slot, float v0x, float v0y) {
  const float s = static_cast<float>(arrowScrollStep);
  bool scrolled = false;
  if (mouseX < 50) {
    viewX = std::max(v0x - s, 0.0f);
    objectParam(0, slot) = std::max(objectParam(0, slot) - s, 20.0f);
    scrolled = true;
  }
  if (mouseX > 1230) {
    viewX = std::min(v0x + s, 8958.0f);
    objectParam(0, slot) = std::min(objectParam(0, slot) + s, 10217.0f);
    scrolled = true;
  }
  if (mouseY < 102) {
    viewY = std::max(v0y - s, 0.0f);
    objectParam(1, slot) = std::max(objectParam(1, slot) - s, 20.0f);
    scrolled = true;
  }
  if (mouseY > 697) {
    viewY = std::min(v0y + s, 6446.0f);
    objectParam(1, slot) = std::min(objectParam(1, slot) + s, 7145.0f);
    scrolled = true;
  }
  if (scrolled) scrollPause = 1;
  return scrolled;
}

// Refills the visible part of the maps the selection touches, and repaints.
static void refreshDuringDrag() {
  if (dragKindMask & 4) {
    resetIndexMapVisible();
    rebuildMedium();
  }
  if (dragKindMask & 1) {
    resetDampingMapVisible();
    skipBorderFrame = 1;
    rebuildDamping();
  }
  renderView();
  showLiveValues();
}

// Moves the selection while the left button is held.
void moveSelection() {
  do {
    const float v0x = std::nearbyint(viewX), v0y = std::nearbyint(viewY);
    const bool inside = trackMouseDelta();  // outside the window nothing moves, the edges do not scroll
    bool moved = mouseDeltaCellsX != 0.0f || mouseDeltaCellsY != 0.0f;
    for (int i = 1; i <= objectCount; ++i) {
      if (!inSelection(i)) continue;
      objectParam(0, i) += mouseDeltaCellsX;
      objectParam(1, i) += mouseDeltaCellsY;
      if (inside && scrollAtEdges(i, v0x, v0y)) moved = true;
    }
    if (moved) refreshDuringDrag();
    if (scrollPause == 1) {
      scrollPause = 0;
      waitMilliseconds(250);
    }
  } while (mouseButtons == 1);
  if (dragKindMask & 4) {
    resetIndexMap();
    rebuildMedium();
  }
  if (dragKindMask & 2) {
    clearActiveField();
    resetRegion();
  }
  if (dragKindMask & 1) {
    resetDampingMap();
    skipBorderFrame = 0;
    rebuildDamping();
  }
  renderView();
}

// Adds a turn step to an angle; reaching 360 gives 0.
static void addTurn(int k, int slot, float step) {
  float& angle = objectParam(k, slot);
  angle += step;
  if (angle >= 360.0f) angle = 0.0f;
}

// Turns the current object by one step of its kind.
static void turnStep(int c) {
  if (kindIs(c, "source")) {
    if (!typeIs(c, "sources alignees")) return;
    addTurn(3, c, 22.5f);
    clearActiveField();
    resetRegion();
  } else if (kindIs(c, "attenuateur")) {
    addTurn(3, c, 90.0f);
    resetDampingMapVisible();
    skipBorderFrame = 1;
    rebuildDamping();
  } else if (kindIs(c, "objet") || kindIs(c, "objetbmp")) {
    addTurn(4, c, kindIs(c, "objet") ? 11.25f : 90.0f);
    resetIndexMapVisible();
    rebuildMedium();
  } else {
    return;
  }
  scrollPause = 1;
}

// Turns the current object while the right button is held.
void turnCurrent() {
  const int c = currentObject;
  if (c < 1 || c > objectCount) return;
  do {
    turnStep(c);
    renderView();
    showLiveValues();
    if (scrollPause == 1) {
      scrollPause = 0;
      waitMilliseconds(150);
    }
    trackMouseDelta();
  } while (mouseButtons == 2);
  if (kindIs(c, "objet") || kindIs(c, "objetbmp")) {
    resetIndexMap();
    rebuildMedium();
  } else if (kindIs(c, "attenuateur")) {
    resetDampingMap();
    skipBorderFrame = 0;
    rebuildDamping();
  } else if (kindIs(c, "source")) {
    clearWholeField();
    resetRegion();
  }
  waitReleaseOrTimeout(0.175);
}

// Moves the view with the pointer while the right button is held.
void dragView() {
  do {
    const float rx = std::nearbyint(viewX), ry = std::nearbyint(viewY);
    trackMouseDelta();
    viewX -= mouseDeltaCellsX;
    viewY -= mouseDeltaCellsY;
    if (viewX != rx || viewY != ry) renderView();
  } while (mouseButtons == 2);
}

}  // namespace kelp
