// The pointer as last read and the selection rectangle's corners; the
// readers that fill them from the platform.
#include "core/pointer.h"

#include "platform/platform.h"

namespace kelp {

PointerState pointer;

// Reads the mouse state.
void readMouse() {
  MouseState m = queryMouse();
  pointer.mouseX = m.x;
  pointer.mouseY = m.y;
  pointer.mouseWheel = m.wheel;
  pointer.mouseButtons = m.buttons;
}

// Waits until the buttons are released or the time-out has passed, following the pointer.
void waitReleaseOrTimeout(double timeout) {
  const double start = clockSeconds();
  pointer.lastKeyTime = static_cast<float>(start);
  for (;;) {
    const MouseState m = queryMouse();
    pointer.mouseX = m.x;
    pointer.mouseY = m.y;
    if (m.buttons <= 0 || clockSeconds() - start > timeout) return;
    waitMilliseconds(1);
  }
}

}  // namespace kelp
