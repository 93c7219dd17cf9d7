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
bool inSelection(int slot) { return scene.objectSelected[slot] == 1 || slot == scene.currentObject; }

// Copies every parameter and name of one slot into another.
static void copySlot(int from, int to) {
  std::memcpy(scene.objectTypeName[to], scene.objectTypeName[from], kNameBytes);
  std::memcpy(scene.objectKind[to], scene.objectKind[from], kNameBytes);
  scene.objectLastParam[to] = scene.objectLastParam[from];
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
  const int c0 = scene.objectCount;
  for (int i = 1; i <= c0; ++i) {
    if (!inSelection(i) || kindIs(i, "observ")) continue;
    if (scene.objectCount >= kMaxObjects) break;  // a full table takes no copy rather than lose its last object
    const int j = ++scene.objectCount;
    copySlot(i, j);
    objectParam(0, j) = objectParam(0, i) + 32;
    objectParam(1, j) = objectParam(1, i) + 32;
    scene.objectSelected[i] = 0;
  }
  restartScene();
  panelObject = -1;
  scene.currentObject = scene.objectCount;
  showProperties();
  for (int j = c0 + 1; j <= scene.objectCount; ++j) scene.objectSelected[j] = 1;
  waitReleaseOrTimeout(0.175);
}

// Removes the slots marked "vide", keeping the others in order.
static void compactTable() {
  const int n = scene.objectCount;
  int i = 0;
  while (i <= n && scene.objectCount >= 0) {
    if (!typeIs(i, "vide")) {
      ++i;
      continue;
    }
    for (int j = i; j <= n; ++j) {
      copySlot(j + 1, j);
      scene.objectSelected[j] = 0;
    }
    setObjectTypeName(scene.objectCount, "");
    --scene.objectCount;
  }
}

// Deletes the selection; an observer among it switches the probe off.
void deleteSelection() {
  for (int i = 1; i <= scene.objectCount; ++i) {
    if (!inSelection(i)) continue;
    if (kindIs(i, "observ")) scene.observerEnabled = 0;
    setObjectTypeName(i, "vide");
  }
  compactTable();
  restartScene();
  if (scene.objectCount < 0) scene.objectCount = 0;
  for (int i = 1; i <= scene.objectCount; ++i)
    if (kindIs(i, "observ")) scene.observerSlot = i;
  panelObject = -1;
  scene.currentObject = scene.objectCount;
  showProperties();
  waitReleaseOrTimeout(0.175);
}

// Steps the current object, wrapping to slot 1.
void selectNext() {
  if (scene.objectCount == 0) return;
  scene.currentObject = scene.currentObject == -1 ? 1 : scene.currentObject + 1;
  if (scene.currentObject > scene.objectCount || scene.currentObject < 1) scene.currentObject = 1;
  viewCurrentObject();
  renderView();
  showProperties();
  waitReleaseOrTimeout(0.175);
}

// Centres the view on the current object for the zoom level; the repaint clamps it.
void viewCurrentObject() {
  if (scene.currentObject < 0 || scene.currentObject >= kSlotCount) return;
  const float x = objectParam(0, scene.currentObject), y = objectParam(1, scene.currentObject);
  if (scene.zoomLevel == -1) scene.viewX = x - 1279, scene.viewY = y - 719;
  if (scene.zoomLevel == 0) scene.viewX = x - 639, scene.viewY = y - 359;
  if (scene.zoomLevel == 1) scene.viewX = x - 319.5f, scene.viewY = y - 179.5f;
}

// Exchanges two slots completely; the observer's slot follows it.
static void exchangeSlots(int a, int b) {
  char name[kNameBytes], kind[kNameBytes];
  std::memcpy(name, scene.objectTypeName[a], kNameBytes);
  std::memcpy(kind, scene.objectKind[a], kNameBytes);
  const int32_t last = scene.objectLastParam[a];
  float params[kParamCount];
  for (int k = 0; k < kParamCount; ++k) params[k] = objectParam(k, a);
  copySlot(b, a);
  std::memcpy(scene.objectTypeName[b], name, kNameBytes);
  std::memcpy(scene.objectKind[b], kind, kNameBytes);
  scene.objectLastParam[b] = last;
  for (int k = 0; k < kParamCount; ++k) objectParam(k, b) = params[k];
  std::swap(scene.objectSelected[a], scene.objectSelected[b]);
  if (scene.observerSlot == a) scene.observerSlot = b;
  else if (scene.observerSlot == b) scene.observerSlot = a;
}

// Moves the current object to a neighbouring slot and rebuilds its map.
static void moveInOrder(int partner) {
  exchangeSlots(scene.currentObject, partner);
  scene.currentObject = partner;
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
  if (scene.currentObject < 1 || scene.currentObject >= scene.objectCount) return;
  moveInOrder(scene.currentObject + 1);
}

// Draws the current object one place earlier.
void orderBack() {
  if (scene.currentObject <= 1 || scene.currentObject > scene.objectCount) return;
  moveInOrder(scene.currentObject - 1);
}

// Scrolls the view at the edges while dragging; the selection moves with it.
static bool scrollAtEdges(int slot, float v0x, float v0y) {
  const float s = static_cast<float>(arrowScrollStep);
  bool scrolled = false;
  if (mouseX < 50) {
    scene.viewX = std::max(v0x - s, 0.0f);
    objectParam(0, slot) = std::max(objectParam(0, slot) - s, 20.0f);
    scrolled = true;
  }
  if (mouseX > 1230) {
    scene.viewX = std::min(v0x + s, 8958.0f);
    objectParam(0, slot) = std::min(objectParam(0, slot) + s, 10217.0f);
    scrolled = true;
  }
  if (mouseY < 102) {
    scene.viewY = std::max(v0y - s, 0.0f);
    objectParam(1, slot) = std::max(objectParam(1, slot) - s, 20.0f);
    scrolled = true;
  }
  if (mouseY > 697) {
    scene.viewY = std::min(v0y + s, 6446.0f);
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
    const float v0x = std::nearbyint(scene.viewX), v0y = std::nearbyint(scene.viewY);
    const bool inside = trackMouseDelta();  // outside the window nothing moves, the edges do not scroll
    bool moved = mouseDeltaCellsX != 0.0f || mouseDeltaCellsY != 0.0f;
    for (int i = 1; i <= scene.objectCount; ++i) {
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
  const int c = scene.currentObject;
  if (c < 1 || c > scene.objectCount) return;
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
    const float rx = std::nearbyint(scene.viewX), ry = std::nearbyint(scene.viewY);
    trackMouseDelta();
    scene.viewX -= mouseDeltaCellsX;
    scene.viewY -= mouseDeltaCellsY;
    if (scene.viewX != rx || scene.viewY != ry) renderView();
  } while (mouseButtons == 2);
}

}  // namespace kelp
