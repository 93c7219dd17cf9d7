// Selection and editing of objects.
#include "scene/editing.h"

#include "render/view.h"
#include "scene/objects.h"

namespace kelp {

// Centres the view on the current object for the zoom level; the repaint clamps it.
void viewCurrentObject() {
  const float x = objectParam(0, currentObject), y = objectParam(1, currentObject);
  if (zoomLevel == -1) viewX = x - 1279, viewY = y - 719;
  if (zoomLevel == 0) viewX = x - 639, viewY = y - 359;
  if (zoomLevel == 1) viewX = x - 319.5f, viewY = y - 179.5f;
}

}  // namespace kelp
