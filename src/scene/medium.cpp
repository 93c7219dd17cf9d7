// Rasterising the medium. Until the surfaces exist the medium is plain.
#include "scene/medium.h"

#include "engine/region.h"
#include "render/view.h"
#include "scene/objects.h"

namespace kelp {

// Fills the IndexMap with the plain medium.
void rebuildMedium() {
  resetIndexMap();
  redrawAll = 1;
}

// Fills the DampingMap and lays the absorbing border.
void rebuildDamping() {
  resetDampingMap();
  applyAbsorbingBorder();
}

// Places a new object at the view's centre.
void placeNewObject(int slot) {
  objectParam(0, slot) = objectParam(0, 0);
  objectParam(1, slot) = objectParam(1, 0);
}

}  // namespace kelp
