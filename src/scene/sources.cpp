// The source drive. Sources are applied in slot order; where patches
// overlap, later slots add to (or overwrite, for hard sources) what earlier
// ones wrote in the same step.
#include "scene/sources.h"

#include <cmath>

#include "core/defaults.h"
#include "engine/field.h"
#include "engine/region.h"

namespace kelp {

float srcX = 0, srcY = 0;
float srcWavelength = 0;
float srcValue = 0;
float srcIncrement = 0;
float srcOffset = 0;
int srcPolarity = 0;
float triggerState[kSlotCount][kSubSources];

// Writes every source into the current plane; the types come with the sources.
void injectSources() {}

// Arms every source's trigger.
void armTriggers() {
  static const char* const single[] = {"source ponctuelle",     "sources alignees", "source en rotation",
                                       "source en translation", "source AM",        "source FM",
                                       "source offset"};
  for (int slot = 0; slot <= kMaxObjects; ++slot) {
    for (const char* name : single)
      if (typeIs(slot, name)) triggerState[slot][0] = kFieldFloor;
    if (typeIs(slot, "source circulaire")) {
      float n = objectParam(4, slot);
      n = n < 1 ? 1 : (n > 512 ? 512 : n);
      objectParam(4, slot) = n;
      int last = static_cast<int>(std::nearbyint(n - 1));
      for (int j = 0; j <= last; ++j) triggerState[slot][j] = kFieldFloor;
    }
  }
}

// Writes the prepared values around the drive point.
void depositSource() {
  float lc = srcWavelength < 16 ? 16 : (srcWavelength > 192 ? 192 : srcWavelength);
  float g = wavelengthGain[static_cast<int>(std::nearbyint(lc))];
  float a = srcIncrement / g;
  float b = srcValue / g;
  if ((srcPolarity == 1 && b <= 0) || (srcPolarity == 2 && b >= 0)) a = b = 0;
  depositPatch(static_cast<int>(std::floor(srcX)), static_cast<int>(std::floor(srcY)), a, b);
}

// Writes the 21-cell patch around (cx, cy), or records its cells in bounds mode.
void depositPatch(int cx, int cy, float a, float b) {
  float* plane = currentPlane();
  for (int dy = -2; dy <= 2; ++dy) {
    int half = (dy == -2 || dy == 2) ? 1 : 2;
    for (int dx = -half; dx <= half; ++dx) {
      int px = cx + dx, py = cy + dy;
      if (!(194 < px && px < 10045 && 194 < py && py < 6973)) continue;
      if (boundsMode == 1) {
        SourceBounds& s = sourceBounds;
        if (px < s.colMin) s.colMin = px;
        if (px > s.colMax) s.colMax = px;
        if (py < s.rowMin) s.rowMin = py;
        if (py > s.rowMax) s.rowMax = py;
        continue;
      }
      float& cell = plane[cellIndex(py, px)];
      if (srcOffset != 0)
        cell = b + srcOffset;
      else
        cell = cell + depositKernel[dy + 2][dx + 2] * a;
    }
  }
}

}  // namespace kelp
