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
  cx = std::floor(objectParam(kParamX, slot) + loop.dopplerShift);
  cy = std::floor(objectParam(kParamY, slot));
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
  const float rx = objectParam(RotatingSource::kXRadius, slot), ry = objectParam(RotatingSource::kYRadius, slot);
  const float spin = angularFrequency(objectParam(RotatingSource::kTurnPeriod, slot));  // a zero period does not turn
  const float lambda = objectParam(RotatingSource::kWavelength, slot);
  srcX = std::floor(rx * std::cos(loop.simTime * spin) + cx);
  srcY = std::floor(ry * std::sin(loop.simTime * spin) + cy);
  srcWavelength = lambda;
  srcOffset = objectParam(RotatingSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(RotatingSource::kPolarity, slot));
  SourceSignal s =
      sineSignal(lambda, objectParam(RotatingSource::kAmplitude, slot), objectParam(RotatingSource::kPhase, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(RotatingSource::kTrigLevel, slot), lambda,
              objectParam(RotatingSource::kDuration, slot), false, s);
}

// Drives a translating source: a sine from a point moving at constant speed.
void injectTranslatingSource(int slot) {
  float cx, cy;
  centreOf(slot, cx, cy);
  const float lambda = objectParam(TranslatingSource::kWavelength, slot);
  srcX = std::floor(loop.simTime * objectParam(TranslatingSource::kXSpeed, slot) + cx);
  srcY = std::floor(loop.simTime * objectParam(TranslatingSource::kYSpeed, slot) + cy);
  srcWavelength = lambda;
  srcOffset = objectParam(TranslatingSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(TranslatingSource::kPolarity, slot));
  SourceSignal s = sineSignal(lambda, objectParam(TranslatingSource::kAmplitude, slot),
                              objectParam(TranslatingSource::kPhase, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(TranslatingSource::kTrigLevel, slot), lambda,
              objectParam(TranslatingSource::kDuration, slot), false, s);
}

// Drives a circular source: N emitters spread over a turning arc of an ellipse.
void injectCircularSource(int slot) {
  float cx, cy;
  centreOf(slot, cx, cy);
  const float rx = objectParam(CircularSource::kXRadius, slot), ry = objectParam(CircularSource::kYRadius, slot);
  float n = objectParam(CircularSource::kSourceCount, slot);
  n = n < 1 ? 1 : (n > 512 ? 512 : n);
  if (!(n == n)) n = 1;
  const float lambda = objectParam(CircularSource::kWavelength, slot);
  const float spin = objectParam(CircularSource::kTurnRate, slot) * kDegrees;
  const float sector = objectParam(CircularSource::kSector, slot) * kDegrees;
  const float tilt = objectParam(CircularSource::kInclin, slot) * kDegrees;
  srcWavelength = lambda;
  srcOffset = objectParam(CircularSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(CircularSource::kPolarity, slot));
  SourceSignal s = sineSignal(lambda, objectParam(CircularSource::kAmplitude, slot), 0);
  if (s.omega == 0) return;
  const float level = objectParam(CircularSource::kTrigLevel, slot),
              periods = objectParam(CircularSource::kDuration, slot);
  float theta = 0;
  const int last = roundToInt(n - 1);
  for (int j = 0; j <= last; ++j) {
    const float alpha = loop.simTime * spin + theta + tilt;
    srcX = std::floor(rx * std::cos(alpha) + cx);
    srcY = std::floor(ry * std::sin(alpha) + cy);
    theta += sector / n;
    driveSource(slot, j, level, lambda, periods, false, s);
  }
}

// Drives an AM source: a carrier whose envelope swings between two amplitudes.
void injectAmSource(int slot) {
  centreOf(slot, srcX, srcY);
  const float lambda = objectParam(AmSource::kWavelength, slot);
  const float low = objectParam(AmSource::kMinAmplitude, slot), high = objectParam(AmSource::kMaxAmplitude, slot);
  srcWavelength = lambda;
  srcOffset = objectParam(AmSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(AmSource::kPolarity, slot));
  SourceSignal s;
  s.kind = SignalKind::AmplitudeModulated;
  s.omega = angularFrequency(lambda);
  s.modOmega = angularFrequency(objectParam(AmSource::kModulationPeriod, slot));  // no modulation without a wavelength
  s.depth = (high - low) / (low + high);
  s.amplitude = (high + low) / 2;
  if (s.omega == 0 || !std::isfinite(s.depth)) return;  // no carrier, or no defined depth
  driveSource(slot, 0, objectParam(AmSource::kTrigLevel, slot), lambda, objectParam(AmSource::kDuration, slot), false,
              s);
}

// Drives an FM source: a sine whose frequency sweeps between two wavelengths'.
// The carrier sits halfway between the two frequencies and swings by half
// their difference, so the periods run from one wavelength to the other; the
// mean wavelength sets the gain and the length of the emission.
void injectFmSource(int slot) {
  centreOf(slot, srcX, srcY);
  const float lowL = objectParam(FmSource::kMinWavelength, slot), highL = objectParam(FmSource::kMaxWavelength, slot);
  const float mean = (highL + lowL) / 2;
  srcWavelength = mean;
  srcOffset = objectParam(FmSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(FmSource::kPolarity, slot));
  SourceSignal s;
  s.kind = SignalKind::FrequencyModulated;
  s.amplitude = objectParam(FmSource::kAmplitude, slot);
  s.omega = kTwoPi * ((1.0f / lowL + 1.0f / highL) / 2);
  if (!std::isfinite(s.omega)) s.omega = 0;
  const float swing = (1.0f / lowL - 1.0f / highL) / 2;
  const float fm = 1.0f / objectParam(FmSource::kModulationPeriod, slot);
  s.modOmega = kTwoPi * fm;
  s.modIndex = swing / fm;
  if (!std::isfinite(s.modOmega) || !std::isfinite(s.modIndex)) s.modOmega = s.modIndex = 0;
  if (s.omega == 0 || !std::isfinite(swing)) return;
  driveSource(slot, 0, objectParam(FmSource::kTrigLevel, slot), mean, objectParam(FmSource::kDuration, slot), false, s);
}

// The toolbar's add commands for the moving and modulated sources.
void addRotatingSource() { addSourceOfType(kObjectTypes[kRotatingSourceType]); }

void addTranslatingSource() { addSourceOfType(kObjectTypes[kTranslatingSourceType]); }

void addCircularSource() { addSourceOfType(kObjectTypes[kCircularSourceType]); }

void addAmSource() { addSourceOfType(kObjectTypes[kAmSourceType]); }

void addFmSource() { addSourceOfType(kObjectTypes[kFmSourceType]); }

}  // namespace kelp
