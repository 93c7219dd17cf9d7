// Mouse handling in the view. Everything here runs inside the input poll,
// so possibly between two rows of a step; the drags hold the poll until
// their button is released.
#include "ui/mouse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "ui/history.h"
#include "ui/poll.h"

namespace kelp {

int mouseCellX = 0;             // grid column, 0..10239 while the view is inside the grid
int mouseCellY = 0;             // grid row, 0..7167
float mouseDeltaCellsX = 0.0f;  // cells, signed
float mouseDeltaCellsY = 0.0f;  // cells, signed
int overHandle = 0;             // 0 or 1
int dragKindMask = 0;           // bits 4, 2, 1

// Sets the pointer's cell for the zoom level, rounding halves to even.
void screenToCell() {
  double scale = 1.0;
  if (scene.zoomLevel == -1) scale = 2.0;
  if (scene.zoomLevel == 1) scale = 0.5;
  mouseCellX = static_cast<int>(std::nearbyint(scale * mouseX + scene.viewX));
  mouseCellY = static_cast<int>(std::nearbyint(scale * (mouseY - 53) + scene.viewY));
}

// Queries the mouse; outside the window nothing changes.
void readMouseCell() {
  const MouseState m = queryMouse();
  if (m.x == -1) return;
  mouseX = m.x;
  mouseY = m.y;
  mouseButtons = m.buttons;
  screenToCell();
}

// Queries the mouse and measures the movement of the pointer held inside the view.
// Outside the window the pointer counts no movement; false then.
bool trackMouseDelta() {
  const int oldX = mouseX, oldY = mouseY;
  const MouseState m = queryMouse();
  if (m.x == -1) {
    mouseDeltaCellsX = 0.0f;
    mouseDeltaCellsY = 0.0f;
    return false;
  }
  mouseX = std::max(m.x, 21);
  mouseY = std::clamp(m.y, 53, 773);
  mouseButtons = m.buttons;
  float scale = 1.0f;
  if (scene.zoomLevel == 1) scale = 0.5f;
  if (scene.zoomLevel == -1) scale = 2.0f;
  mouseDeltaCellsX = static_cast<float>(mouseX - oldX) * scale;
  mouseDeltaCellsY = static_cast<float>(mouseY - oldY) * scale;
  screenToCell();
  return true;
}

// Tests the pointer cell against a handle; the radius is 13 screen pixels in cells.
void isNearHandle(double handleColumn, double handleRow) {
  double radius = 13.0;
  if (scene.zoomLevel == 1) radius = 6.5;
  if (scene.zoomLevel == -1) radius = 26.0;
  const double dx = mouseCellX - handleColumn, dy = mouseCellY - handleRow;
  hotSpotHit = std::sqrt(dx * dx + dy * dy) < radius ? 1 : 0;
}

// Builds the readout of the pointer cell: position from the grid centre, index and damping.
static void buildReadout() {
  const double x = std::floor(mouseCellX - 5119.5), y = std::floor(mouseCellY - 3583.5);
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
    isNearHandle(std::nearbyint(objectParam(0, i)), std::nearbyint(objectParam(1, i)));
    if (hotSpotHit == 1) hoverObject(i);
  }
}

// Computes the bits of the kinds among the selected objects.
void computeDragKindMask() {
  dragKindMask = 0;
  for (int i = 1; i <= scene.objectCount; ++i) {
    if (scene.objectSelected[i] != 1) continue;
    if (kindIs(i, "objet") || kindIs(i, "objetbmp")) dragKindMask |= 4;
    if (kindIs(i, "source")) dragKindMask |= 2;
    if (kindIs(i, "attenuateur")) dragKindMask |= 1;
  }
}

// Handles the pointer over the view.
void handleViewMouse() {
  const int polledButtons = mouseButtons;
  readMouseCell();
  // A click shorter than the time between two polls was latched by the poll's query: it counts here too.
  if (mouseButtons == 0 && polledButtons > 0) mouseButtons = polledButtons;
  if (aboutShown != 0 && mouseButtons > 0) aboutShown = 0;
  buildReadout();
  checkHandles();
  if (mouseButtons == 1) {
    if (overHandle == 1) {
      computeDragKindMask();
      runCommand(moveSelection);
    } else {
      rubberBandSelect();
    }
  }
  if (mouseButtons == 2) {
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
    const float x = objectParam(0, i), y = objectParam(1, i);
    if (x > x0 && x < x1 && y > y0 && y < y1) scene.objectSelected[i] = 1;
  }
}

// Draws the selection rectangle while the left button is held.
void rubberBandSelect() {
  bandAnchorX = mouseX;
  bandAnchorY = mouseY;
  const int anchorCol = mouseCellX, anchorRow = mouseCellY;
  bandActive = 1;
  do {
    for (int i = 1; i <= scene.objectCount; ++i) scene.objectSelected[i] = 0;
    trackMouseDelta();
    selectInside(anchorCol, anchorRow);
    renderView();
  } while (mouseButtons == 1);
  bandActive = 0;
  renderView();
}

}  // namespace kelp
