// The sources whose drive point moves with simulation time (rotating,
// translating, circular) and the modulated point sources (AM, FM). The
// motion is computed from simTime every step, so a reset of the run puts
// every moving source back at its start.
#include <cmath>

#include "core/loop.h"
#include "scene/sources.h"

namespace kelp {

constexpr float kDegrees = 0.0174532925199433f;  // radians per degree
constexpr float kTwoPi = 6.28318530717959f;

// The floored centre of a moving source, with the Doppler drift.
static void centreOf(int slot, float& cx, float& cy) {
  cx = std::floor(objectParam(0, slot) + dopplerShift);
  cy = std::floor(objectParam(1, slot));
}

// A sine signal of a wavelength, amplitude and phase in degrees.
static SourceSignal sineSignal(float lambda, float amplitude, float phaseDegrees) {
  SourceSignal s;
  s.omega = angularFrequency(lambda);
  s.amplitude = amplitude;
  s.phase = phaseDegrees * kDegrees;
  return s;
}

// Drives a rotating source: a sine from a point turning on an ellipse.
void injectRotatingSource(int slot) {
  float cx, cy;
  centreOf(slot, cx, cy);
  const float rx = objectParam(2, slot), ry = objectParam(3, slot);
  const float spin = angularFrequency(objectParam(4, slot));  // a zero period does not turn
  const float lambda = objectParam(5, slot);
  srcX = std::floor(rx * std::cos(simTime * spin) + cx);
  srcY = std::floor(ry * std::sin(simTime * spin) + cy);
  srcWavelength = lambda;
  srcOffset = objectParam(8, slot);
  srcPolarity = roundToInt(objectParam(9, slot));
  SourceSignal s = sineSignal(lambda, objectParam(6, slot), objectParam(7, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(10, slot), lambda, objectParam(11, slot), false, s);
}

// Drives a translating source: a sine from a point moving at constant speed.
void injectTranslatingSource(int slot) {
  float cx, cy;
  centreOf(slot, cx, cy);
  const float lambda = objectParam(4, slot);
  srcX = std::floor(simTime * objectParam(2, slot) + cx);
  srcY = std::floor(simTime * objectParam(3, slot) + cy);
  srcWavelength = lambda;
  srcOffset = objectParam(7, slot);
  srcPolarity = roundToInt(objectParam(8, slot));
  SourceSignal s = sineSignal(lambda, objectParam(5, slot), objectParam(6, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(9, slot), lambda, objectParam(10, slot), false, s);
}

// Drives a circular source: N emitters spread over a turning arc of an ellipse.
void injectCircularSource(int slot) {
  float cx, cy;
  centreOf(slot, cx, cy);
  const float rx = objectParam(2, slot), ry = objectParam(3, slot);
  float n = objectParam(4, slot);
  n = n < 1 ? 1 : (n > 512 ? 512 : n);
  if (!(n == n)) n = 1;
  const float lambda = objectParam(5, slot);
  const float spin = objectParam(6, slot) * kDegrees;
  const float sector = objectParam(7, slot) * kDegrees;
  const float tilt = objectParam(8, slot) * kDegrees;
  srcWavelength = lambda;
  srcOffset = objectParam(10, slot);
  srcPolarity = roundToInt(objectParam(11, slot));
  SourceSignal s = sineSignal(lambda, objectParam(9, slot), 0);
  if (s.omega == 0) return;
  const float level = objectParam(12, slot), periods = objectParam(13, slot);
  float theta = 0;
  const int last = roundToInt(n - 1);
  for (int j = 0; j <= last; ++j) {
    const float alpha = simTime * spin + theta + tilt;
    srcX = std::floor(rx * std::cos(alpha) + cx);
    srcY = std::floor(ry * std::sin(alpha) + cy);
    theta += sector / n;
    driveSource(slot, j, level, lambda, periods, false, s);
  }
}

// Drives an AM source: a carrier whose envelope swings between two amplitudes.
void injectAmSource(int slot) {
  centreOf(slot, srcX, srcY);
  const float lambda = objectParam(2, slot);
  const float low = objectParam(3, slot), high = objectParam(4, slot);
  srcWavelength = lambda;
  srcOffset = objectParam(6, slot);
  srcPolarity = roundToInt(objectParam(7, slot));
  SourceSignal s;
  s.kind = SignalKind::AmplitudeModulated;
  s.omega = angularFrequency(lambda);
  s.modOmega = angularFrequency(objectParam(5, slot));  // no modulation without a wavelength
  s.depth = (high - low) / (low + high);
  s.amplitude = (high + low) / 2;
  if (s.omega == 0 || !std::isfinite(s.depth)) return;  // no carrier, or no defined depth
  driveSource(slot, 0, objectParam(8, slot), lambda, objectParam(9, slot), false, s);
}

// Drives an FM source: a sine whose frequency sweeps between two wavelengths'.
// The carrier sits halfway between the two frequencies and swings by half
// their difference, so the periods run from one wavelength to the other; the
// mean wavelength sets the gain and the length of the emission.
void injectFmSource(int slot) {
  centreOf(slot, srcX, srcY);
  const float lowL = objectParam(2, slot), highL = objectParam(3, slot);
  const float mean = (highL + lowL) / 2;
  srcWavelength = mean;
  srcOffset = objectParam(6, slot);
  srcPolarity = roundToInt(objectParam(7, slot));
  SourceSignal s;
  s.kind = SignalKind::FrequencyModulated;
  s.amplitude = objectParam(5, slot);
  s.omega = kTwoPi * ((1.0f / lowL + 1.0f / highL) / 2);
  if (!std::isfinite(s.omega)) s.omega = 0;
  const float swing = (1.0f / lowL - 1.0f / highL) / 2;
  const float fm = 1.0f / objectParam(4, slot);
  s.modOmega = kTwoPi * fm;
  s.modIndex = swing / fm;
  if (!std::isfinite(s.modOmega) || !std::isfinite(s.modIndex)) s.modOmega = s.modIndex = 0;
  if (s.omega == 0 || !std::isfinite(swing)) return;
  driveSource(slot, 0, objectParam(8, slot), mean, objectParam(9, slot), false, s);
}

// The toolbar's add commands for the moving and modulated sources.
void addRotatingSource() {
  static const float defaults[] = {64, 64, 512, 1024, 2, 0, 0, 0, 0, 10000};
  addSourceWithDefaults("source en rotation", 11, defaults);
}

void addTranslatingSource() {
  static const float defaults[] = {0.25f, 0, 32, 1, 0, 0, 0, 0, 10000};
  addSourceWithDefaults("source en translation", 10, defaults);
}

void addCircularSource() {
  static const float defaults[] = {300, 300, 200, 96, 2, 180, 0, 0.1f, 0, 0, 0, 10000};
  addSourceWithDefaults("source circulaire", 13, defaults);
}

void addAmSource() {
  static const float defaults[] = {16, 0, 2, 256, 0, 0, 0, 10000};
  addSourceWithDefaults("source AM", 9, defaults);
}

void addFmSource() {
  static const float defaults[] = {16, 32, 1024, 1, 0, 0, 0, 100000};
  addSourceWithDefaults("source FM", 9, defaults);
}

}  // namespace kelp
