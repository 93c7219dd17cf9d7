// Start-up values of the settings, in the order the program has always set
// them. The settings themselves live with the modules that use them; this
// file only gives them their defaults, so it reaches every folder.
#include "app/defaults.h"

#include "core/defaults.h"
#include "core/loop.h"
#include "platform/platform.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "ui/poll.h"

namespace kelp {

// Centres the view for the current zoom level.
void centreView() {
  if (zoomLevel == -1) viewX = 3841, viewY = 2865;
  if (zoomLevel == 0) viewX = 4481, viewY = 3225;
  if (zoomLevel == 1) viewX = 4800, viewY = 3404;
}

// Empties the object table and sets the view.
static void resetSceneAndView() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    setObjectTypeName(slot, "");
    setObjectKind(slot, "");
    objectSelected[slot] = 0;
  }
  currentObject = 0;
  panelObject = -1;
  objectCount = 0;
  zoomLevel = 0;
  lastZoomLevel = 0;
  centreView();
  setObjectTypeName(0, "");
  objectParam(0, 0) = 639 + viewX;
  objectParam(1, 0) = 359 + viewY;
}

// Gives every setting its start-up value.
void resetDefaults() {
  buildDampingRamp();
  resetSceneAndView();
  buildKernelAndApodisation();
  buildWavelengthGain();
  reactionBase = 0.0208333333333333f;
  indexFill = reactionBase;
  dampingFill = 1.0f;
  setBorderKind(kBorderRamp);
  timeStep = 1.0f;
  simTime = 0.0f;
  zoomLevel = 1;
  const float gains[5] = {800, 2000, 2000, 10000, 10000};
  for (int m = 0; m < 5; ++m) brightness[m] = gains[m];
  colourMode = 2;
  buildPalette();
  gridColourMode0 = 0x000000;
  outlineColour = 0x808080;
  powerOutlineColour = 0x808080;
  tintUnitA = 0x010000;
  tintUnitB = 0x000101;
  traceGain = 60.0f;
  aboutShown = 0;
  gridShown = 0;
  drawObjects = 0;
  renderEveryStep = 1;
  rowsPerPoll = 255;
  dopplerSpeed = 0.0f;
  dopplerVc = 0.0f;
  dopplerShift = 0.0f;
  captureRequested = 0;
  autoCaptureInterval = 1000000;
  arrowScrollStep = 128;
  paused = 0;
  stepCount = 0;
  observerEnabled = 0;
  runStartTime = static_cast<float>(clockSeconds());
  redrawAll = 1;
}

}  // namespace kelp
