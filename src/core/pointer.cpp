// The pointer as last read and the selection rectangle's corners; the
// readers that fill them from the platform.
#include "core/pointer.h"

#include "platform/platform.h"

namespace kelp {

int mouseX = -1, mouseY = -1;
int mouseButtons = -1;
int mouseWheel = -1;
float lastKeyTime = 0.0f;
int arrowScrollStep = 128;  // cells
int bandAnchorX = 0;  // pixels, 1..1278 once drawn
int bandAnchorY = 0;  // pixels, 54..771 once drawn
int bandActive = 0;   // 0 or 1

// Reads the mouse state.
void readMouse() {
  MouseState m = queryMouse();
  mouseX = m.x;
  mouseY = m.y;
  mouseWheel = m.wheel;
  mouseButtons = m.buttons;
}

// Waits until the buttons are released or the time-out has passed, following the pointer.
void waitReleaseOrTimeout(double timeout) {
  const double start = clockSeconds();
  lastKeyTime = static_cast<float>(start);
  for (;;) {
    const MouseState m = queryMouse();
    mouseX = m.x;
    mouseY = m.y;
    if (m.buttons <= 0 || clockSeconds() - start > timeout) return;
    waitMilliseconds(1);
  }
}

}  // namespace kelp
