// Start-up values of the settings, in the order the program has always set
// them, and the constant tables. The settings themselves live with the
// modules that use them; this file only gives them their defaults.
#include "core/defaults.h"

#include <cmath>

#include "core/loop.h"
#include "platform/platform.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "ui/poll.h"

namespace kelp {

float dampingRamp[128];
float depositKernel[5][5];
float apodisationTable[201];
float wavelengthGain[513];
const float wavelengthGainPoints[23] = {1,       0.8255,  0.6996,  0.60895, 0.5434,  0.4908,
                                        0.44953, 0.4149,  0.3862,  0.3614,  0.3401,  0.3214,
                                        0.305,   0.2902,  0.2771,  0.2652,  0.2544,  0.24457,
                                        0.23556, 0.22725, 0.21956, 0.21247, 0.20543};

constexpr double kSqrtTwoPi = 2.506628274631;

// Builds the damping ramp of the border.
static void buildDampingRamp() {
  const double halfPi = 3.14159265358979323846 / 2;
  for (int i = 0; i < 128; ++i) dampingRamp[i] = static_cast<float>(std::sqrt(std::sin(i * halfPi / 127)));
}

// Builds the deposit kernel and the apodisation curve.
static void buildKernelAndApodisation() {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      float r = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      double r2 = static_cast<double>(r) * r;
      depositKernel[dy + 2][dx + 2] = static_cast<float>(2.228 * std::exp(-r2) / kSqrtTwoPi);
    }
  for (int i = 0; i <= 200; ++i) {
    double q = i / 120.0;
    apodisationTable[i] = static_cast<float>(3.342 * std::exp(-q * q) / kSqrtTwoPi);
  }
}

// Builds the gain table by linear steps between the 23 gain points.
static void buildWavelengthGain() {
  for (float& g : wavelengthGain) g = 0.0f;
  for (int k = 0; k < 23; ++k) wavelengthGain[16 + 8 * k] = wavelengthGainPoints[k];
  for (int x = 16; x <= 192; x += 8)
    for (int k = 1; k <= 7; ++k)
      wavelengthGain[x + k] = wavelengthGain[x] + (wavelengthGain[x + 8] - wavelengthGain[x]) * k / 8;
}

// Builds the four constant tables.
void buildTables() {
  buildDampingRamp();
  buildKernelAndApodisation();
  buildWavelengthGain();
}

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
