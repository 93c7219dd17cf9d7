// Painting the field. Until the colour modes exist the repaint only lays
// the about picture and presents the page.
#include "render/view.h"

namespace kelp {

float viewX = 4481;
float viewY = 3225;
int zoomLevel = 1;
int colourMode = 2;
float brightness[5] = {800, 2000, 2000, 10000, 10000};
int drawObjects = 0;
int gridShown = 0;
int aboutShown = 0;
int redrawAll = 1;
uint32_t tintUnitA = 0x010000;
uint32_t tintUnitB = 0x000101;
Image aboutImage;

// Repaints the view.
void renderView() {
  lockScreen();
  if (aboutShown == 1) drawImageBlend(aboutImage, 339, 222, 128);
  unlockScreen();
}

}  // namespace kelp
