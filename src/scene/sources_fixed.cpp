// The sources fixed in place (apart from the Doppler drift): the point
// source, the offset source that holds a patch at a level, and the line
// source, a row of emitters along a segment with tapered ends.
#include <algorithm>
#include <cmath>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "scene/sources.h"

namespace kelp {

constexpr float kDegrees = 0.0174532925199433f;  // radians per degree

// Sets the drive point from the object's position and the Doppler drift.
static void startAtPosition(int slot) {
  srcX = std::floor(objectParam(0, slot) + dopplerShift);
  srcY = std::floor(objectParam(1, slot));
}

// Drives a point source: a sine with phase, re-armed after a dead time.
void injectPointSource(int slot) {
  startAtPosition(slot);
  const float lambda = objectParam(2, slot);
  SourceSignal s;
  s.amplitude = objectParam(3, slot);
  s.phase = objectParam(4, slot) * kDegrees;
  s.omega = angularFrequency(lambda);
  srcWavelength = lambda;
  srcOffset = objectParam(5, slot);
  srcPolarity = roundToInt(objectParam(6, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(7, slot), lambda, objectParam(8, slot), true, s);
}

// Drives an offset source: its patch is held at the offset, from the start or from its trigger on.
void injectOffsetSource(int slot) {
  startAtPosition(slot);
  srcOffset = objectParam(2, slot);
  const float level = objectParam(3, slot);
  srcValue = srcIncrement = 0;
  if (level != 0) {
    float& state = triggerState[slot][0];
    testTrigger(state, level);
    if (!(state > kFieldFloor)) return;
  }
  depositSource();
}

// The parameters of one line source for the walk along its segment.
struct LineEmitter {
  int cx, cy, h;
  float a, b;       // scaled signal change and value
  bool apodise;
  bool hard;
};

// Emits the line's signal at one point, tapered by the distance from the centre.
static void emitLinePoint(const LineEmitter& e, int px, int py) {
  float a = e.a, b = e.b;
  if (e.apodise) {
    int index = 0;
    if (e.h > 0) {
      float d = std::sqrt(static_cast<float>((px - e.cx) * (px - e.cx) + (py - e.cy) * (py - e.cy)));
      index = std::min(roundToInt(198 * d / e.h), 200);
    }
    (e.hard ? b : a) *= apodisationTable[index];
  }
  depositPatch(px, py, a, b);
}

// Walks the segment point by point with the integer line-drawing rule.
static void walkLine(const LineEmitter& e, int x1, int y1, int x2, int y2) {
  int dx = x2 - x1, dy = y2 - y1;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = std::abs(dx);
  dy = std::abs(dy);
  int x = x1, y = y1;
  emitLinePoint(e, x, y);
  const bool alongX = dx > dy;
  const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
  int err = roundToInt(major * 0.5f);
  for (int i = 0; i < major; ++i) {
    (alongX ? x : y) += alongX ? sx : sy;
    err += minor;
    if (err >= major) {
      err -= major;
      (alongX ? y : x) += alongX ? sy : sx;
    }
    emitLinePoint(e, x, y);
  }
}

// Drives a line source: a free-running sine along a segment.
void injectLineSource(int slot) {
  startAtPosition(slot);
  LineEmitter e;
  e.cx = static_cast<int>(srcX);
  e.cy = static_cast<int>(srcY);
  const int width = roundToInt(objectParam(2, slot));
  e.h = roundToInt(width * 0.5f);
  const float theta = objectParam(3, slot) * kDegrees;
  const float lambda = objectParam(4, slot), amplitude = objectParam(5, slot);
  srcWavelength = lambda;
  srcOffset = objectParam(6, slot);
  const int polarity = roundToInt(objectParam(7, slot));
  e.apodise = roundToInt(objectParam(8, slot)) != 0;
  e.hard = srcOffset != 0;
  const float omega = angularFrequency(lambda);
  if (omega == 0) return;
  srcValue = amplitude * std::sin(omega * simTime);
  srcIncrement = srcValue - amplitude * std::sin(omega * (simTime - timeStep));
  if (!std::isfinite(srcValue) || !std::isfinite(srcIncrement)) return;
  const float lc = std::clamp(lambda, 16.0f, 192.0f);
  const float g = wavelengthGain[roundToInt(lc)];
  e.a = srcIncrement / g;
  e.b = srcValue / g;
  if ((polarity == 1 && srcValue <= 0) || (polarity == 2 && srcValue >= 0)) e.a = e.b = 0;
  const float s = std::sin(theta), c = std::cos(theta);
  const int x1 = roundToInt(e.cx - e.h * c), y1 = roundToInt(e.cy + e.h * s);
  const int x2 = roundToInt(e.cx + e.h * c), y2 = roundToInt(e.cy - e.h * s);
  walkLine(e, x1, y1, x2, y2);
}

// The toolbar's add commands for the fixed sources.
void addPointSource() {
  static const float defaults[] = {32, 1, 0, 0, 0, 0, 10000};
  addSourceWithDefaults("source ponctuelle", 8, defaults);
}

void addOffsetSource() {
  static const float defaults[] = {0.5f, 0};
  addSourceWithDefaults("source offset", 3, defaults);
}

void addLineSource() {
  static const float defaults[] = {200, 90, 16, 0.075f, 0, 0, 1};
  addSourceWithDefaults("sources alignees", 8, defaults);
}

}  // namespace kelp
