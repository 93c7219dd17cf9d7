// Painting the field into the view: the view's origin and zoom level, the
// colour mode and its brightness, the display switches, the cached object
// overlay, and the repaint that lays every layer in its order.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kelp {

// The view's own state besides the scene's viewX, viewY and zoomLevel.
struct ViewState {
  int aboutShown = 0;             // 1 = draw the about picture over the view
  int redrawAll = 1;              // 1 = rebuild the object overlay at the next repaint
  int lastViewX = 0;              // viewX rounded when the overlay was last built
  int lastViewY = 0;              // viewY rounded when the overlay was last built
  int viewColInt = 2;             // floor(viewX) after the clamp of the last repaint
  int viewRowInt = 2;             // floor(viewY) after the clamp of the last repaint
  uint32_t tintUnitA = 0x010000;  // mode-0 channel weight of the amplitude
  uint32_t tintUnitB = 0x000101;  // mode-0 channel weight of the second level
  Image aboutImage;               // the about picture, loaded at start-up
  Image objectOverlayImage;       // cached object overlay, 1279 x 719 once built
};

extern ViewState view;

// Largest viewX and viewY of a zoom level (levels other than -1 and 1 count as 0).
int largestViewX(int zoom);
int largestViewY(int zoom);
// Clamps the view origin for the current zoom level and sets viewColInt, viewRowInt.
void clampView();
// Overlay colour unit of a colour mode.
uint32_t overlayUnitOf(int mode);
// Rebuilds the cached object overlay from the IndexMap on page 1.
void rebuildObjectOverlay();
// Repaints the view completely and releases the screen.
void renderView();

}  // namespace kelp
