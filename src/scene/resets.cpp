// The resets that reach above the grid: the region's reset from the sources'
// bounds sweep, the field clears that re-arm the sources, the fills of the
// cells shown in the view, and the whole-grid reset.
#include "scene/resets.h"

#include <cmath>

#include "core/loop.h"
#include "engine/region.h"
#include "render/view.h"
#include "scene/probe_history.h"
#include "scene/scene.h"
#include "scene/sources.h"

namespace kelp {

// Recomputes the region from the sources' bounds sweep.
void resetRegion() {
  loop.dopplerShift = 0.0f;
  sourceBounds = SourceBounds{};
  boundsMode = 1;
  loop.simTime = 0.0f;
  const float s = loop.timeStep;
  if (s > 0) {
    while (loop.simTime <= 100.0f) {
      injectSources();
      loop.simTime += s;
    }
  } else if (s < 0) {
    while (loop.simTime >= 100.0f) {
      injectSources();
      loop.simTime += s;
    }
  }
  boundsMode = 0;
  const SourceBounds& b = sourceBounds;
  activeRegion.colMin = b.colMin == 100000 ? 5086 : b.colMin - 128;
  activeRegion.colMax = b.colMax == -100000 ? 5150 : b.colMax + 128;
  activeRegion.rowMin = b.rowMin == 100000 ? 3550 : b.rowMin - 128;
  activeRegion.rowMax = b.rowMax == -100000 ? 3614 : b.rowMax + 128;
  loop.simTime = 0.0f;
  growRegion();
}

// Clears the whole field and arms the triggers.
void clearWholeField() {
  selectWholeGrid();
  clearField();
  armTriggers();
  clearProbeHistory();  // a new run: the probe's record starts again with it
}

// Clears the field of the active region and arms the triggers.
void clearActiveField() {
  selectActiveArea();
  clearField();
  armTriggers();
  clearProbeHistory();
}

// Rounds to the nearest integer, ties to even.
static int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Selects the cells shown in the view at the current zoom level.
void selectVisibleArea() {
  double spanX = 638.5, spanY = 359;
  if (scene.zoomLevel == -1) spanX = 2554, spanY = 1438;
  if (scene.zoomLevel == 0) spanX = 1277, spanY = 719;
  fillArea.areaColMin = roundEven(scene.viewX);
  fillArea.areaRowMin = roundEven(scene.viewY);
  fillArea.areaColMax = roundEven(scene.viewX + spanX);
  fillArea.areaRowMax = roundEven(scene.viewY + spanY);
  clampArea();
}

// Fills the whole IndexMap with the scene's indexFill.
void resetIndexMap() {
  selectWholeGrid();
  fillIndexMap(scene.indexFill);
}

// Fills the whole DampingMap with the scene's dampingFill.
void resetDampingMap() {
  selectWholeGrid();
  fillDampingMap(scene.dampingFill);
}

// Fills the IndexMap over the cells shown in the view.
void resetIndexMapVisible() {
  selectVisibleArea();
  fillIndexMap(scene.indexFill);
}

// Fills the DampingMap over the cells shown in the view.
void resetDampingMapVisible() {
  selectVisibleArea();
  fillDampingMap(scene.dampingFill);
}

// Resets all four planes over the whole grid in one pass.
void resetAll() {
  selectWholeGrid();
  fillAllPlanes(scene.indexFill, scene.dampingFill);
  armTriggers();
  resetRun();
  clearProbeHistory();
}

}  // namespace kelp
