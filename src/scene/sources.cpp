// The source drive. Sources are applied in slot order; where patches
// overlap, later slots add to (or overwrite, for hard sources) what earlier
// ones wrote in the same step. No value that is not a finite number is ever
// written into the field: a signal that cannot be computed (a zero
// wavelength, an undefined depth) leaves the source silent.
#include "scene/sources.h"

#include <cmath>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "scene/scene.h"

namespace kelp {

float srcX = 0, srcY = 0;
float srcWavelength = 0;
float srcValue = 0;
float srcIncrement = 0;
float srcOffset = 0;
int srcPolarity = 0;
float triggerState[kSlotCount][kSubSources];
SourceWriteLog* sourceWriteLog = nullptr;

constexpr float kTwoPi = 6.28318530717959f;

// Rounds to the nearest integer, ties to even; a stored value far off (or
// not a number) is held first, as coordinates are.
int roundToInt(float v) { return roundedCell(v); }

// Angular frequency of a wavelength; 0 when it has none.
float angularFrequency(float lambda) {
  float w = kTwoPi * (1.0f / lambda);
  return std::isfinite(w) ? w : 0.0f;
}

// Value of a signal at drive time tau.
float signalAt(const SourceSignal& s, float tau) {
  const float carrier = s.omega * tau + s.phase;
  switch (s.kind) {
    case SignalKind::AmplitudeModulated:
      return s.amplitude * std::sin(carrier) * (s.depth * std::sin(s.modOmega * tau) + 1.0f);
    case SignalKind::FrequencyModulated:
      return s.amplitude * std::sin(carrier + s.modIndex * std::sin(s.modOmega * tau));
    case SignalKind::Sine:
      break;
  }
  return s.amplitude * std::sin(carrier);
}

// Evaluates the drive at tau and deposits it, unless it is not a number.
static void emitAt(const SourceSignal& s, float tau) {
  srcValue = signalAt(s, tau);
  srcIncrement = srcValue - signalAt(s, tau - loop.timeStep);
  if (std::isfinite(srcValue) && std::isfinite(srcIncrement)) depositSource();
}

// Whether the drive point lies where the trigger may look at the field.
static bool triggerCellInside() { return 2 < srcX && srcX < 10237 && 2 < srcY && srcY < 7165; }

// Fires an armed trigger when the older field at the drive point reaches the
// level. A level the resting field already meets (the floor or below, or a
// negative one) fires in the bounds sweep at time 0; that time is kept just
// above the floor, so that the state reads as fired and not as silent.
void testTrigger(float& state, float level) {
  if (state != kFieldFloor || !triggerCellInside()) return;
  if (sourceWriteLog) {
    sourceWriteLog->fieldLooked = true;
    return;
  }
  float v = destinationPlane()[cellIndex(static_cast<int>(srcY), static_cast<int>(srcX))];
  if (!(std::fabs(v) >= level)) return;
  static const float kJustFired = std::nextafter(kFieldFloor, 1.0f);
  state = loop.simTime > kFieldFloor ? loop.simTime : kJustFired;
}

// The common emission logic of a source.
void driveSource(int slot, int j, float level, float lambda, float periods, bool rearm, const SourceSignal& s) {
  const float length = lambda * periods;
  if (level == 0) {
    if (loop.simTime < length) emitAt(s, loop.simTime);
    return;
  }
  float& state = triggerState[slot][j];
  if (rearm && state < 0 && loop.simTime > -state + length) state = kFieldFloor;
  testTrigger(state, level);
  if (state > kFieldFloor) {
    float tau = loop.simTime - state;
    if (tau < length)
      emitAt(s, tau);
    else if (rearm)
      state = -loop.simTime;
  }
}

// Type names in the order the injection compares them, with their injections.
struct SourceType {
  const char* name;
  void (*inject)(int slot);
};
static const SourceType kSourceTypes[] = {
    {"source ponctuelle", injectPointSource},       {"sources alignees", injectLineSource},
    {"source en rotation", injectRotatingSource},   {"source en translation", injectTranslatingSource},
    {"source circulaire", injectCircularSource},    {"source AM", injectAmSource},
    {"source FM", injectFmSource},                  {"source offset", injectOffsetSource},
};

// Writes every source into the current plane, in slot order.
void injectSources() {
  for (int slot = 1; slot <= scene.objectCount; ++slot) {
    for (const SourceType& t : kSourceTypes)
      if (typeIs(slot, t.name)) {
        t.inject(slot);
        break;
      }
  }
}

// Arms every source's trigger.
void armTriggers() {
  for (int slot = 0; slot <= kMaxObjects; ++slot) {
    if (typeIs(slot, "source circulaire")) {
      float n = objectParam(CircularSource::kSourceCount, slot);
      n = n < 1 ? 1 : (n > 512 ? 512 : n);
      if (!(n == n)) n = 1;
      objectParam(CircularSource::kSourceCount, slot) = n;
      for (int j = 0; j <= roundToInt(n - 1); ++j) triggerState[slot][j] = kFieldFloor;
      continue;
    }
    for (const SourceType& t : kSourceTypes)
      if (typeIs(slot, t.name)) triggerState[slot][0] = kFieldFloor;
  }
}

// Writes the prepared values around the drive point.
void depositSource() {
  float lc = srcWavelength < 16 ? 16 : (srcWavelength > 192 ? 192 : srcWavelength);
  if (!(lc == lc)) return;
  float g = wavelengthGain[roundToInt(lc)];
  float a = srcIncrement / g;
  float b = srcValue / g;
  if ((srcPolarity == 1 && b <= 0) || (srcPolarity == 2 && b >= 0)) a = b = 0;
  depositPatch(flooredCell(srcX), flooredCell(srcY), a, b);
}

// Records a written cell in the bounds of the bounds sweep.
static void recordBounds(int px, int py) {
  SourceBounds& s = sourceBounds;
  if (px < s.colMin) s.colMin = px;
  if (px > s.colMax) s.colMax = px;
  if (py < s.rowMin) s.rowMin = py;
  if (py > s.rowMax) s.rowMax = py;
}

// Writes the 21-cell patch around (cx, cy), or records its cells in bounds mode.
void depositPatch(int cx, int cy, float a, float b) {
  if (boundsMode != 1 && 192 < cx && cx < 10047 && 192 < cy && cy < 6975) coverWrittenPatch(cx, cy);
  float* plane = currentPlane();
  const bool hard = srcOffset != 0;
  const float forced = b + srcOffset;
  for (int dy = -2; dy <= 2; ++dy) {
    const int half = (dy == -2 || dy == 2) ? 1 : 2;
    for (int dx = -half; dx <= half; ++dx) {
      const int px = cx + dx, py = cy + dy;
      if (!(194 < px && px < 10045 && 194 < py && py < 6973)) continue;
      if (boundsMode == 1) {
        recordBounds(px, py);
        continue;
      }
      const float added = depositKernel[dy + 2][dx + 2] * a;
      if (sourceWriteLog) {
        sourceWriteLog->writes.push_back(SourceWrite{cellIndex(py, px), hard ? forced : added, hard});
        continue;
      }
      float& cell = plane[cellIndex(py, px)];
      const float next = hard ? forced : cell + added;
      if (std::isfinite(next)) cell = next;
    }
  }
}

// Adds a source with its type's defaults and runs the add sequence.
int addSourceOfType(const ObjectType& type) {
  const int slot = addObject(type.typeName, type.kind);
  if (slot == 0) return 0;
  placeNewObject(slot);
  setTypeDefaults(slot, type);
  clearActiveField();
  resetRegion();
  showNewObject(slot);
  viewCurrentObject();
  return slot;
}

}  // namespace kelp
