// Painting the field into the view: the view's origin and zoom level, the
// colour mode and its brightness, the display switches, the cached object
// overlay, and the repaint that lays every layer in its order.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kelp {

extern int aboutShown;      // 1 = draw the about picture over the view
extern int redrawAll;       // 1 = rebuild the object overlay at the next repaint
extern int lastViewX;       // viewX rounded when the overlay was last built
extern int lastViewY;       // viewY rounded when the overlay was last built
extern int viewColInt;      // floor(viewX) after the clamp of the last repaint
extern int viewRowInt;      // floor(viewY) after the clamp of the last repaint
extern uint32_t tintUnitA;  // mode-0 channel weight of the amplitude, 0x010000
extern uint32_t tintUnitB;  // mode-0 channel weight of the second level, 0x000101
extern Image aboutImage;    // the about picture
extern Image objectOverlayImage;  // cached object overlay, 1279 x 719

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
