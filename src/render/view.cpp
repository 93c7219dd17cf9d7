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

ViewState view;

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
  view.viewColInt = static_cast<int>(std::floor(scene.viewX));
  view.viewRowInt = static_cast<int>(std::floor(scene.viewY));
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
  return view.redrawAll == 1 || roundedCell(scene.viewX) != view.lastViewX ||
         roundedCell(scene.viewY) != view.lastViewY;
}

// Blends rows [begin, end) of the cached overlay over the field; the rows are shared by the workers.
static void blendOverlayRows(int begin, int end) {
  drawImageBlendRows(view.objectOverlayImage, 0, kViewTop, kOverlayOpacity, begin, end);
}

// Rebuilds the cached object overlay from the IndexMap on page 1.
void rebuildObjectOverlay() {
  setDrawPage(1);
  paintOverlay(view.viewRowInt, view.viewColInt, overlayUnitOf(scene.colourMode), pagePixels());
  grabImage(view.objectOverlayImage, 0, 0, kOverlayWidth, kOverlayHeight);
  view.redrawAll = 0;
  view.lastViewX = roundedCell(scene.viewX);
  view.lastViewY = roundedCell(scene.viewY);
}

// Repaints the view completely and releases the screen.
void renderView() {
  clampView();
  if (scene.drawObjects == 1 && overlayStale()) rebuildObjectOverlay();
  lockScreen();
  setDrawPage(0);
  setVisiblePage(0);
  paintField(newestPlane(), view.viewRowInt, view.viewColInt, pagePixels() + kViewTop * kScreenWidth);
  if (scene.drawObjects == 1) runOnWorkers(blendOverlayRows, 0, view.objectOverlayImage.height);
  if (scene.gridShown == 1)
    drawGridDots();
  else
    eraseGridDots();
  drawObjectMarkers();
  drawRecordingIndicator();
  if (scene.observerEnabled == 1) drawObserver();
  if (view.aboutShown == 1) drawImageBlend(view.aboutImage, 339, 222, 128);
  unlockScreen();
}

}  // namespace kelp
