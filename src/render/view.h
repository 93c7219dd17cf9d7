// Painting the field into the view: the view's origin and zoom level, the
// colour mode and its brightness, the display switches, and the repaint.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kelp {

extern float viewX;         // grid column at the view's left edge
extern float viewY;         // grid row at the view's top edge (screen y 53)
extern int zoomLevel;       // -1, 0 or 1
extern int colourMode;      // 0..4
extern float brightness[5]; // display gain per colour mode
extern int drawObjects;     // 1 = lay the object overlay over the field
extern int gridShown;       // 1 = draw the grid dots
extern int aboutShown;      // 1 = draw the about picture over the view
extern int redrawAll;       // 1 = rebuild the object overlay at the next repaint
extern uint32_t tintUnitA;  // mode-0 channel weight of the amplitude
extern uint32_t tintUnitB;  // mode-0 channel weight of the second level
extern Image aboutImage;    // the about picture

// Repaints the view and presents it.
void renderView();

}  // namespace kelp
