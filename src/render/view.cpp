// The repaint. It clamps the view origin, rebuilds the object overlay only
// when it can have changed, paints the field from the newest plane into the
// visible page under the screen lock, blends the overlay over it and lets
// the later layers draw on top.
#include "render/view.h"

#include <cmath>

#include "core/loop.h"
#include "core/workers.h"
#include "engine/field.h"
#include "render/overlays.h"
#include "render/painters.h"
#include "scene/observer.h"
#include "scene/scene.h"

namespace kelp {

int aboutShown = 0;         // 0 or 1
int redrawAll = 1;          // 0 or 1
int lastViewX = 0;          // cells
int lastViewY = 0;          // cells
int viewColInt = 2;         // cells
int viewRowInt = 2;         // cells
uint32_t tintUnitA = 0x010000;  // colour step
uint32_t tintUnitB = 0x000101;  // colour step
Image aboutImage;           // loaded at start-up
Image objectOverlayImage;   // 1279 x 719 once built

static const int kOverlayWidth = 1279;   // the cached overlay leaves out the last column
static const int kOverlayHeight = 719;   // and the last row of the view
static const int kOverlayOpacity = 96;   // of 255

// Returns the largest viewX of a zoom level.
int largestViewX(int zoom) { return zoom == 1 ? 9598 : (zoom == -1 ? 7679 : 8958); }

// Returns the largest viewY of a zoom level.
int largestViewY(int zoom) { return zoom == 1 ? 6806 : (zoom == -1 ? 5727 : 6446); }

// Clamps one view coordinate to 2..largest; a not-a-number becomes 2.
static float clampOrigin(float v, int largest) {
  if (v > largest) v = static_cast<float>(largest);
  return v >= 2 ? v : 2.0f;
}

// Clamps the view origin for the current zoom level and takes its floors.
void clampView() {
  scene.viewX = clampOrigin(scene.viewX, largestViewX(scene.zoomLevel));
  scene.viewY = clampOrigin(scene.viewY, largestViewY(scene.zoomLevel));
  viewColInt = static_cast<int>(std::floor(scene.viewX));
  viewRowInt = static_cast<int>(std::floor(scene.viewY));
}

// Returns the overlay colour unit of a colour mode.
uint32_t overlayUnitOf(int mode) {
  static const uint32_t units[5] = {0x010000, 0x000100, 0x000001, 0x000100, 0x010000};
  return mode >= 0 && mode <= 4 ? units[mode] : units[0];
}

// Rounds a view coordinate to the nearest cell, halves to even.
static int roundedCell(float v) { return static_cast<int>(std::nearbyint(v)); }

// Tells whether the cached overlay must be rebuilt.
static bool overlayStale() {
  return redrawAll == 1 || roundedCell(scene.viewX) != lastViewX || roundedCell(scene.viewY) != lastViewY;
}

// Blends rows [begin, end) of the cached overlay over the field; the rows are shared by the workers.
static void blendOverlayRows(int begin, int end) {
  drawImageBlendRows(objectOverlayImage, 0, kViewTop, kOverlayOpacity, begin, end);
}

// Rebuilds the cached object overlay from the IndexMap on page 1.
void rebuildObjectOverlay() {
  setDrawPage(1);
  paintOverlay(viewRowInt, viewColInt, overlayUnitOf(scene.colourMode), pagePixels());
  grabImage(objectOverlayImage, 0, 0, kOverlayWidth, kOverlayHeight);
  redrawAll = 0;
  lastViewX = roundedCell(scene.viewX);
  lastViewY = roundedCell(scene.viewY);
}

// Repaints the view completely and releases the screen.
void renderView() {
  clampView();
  if (scene.drawObjects == 1 && overlayStale()) rebuildObjectOverlay();
  lockScreen();
  setDrawPage(0);
  setVisiblePage(0);
  paintField(newestPlane(), viewRowInt, viewColInt, pagePixels() + kViewTop * kScreenWidth);
  if (scene.drawObjects == 1) runOnWorkers(blendOverlayRows, 0, objectOverlayImage.height);
  if (scene.gridShown == 1)
    drawGridDots();
  else
    eraseGridDots();
  drawObjectMarkers();
  drawRecordingIndicator();
  if (scene.observerEnabled == 1) drawObserver();
  if (aboutShown == 1) drawImageBlend(aboutImage, 339, 222, 128);
  unlockScreen();
}

}  // namespace kelp
