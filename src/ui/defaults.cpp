// Start-up values: the scene's settings from the scene's list of settings,
// and the state of the loop, the view and the constant tables, which live
// with the modules that use them; ui/ is the lowest folder that sees them all.
#include "ui/defaults.h"

#include "core/defaults.h"
#include "core/loop.h"
#include "core/pointer.h"
#include "platform/platform.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "ui/poll.h"

namespace kelp {

// Centres the view for the current zoom level.
void centreView() { centredView(scene.zoomLevel, scene.viewX, scene.viewY); }

// Gives every setting its start-up value: the scene's from its list of
// settings, with an empty table, and the loop's, the view's and the tables'.
void resetDefaults() {
  buildDampingRamp();
  clearSceneTable(scene);
  resetSceneSettings(scene);
  panelObject = -1;
  objectParam(kParamX, 0) = 639 + scene.viewX;  // slot 0 holds the centre of the view
  objectParam(kParamY, 0) = 359 + scene.viewY;
  buildKernelAndApodisation();
  buildWavelengthGain();
  setBorderKind(kBorderRamp);
  loop.timeStep = 1.0f;
  loop.simTime = 0.0f;
  buildPalette();
  gridColourMode0 = 0x000000;
  outlineColour = 0x808080;
  powerOutlineColour = 0x808080;
  view.tintUnitA = 0x010000;
  view.tintUnitB = 0x000101;
  traceGain = 60.0f;
  view.aboutShown = 0;
  sweep.rowsPerPoll = 255;
  loop.dopplerShift = 0.0f;
  loop.captureRequested = 0;
  loop.autoCaptureInterval = 1000000;
  pointer.arrowScrollStep = 128;
  loop.paused = 0;
  loop.stepCount = 0;
  loop.runStartTime = static_cast<float>(clockSeconds());
  view.redrawAll = 1;
}

}  // namespace kelp
