// The sources fixed in place (apart from the Doppler drift): the point
// source, the offset source that holds a patch at a level, and the line
// source, a row of emitters along a segment with tapered ends.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "scene/sources.h"

namespace kelp {

constexpr float kDegrees = 0.0174532925199433f;  // radians per degree

// Sets the drive point from the object's position and the Doppler drift.
static void startAtPosition(int slot) {
  srcX = std::floor(objectParam(kParamX, slot) + loop.dopplerShift);
  srcY = std::floor(objectParam(kParamY, slot));
}

// Drives a point source: a sine with phase, re-armed after a dead time.
void injectPointSource(int slot) {
  startAtPosition(slot);
  const float lambda = objectParam(PointSource::kWavelength, slot);
  SourceSignal s;
  s.amplitude = objectParam(PointSource::kAmplitude, slot);
  s.phase = objectParam(PointSource::kPhase, slot) * kDegrees;
  s.omega = angularFrequency(lambda);
  srcWavelength = lambda;
  srcOffset = objectParam(PointSource::kOffset, slot);
  srcPolarity = roundToInt(objectParam(PointSource::kPolarity, slot));
  if (s.omega == 0) return;
  driveSource(slot, 0, objectParam(PointSource::kTrigLevel, slot), lambda, objectParam(PointSource::kDuration, slot),
              true, s);
}

// Drives an offset source: its patch is held at the offset, from the start or from its trigger on.
void injectOffsetSource(int slot) {
  startAtPosition(slot);
  srcOffset = objectParam(OffsetSource::kOffset, slot);
  const float level = objectParam(OffsetSource::kTrigLevel, slot);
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
  int64_t cx, cy, h;  // centre and half width (h >= 0)
  float a, b;         // scaled signal change and value
  bool apodise;
  bool hard;
};

// The points a line may still write from: a patch reaches two cells around its point.
constexpr int64_t kLineColLow = 193, kLineColHigh = 10046;
constexpr int64_t kLineRowLow = 193, kLineRowHigh = 6974;
// Centres and widths are held to this many cells before they become integers;
// a line that long crosses the grid many times over.
constexpr double kLineFar = 1e9;

// Holds a stored value to +-kLineFar and rounds it, ties to even (NaN gives 0).
static int64_t heldLineCell(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -kLineFar, kLineFar)));
}

// Emits the line's signal at one point, tapered by the distance from the centre.
static void emitLinePoint(const LineEmitter& e, int64_t px, int64_t py) {
  if (px < kLineColLow || px > kLineColHigh || py < kLineRowLow || py > kLineRowHigh) return;
  float a = e.a, b = e.b;
  if (e.apodise) {
    int index = 0;
    if (e.h > 0) {
      const int64_t ox = px - e.cx, oy = py - e.cy;
      const float d = std::sqrt(static_cast<float>(ox * ox + oy * oy));
      index = roundToInt(std::min(198 * d / static_cast<float>(e.h), 200.0f));
    }
    (e.hard ? b : a) *= apodisationTable[index];
  }
  depositPatch(static_cast<int>(px), static_cast<int>(py), a, b);
}

// Walks the segment with the integer line-drawing rule, from the first step
// whose point lies in the writable columns (or rows) to the last: the steps
// before and after write nothing, and the state at any step follows from
// its number.
static void walkLine(const LineEmitter& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  const bool alongX = dx > dy;
  const int64_t major = alongX ? dx : dy, minor = alongX ? dy : dx;
  const int64_t m0 = alongX ? x1 : y1, n0 = alongX ? y1 : x1, sm = alongX ? sx : sy, sn = alongX ? sy : sx;
  const int64_t lo = alongX ? kLineColLow : kLineRowLow, hi = alongX ? kLineColHigh : kLineRowHigh;
  const int64_t first = std::max<int64_t>(0, sm > 0 ? lo - m0 : m0 - hi);
  const int64_t last = std::min<int64_t>(major, sm > 0 ? hi - m0 : m0 - lo);
  if (first > last) return;
  const int64_t e0 = static_cast<int64_t>(std::nearbyint(static_cast<double>(major) * 0.5));
  // After i steps the error has taken e0 + i * minor, and every major step has passed.
  const int64_t taken = major > 0 ? e0 + first * minor : 0;
  int64_t err = major > 0 ? taken % major : 0;
  int64_t m = m0 + first * sm, n = n0 + sn * (major > 0 ? taken / major : 0);
  for (int64_t i = first;; ++i) {
    if (alongX) emitLinePoint(e, m, n);
    else emitLinePoint(e, n, m);
    if (i == last) break;
    m += sm;
    err += minor;
    if (err >= major) {
      err -= major;
      n += sn;
    }
  }
}

// Drives a line source: a free-running sine along a segment.
void injectLineSource(int slot) {
  startAtPosition(slot);
  LineEmitter e;
  e.cx = heldLineCell(srcX);
  e.cy = heldLineCell(srcY);
  const int64_t width = heldLineCell(objectParam(LineSource::kWidth, slot));
  const int64_t h = static_cast<int64_t>(std::nearbyint(static_cast<double>(width) * 0.5));
  e.h = h < 0 ? -h : h;
  const float theta = objectParam(LineSource::kInclin, slot) * kDegrees;
  const float lambda = objectParam(LineSource::kWavelength, slot),
              amplitude = objectParam(LineSource::kAmplitude, slot);
  srcWavelength = lambda;
  srcOffset = objectParam(LineSource::kOffset, slot);
  const int polarity = roundToInt(objectParam(LineSource::kPolarity, slot));
  e.apodise = roundToInt(objectParam(LineSource::kApodisation, slot)) != 0;
  e.hard = srcOffset != 0;
  const float omega = angularFrequency(lambda);
  if (omega == 0) return;
  srcValue = amplitude * std::sin(omega * loop.simTime);
  srcIncrement = srcValue - amplitude * std::sin(omega * (loop.simTime - loop.timeStep));
  if (!std::isfinite(srcValue) || !std::isfinite(srcIncrement)) return;
  const float lc = std::clamp(lambda, 16.0f, 192.0f);
  const float g = wavelengthGain[roundToInt(lc)];
  e.a = srcIncrement / g;
  e.b = srcValue / g;
  if ((polarity == 1 && srcValue <= 0) || (polarity == 2 && srcValue >= 0)) e.a = e.b = 0;
  const float s = std::sin(theta), c = std::cos(theta);
  const float cx = static_cast<float>(e.cx), cy = static_cast<float>(e.cy), hf = static_cast<float>(h);
  walkLine(e, heldLineCell(cx - hf * c), heldLineCell(cy + hf * s), heldLineCell(cx + hf * c),
           heldLineCell(cy - hf * s));
}

// The toolbar's add commands for the fixed sources.
void addPointSource() { addSourceOfType(kObjectTypes[kPointSourceType]); }

void addOffsetSource() { addSourceOfType(kObjectTypes[kOffsetSourceType]); }

void addLineSource() { addSourceOfType(kObjectTypes[kLineSourceType]); }

}  // namespace kelp
