// Selection and editing of objects. The edits the mouse makes step by step
// (ui/drags.h) refill only the visible part of the maps while their button
// is held and the whole grid once it is released.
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
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/resets.h"

namespace kelp {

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
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  resetRegion();
  rebuildMedium();
  rebuildDamping();
  view.redrawAll = 1;
}

// Copies the selection; the copies become the multi-selection.
void copySelection() {
  const int c0 = scene.objectCount;
  for (int i = 1; i <= c0; ++i) {
    if (!inSelection(i) || kindIs(i, "observ")) continue;
    if (scene.objectCount >= kMaxObjects) break;  // a full table takes no copy rather than lose its last object
    const int j = ++scene.objectCount;
    copySlot(i, j);
    objectParam(kParamX, j) = objectParam(kParamX, i) + 32;
    objectParam(kParamY, j) = objectParam(kParamY, i) + 32;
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
  const float x = objectParam(kParamX, scene.currentObject), y = objectParam(kParamY, scene.currentObject);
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

// Refills the visible part of the maps that objects of the given kinds feed.
void refillVisibleMaps(int kinds) {
  if (kinds & kDragsMedium) {
    resetIndexMapVisible();
    rebuildMedium();
  }
  if (kinds & kDragsDamping) {
    resetDampingMapVisible();
    skipBorderFrame = 1;
    rebuildDamping();
  }
}

// Rebuilds over the whole grid what moved objects of the given kinds feed.
void rebuildAfterMove(int kinds) {
  if (kinds & kDragsMedium) {
    resetIndexMap();
    rebuildMedium();
  }
  if (kinds & kDragsSources) {
    clearActiveField();
    resetRegion();
  }
  if (kinds & kDragsDamping) {
    resetDampingMap();
    skipBorderFrame = 0;
    rebuildDamping();
  }
}

// Adds a turn step to an angle; reaching 360 gives 0.
static void addTurn(int k, int slot, float step) {
  float& angle = objectParam(k, slot);
  angle += step;
  if (angle >= 360.0f) angle = 0.0f;
}

// Every surface and bitmap object keeps its angle in the same parameter.
constexpr int kSurfaceInclin = ParabolicMirror::kInclin;
static_assert(CircularSurface::kInclin == kSurfaceInclin && PlaneSurface::kInclin == kSurfaceInclin &&
              TriangularSurface::kInclin == kSurfaceInclin && BitmapObject::kInclin == kSurfaceInclin);

// Turns an object by one step of its kind and refills what it feeds over the view.
bool turnOneStep(int c) {
  if (kindIs(c, "source")) {
    if (!typeIs(c, kObjectTypes[kLineSourceType].typeName)) return false;
    addTurn(LineSource::kInclin, c, 22.5f);
    clearActiveField();
    resetRegion();
  } else if (kindIs(c, "attenuateur")) {
    addTurn(AttenuationArea::kInclin, c, 90.0f);
    resetDampingMapVisible();
    skipBorderFrame = 1;
    rebuildDamping();
  } else if (kindIs(c, "objet") || kindIs(c, "objetbmp")) {
    addTurn(kSurfaceInclin, c, kindIs(c, "objet") ? 11.25f : 90.0f);
    resetIndexMapVisible();
    rebuildMedium();
  } else {
    return false;
  }
  return true;
}

// Rebuilds over the whole grid what a turned object feeds.
void rebuildAfterTurn(int c) {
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
}

}  // namespace kelp
