// The observer probe. Period and amplitude come from every second sign
// change of the sampled signal. A break in the samples (a reset of the run,
// or steps run while the probe was off) restarts the count of crossings:
// nothing is shown until two measuring crossings after the break have been
// seen, so a period never spans a reset or a time the probe did not watch.
#include "scene/observer.h"

#include <cmath>
#include <cstdio>

#include "core/loop.h"
#include "engine/field.h"
#include "render/view.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/observer_fourier.h"
#include "scene/panel.h"
#include "scene/probe_history.h"

namespace kelp {

float traceGain = 60.0f;
Image observerBackdrop;
float observerTrace[256] = {};    // field values
int crossingToggle = 0;           // 0 or 1
float lastCrossTime = 0.0f;       // time units
float prevCrossTime = 0.0f;       // time units
float measuredPeriod = 0.0f;      // time steps
float measuredAmplitude = 0.0f;   // field units
int observerRunCrossings = 0;     // 0..2
float observerLastSample = 0.0f;  // time units, simTime of the last sample

// Creates the observer object if there is none.
bool addObserver() {
  if (kindIs(scene.observerSlot, "observ")) return true;
  const ObjectType& type = kObjectTypes[kObserverType];
  const int slot = addObject(type.typeName, type.kind);
  if (slot == 0) return false;
  placeNewObject(slot);
  setTypeDefaults(slot, type);
  scene.observerSlot = slot;
  showNewObject(slot);
  viewCurrentObject();
  return true;
}

// Offset of a moving probe after a time, floored and held to a safe range.
static int probeOffset(float speed) { return flooredCell(loop.simTime * speed); }

// The probe cell, held to columns 2..10237 and rows 2..7165.
void observerCell(int& px, int& py) {
  const int s = scene.observerSlot;
  const double x =
      static_cast<double>(flooredCell(objectParam(kParamX, s))) + probeOffset(objectParam(ObserverProbe::kXSpeed, s));
  const double y =
      static_cast<double>(flooredCell(objectParam(kParamY, s))) + probeOffset(objectParam(ObserverProbe::kYSpeed, s));
  px = static_cast<int>(x < 2 ? 2 : (x > 10237 ? 10237 : x));
  py = static_cast<int>(y < 2 ? 2 : (y > 7165 ? 7165 : y));
}

// Sign of a sample: -1, 0 or +1.
static int signOf(float v) { return (v > 0.0f) - (v < 0.0f); }

// Measures period and amplitude at a measuring crossing.
static void measureCrossing() {
  prevCrossTime = lastCrossTime;
  lastCrossTime = loop.simTime;
  if (observerRunCrossings < 2) ++observerRunCrossings;
  if (observerRunCrossings < 2) return;
  measuredPeriod = lastCrossTime - prevCrossTime;
  if (!(measuredPeriod < 254.0f)) return;
  float lo = 100000.0f, hi = -100000.0f;
  for (int j = static_cast<int>(std::floor(254.0f - measuredPeriod)); j <= 254; ++j) {
    if (j < 0) continue;
    lo = std::fmin(lo, observerTrace[j]);
    hi = std::fmax(hi, observerTrace[j]);
  }
  if (hi >= lo) measuredAmplitude = (hi - lo) / 2.0f;
}

// Takes one sample of the current plane and measures at every second sign change.
void sampleObserver() {
  const bool unbroken = loop.simTime == observerLastSample + loop.timeStep;
  if (!unbroken) observerRunCrossings = 0;
  observerLastSample = loop.simTime;
  int px, py;
  observerCell(px, py);
  for (int j = 0; j < 255; ++j) observerTrace[j] = observerTrace[j + 1];
  observerTrace[255] = currentPlane()[cellIndex(py, px)];
  keepProbeSample(loop.stepCount, loop.simTime, observerTrace[255]);
  if (!unbroken) return;  // the sample before the break is no neighbour of this one
  if (signOf(observerTrace[255]) == signOf(observerTrace[254])) return;
  if (crossingToggle == 0) {
    crossingToggle = 1;
    return;
  }
  crossingToggle = 0;
  measureCrossing();
}

// Whether the measurement is that of the samples up to this step: two
// measuring crossings since the last break, and a sample taken at this time
// (a probe just switched on, or a run just reset, has none yet).
static bool measurementCurrent() { return observerRunCrossings >= 2 && observerLastSample == loop.simTime; }

// The period's first five characters, or "" before the run has one.
std::string observerPeriodText() {
  if (!measurementCurrent()) return "";
  return textOfSingle(measuredPeriod).substr(0, 5);
}

// The amplitude as "Amp " and five characters above 1, else to three decimals in the decade of its thousandths.
std::string observerAmplitudeText() {
  if (!measurementCurrent()) return "";
  const double amp = measuredAmplitude;
  const double n = std::nearbyint(1000.0 * amp);
  if (!(n > 1.0)) return "";
  if (n > 1000.0) return "Amp " + textOfSingle(measuredAmplitude).substr(0, 5);
  const long t = static_cast<long>(n);
  return "Amp " + std::to_string(t / 1000) + "." + std::to_string(1000 + t % 1000).substr(1);
}

// The frequency in cycles per step, "" until the run has a positive period.
std::string observerFrequencyText() {
  if (observerRunCrossings < 2 || !(measuredPeriod > 0.0f)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", static_cast<double>(loop.timeStep) / static_cast<double>(measuredPeriod));
  return text;
}

// Trace scale, pixels per field unit: the peak of the drawn samples fills
// the 30 pixels either side, so a weak signal shows its shape; a signal
// with no peak above the noise keeps traceGain and stays a flat line.
double observerTraceScale() {
  constexpr float kNoise = 1e-6f;  // field values below this are no signal
  float peak = 0.0f;
  for (int j = 0; j <= 253; ++j) peak = std::fmax(peak, std::fabs(observerTrace[j]));
  if (!(peak > kNoise) || !std::isfinite(peak)) return traceGain;
  return 30.0 / static_cast<double>(peak);
}

// Trace height of a sample in pixels at a scale, -30..30.
static int traceHeight(float sample, double scale) {
  const double y = std::nearbyint(scale * sample);
  if (!(y > -30.0)) return y != y ? 0 : -30;
  return y > 30.0 ? 30 : static_cast<int>(y);
}

// Marks the probe in the view with a small circle.
static void markProbe() {
  const int s = scene.observerSlot;
  auto screenOf = [](float pos, float speed, float origin) {
    double p = std::nearbyint(static_cast<double>(pos)) + flooredCell(loop.simTime * speed / loop.timeStep) - origin;
    return std::nearbyint(p);
  };
  double sx = screenOf(objectParam(kParamX, s), objectParam(ObserverProbe::kXSpeed, s), scene.viewX);
  double sy = screenOf(objectParam(kParamY, s), objectParam(ObserverProbe::kYSpeed, s), scene.viewY);
  if (scene.zoomLevel == -1) sx = std::nearbyint(sx / 2), sy = std::nearbyint(sy / 2);
  if (scene.zoomLevel == 1) sx *= 2, sy *= 2;
  if (!(sx > 7 && sx < 1272 && sy > 7 && sy < 712)) return;
  const bool selected = s == scene.currentObject || scene.objectSelected[s] == 1;
  drawCircle(static_cast<int>(sx), static_cast<int>(sy) + 53, 6, selected ? 0x00FF00 : 0xFFFFFF);
}

// Draws the observer display over its backdrop.
void drawObserver() {
  drawImage(observerBackdrop, 3, 675);
  const double scale = observerTraceScale();
  int px = 3, py = 735 - traceHeight(observerTrace[0], scale);
  setPixel(px, py, 0xFFFFFF);
  for (int j = 0; j <= 253; ++j) {
    const int x = 4 + j, y = 735 - traceHeight(observerTrace[j], scale);
    drawLine(px, py, x, y, 0xFFFFFF);
    px = x, py = y;
  }
  setTextColours(0xFFFFFF, 0x0C2519);
  printAt(86, 4, "WaveL " + observerPeriodText());
  const std::string amplitude = observerAmplitudeText();
  if (!amplitude.empty()) printAt(86, 21, amplitude);
  const std::string frequency = observerFrequencyText();
  if (!frequency.empty()) printAt(87, 4, "Freq " + frequency + " cycles/step");
  drawObserverSpectrum();
  if (scene.objectCount >= 1) markProbe();
}

}  // namespace kelp
