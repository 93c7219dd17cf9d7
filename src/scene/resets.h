// The resets that reach above the grid: they run the sources' bounds sweep,
// re-arm the sources or follow the view. The plain fills are in
// engine/region.h.
#pragma once

namespace kelp {

// Recomputes the region from the sources' bounds sweep over 101 time units.
void resetRegion();
// Selects the cells shown in the view, clamped.
void selectVisibleArea();
// Clears the whole field and arms the triggers.
void clearWholeField();
// Clears the field of the active region and arms the triggers.
void clearActiveField();
// Fills the whole IndexMap with the scene's indexFill.
void resetIndexMap();
// Fills the whole DampingMap with the scene's dampingFill.
void resetDampingMap();
// Fills the IndexMap over the cells shown in the view.
void resetIndexMapVisible();
// Fills the DampingMap over the cells shown in the view.
void resetDampingMapVisible();
// Resets both field planes and both maps over the whole grid in one pass,
// arms the triggers and resets the run.
void resetAll();

}  // namespace kelp
