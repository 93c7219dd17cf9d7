// The property panel.
#include "scene/panel.h"

#include "platform/platform.h"
#include "scene/objects.h"

namespace kelp {

int panelObject = -1;

// Draws the panel of the current object unless it is already shown.
void showProperties() {
  if (currentObject == panelObject) return;
  fillRect(0, 775, 1279, 818, 0x230000);
  panelObject = currentObject;
}

}  // namespace kelp
