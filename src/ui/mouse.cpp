// Mouse handling in the view. Everything here runs inside the input poll,
// so possibly between two rows of a step; the drags hold the poll until
// their button is released.
#include "ui/mouse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/loop.h"
#include "core/pointer.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "ui/drags.h"
#include "ui/history.h"
#include "ui/poll.h"

namespace kelp {

int mouseCellX = 0;             // grid column, 0..10239 while the view is inside the grid
int mouseCellY = 0;             // grid row, 0..7167
float mouseDeltaCellsX = 0.0f;  // cells, signed
float mouseDeltaCellsY = 0.0f;  // cells, signed
int overHandle = 0;             // 0 or 1
int dragKindMask = 0;           // kDragsMedium, kDragsSources, kDragsDamping

// Sets the pointer's cell for the zoom level, rounding halves to even.
void screenToCell() {
  double scale = 1.0;
  if (scene.zoomLevel == -1) scale = 2.0;
  if (scene.zoomLevel == 1) scale = 0.5;
  mouseCellX = static_cast<int>(std::nearbyint(scale * pointer.mouseX + scene.viewX));
  mouseCellY = static_cast<int>(std::nearbyint(scale * (pointer.mouseY - 53) + scene.viewY));
}

// Queries the mouse; outside the window nothing changes.
void readMouseCell() {
  const MouseState m = queryMouse();
  if (m.x == -1) return;
  pointer.mouseX = m.x;
  pointer.mouseY = m.y;
  pointer.mouseButtons = m.buttons;
  screenToCell();
}

// Queries the mouse and measures the movement of the pointer held inside the view.
// Outside the window the pointer counts no movement; false then.
bool trackMouseDelta() {
  const int oldX = pointer.mouseX, oldY = pointer.mouseY;
  const MouseState m = queryMouse();
  if (m.x == -1) {
    mouseDeltaCellsX = 0.0f;
    mouseDeltaCellsY = 0.0f;
    return false;
  }
  pointer.mouseX = std::max(m.x, 21);
  pointer.mouseY = std::clamp(m.y, 53, 773);
  pointer.mouseButtons = m.buttons;
  float scale = 1.0f;
  if (scene.zoomLevel == 1) scale = 0.5f;
  if (scene.zoomLevel == -1) scale = 2.0f;
  mouseDeltaCellsX = static_cast<float>(pointer.mouseX - oldX) * scale;
  mouseDeltaCellsY = static_cast<float>(pointer.mouseY - oldY) * scale;
  screenToCell();
  return true;
}

// Tests the pointer cell against a handle; the radius is 13 screen pixels in cells.
bool isNearHandle(double handleColumn, double handleRow) {
  double radius = 13.0;
  if (scene.zoomLevel == 1) radius = 6.5;
  if (scene.zoomLevel == -1) radius = 26.0;
  const double dx = mouseCellX - handleColumn, dy = mouseCellY - handleRow;
  return std::sqrt(dx * dx + dy * dy) < radius;
}

// Builds the readout of the pointer cell: position from the grid centre, index and damping.
static void buildReadout() {
  const double x = std::floor(mouseCellX - kGridCentreX), y = std::floor(mouseCellY - kGridCentreY);
  statusCoordText = "   X=" + std::to_string(static_cast<long>(x)) + "   Y=" + std::to_string(static_cast<long>(y));
  // The repaint keeps the view inside the grid; the read is held to it all the same.
  const int col = std::clamp(mouseCellX, 0, kGridCols - 1), row = std::clamp(mouseCellY, 0, kGridRows - 1);
  const size_t cell = cellIndex(row, col);
  statusIndexText = "                Reaction index =" + textOfSingle(indexMap[cell] / scene.reactionBase);
  statusDampText = "                  Attenuation coefficient =" + textOfSingle(dampingMap[cell]);
  statusText = statusCoordText + statusIndexText + statusDampText;
}

// Makes a hovered object current and part of the selection.
static void hoverObject(int slot) {
  overHandle = 1;
  const int old = scene.currentObject;
  scene.currentObject = slot;
  if (scene.currentObject != old) showProperties();
  if (scene.objectSelected[slot] == 0)
    for (int i = 1; i <= scene.objectCount; ++i) scene.objectSelected[i] = 0;
  scene.objectSelected[slot] = 1;
  statusText = kindIs(slot, "source") ? "Maintain the left mouse bouton bottomed to move"
                                      : "Maintain the left mouse bouton bottomed to move, or the right to turn";
}

// Selects every object whose handle is under the pointer; the last slot wins.
static void checkHandles() {
  overHandle = 0;
  for (int i = 1; i <= scene.objectCount; ++i) {
    if (isNearHandle(std::nearbyint(objectParam(kParamX, i)), std::nearbyint(objectParam(kParamY, i))))
      hoverObject(i);
  }
}

// Computes the bits of the kinds among the selected objects.
void computeDragKindMask() {
  dragKindMask = 0;
  for (int i = 1; i <= scene.objectCount; ++i) {
    if (scene.objectSelected[i] != 1) continue;
    if (kindIs(i, "objet") || kindIs(i, "objetbmp")) dragKindMask |= kDragsMedium;
    if (kindIs(i, "source")) dragKindMask |= kDragsSources;
    if (kindIs(i, "attenuateur")) dragKindMask |= kDragsDamping;
  }
}

// Handles the pointer over the view.
void handleViewMouse() {
  const int polledButtons = pointer.mouseButtons;
  readMouseCell();
  // A click shorter than the time between two polls was latched by the poll's query: it counts here too.
  if (pointer.mouseButtons == 0 && polledButtons > 0) pointer.mouseButtons = polledButtons;
  if (view.aboutShown != 0 && pointer.mouseButtons > 0) view.aboutShown = 0;
  buildReadout();
  checkHandles();
  if (pointer.mouseButtons == 1) {
    if (overHandle == 1) {
      computeDragKindMask();
      runCommand(moveSelection);
    } else {
      rubberBandSelect();
    }
  }
  if (pointer.mouseButtons == 2) {
    if (overHandle == 1) runCommand(turnCurrent);
    else dragView();
  }
  if (statusText.rfind("   X=", 0) == 0) printStatusParts();
  else printHoverStatus();
}

// Selects the objects strictly inside the rectangle between the anchor and the pointer cell.
static void selectInside(int anchorCol, int anchorRow) {
  const float x0 = static_cast<float>(std::min(anchorCol, mouseCellX));
  const float x1 = static_cast<float>(std::max(anchorCol, mouseCellX));
  const float y0 = static_cast<float>(std::min(anchorRow, mouseCellY));
  const float y1 = static_cast<float>(std::max(anchorRow, mouseCellY));
  for (int i = 1; i <= scene.objectCount; ++i) {
    const float x = objectParam(kParamX, i), y = objectParam(kParamY, i);
    if (x > x0 && x < x1 && y > y0 && y < y1) scene.objectSelected[i] = 1;
  }
}

// Draws the selection rectangle while the left button is held.
void rubberBandSelect() {
  pointer.bandAnchorX = pointer.mouseX;
  pointer.bandAnchorY = pointer.mouseY;
  const int anchorCol = mouseCellX, anchorRow = mouseCellY;
  pointer.bandActive = 1;
  do {
    for (int i = 1; i <= scene.objectCount; ++i) scene.objectSelected[i] = 0;
    trackMouseDelta();
    selectInside(anchorCol, anchorRow);
    renderView();
  } while (pointer.mouseButtons == 1);
  pointer.bandActive = 0;
  renderView();
}

}  // namespace kelp
