// The settings record (128 singles). The table below names, for each
// index, the setting it holds and the range a loaded value is held to;
// integers are stored as singles and restored by rounding to nearest.
// A value that is not a number keeps the setting as it was.
#include "files/project_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/loop.h"
#include "engine/region.h"
#include "files/project.h"
#include "render/palette.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "ui/poll.h"

namespace kelp {

constexpr int kLastCurrentIndex = 25;  // the copy of currentObject applied last
constexpr float kMaxDopplerSpeed = 3.0f * kDopplerScale;  // cells per step at v/c 3

// One entry of the record: a single or an integer setting and its range.
struct SettingEntry {
  int index;
  float* single;   // the single setting, or nullptr
  int* integer;    // the integer setting, or nullptr
  double low, high;
};

// The entries whose range is fixed; objectCount, currentObject, the
// observer slot and the two medium values are held by the code below.
static const SettingEntry kEntries[] = {
    {3, &viewX, nullptr, 2, 9598},        {4, &viewY, nullptr, 2, 6806},
    {6, &dampingFill, nullptr, 0, 1},     {7, &dopplerSpeed, nullptr, -kMaxDopplerSpeed, kMaxDopplerSpeed},
    {8, &dopplerVc, nullptr, -3, 3},      {11, &brightness[0], nullptr, 1e-30, 1e30},
    {12, &brightness[1], nullptr, 1e-30, 1e30}, {13, &brightness[2], nullptr, 1e-30, 1e30},
    {14, &brightness[3], nullptr, 1e-30, 1e30}, {15, &brightness[4], nullptr, 1e-30, 1e30},
    {16, nullptr, &multicolourVariant, 0, 2},   {17, nullptr, &colourMode, 0, 4},
    {18, nullptr, &drawObjects, 0, 1},    {19, nullptr, &renderEveryStep, 0, 1},
    {21, nullptr, &observerEnabled, 0, 1}, {22, nullptr, &zoomLevel, -1, 1},
    {23, nullptr, &lastZoomLevel, -1, 1}, {24, nullptr, &gridShown, 0, 1},
};

// Whether entry i of the record is a number.
static bool entryIsNumber(int i) { return std::isfinite(projectSettings[i]); }

// Entry i rounded to nearest and held to low..high (the record holds a number there).
static int entryInteger(int i, int low, int high) {
  const double v = std::clamp(double(projectSettings[i]), double(low), double(high));
  return int(std::nearbyint(v));
}

// Fills projectSettings: every entry 0, then the settings of the record.
void fillProjectSettings() {
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  for (const SettingEntry& e : kEntries)
    projectSettings[e.index] = e.single != nullptr ? *e.single : float(*e.integer);
  projectSettings[5] = indexFill;
  projectSettings[9] = float(objectCount);
  projectSettings[10] = float(currentObject);
  projectSettings[20] = float(observerSlot);
  projectSettings[kLastCurrentIndex] = float(currentObject);
}

// Applies projectSettings to the settings, each value held to its range.
void applyProjectSettings() {
  if (entryIsNumber(5)) indexFill = std::clamp(projectSettings[5], 0.001f * reactionBase, reactionBase);
  for (const SettingEntry& e : kEntries) {
    if (!entryIsNumber(e.index)) continue;
    if (e.single != nullptr)
      *e.single = float(std::clamp(double(projectSettings[e.index]), e.low, e.high));
    else
      *e.integer = entryInteger(e.index, int(e.low), int(e.high));
  }
  if (entryIsNumber(9)) objectCount = entryInteger(9, 0, kMaxObjects);
  if (entryIsNumber(10)) currentObject = entryInteger(10, 0, objectCount);
  if (entryIsNumber(20)) observerSlot = entryInteger(20, 0, objectCount);
  if (!kindIs(observerSlot, "observ")) {
    observerSlot = 0;
    observerEnabled = 0;
  }
}

// Sets currentObject from the record's last entry, held to 0..objectCount.
void applyLastCurrentObject() {
  if (entryIsNumber(kLastCurrentIndex)) currentObject = entryInteger(kLastCurrentIndex, 0, objectCount);
  currentObject = std::clamp(currentObject, 0, objectCount);
}

// Keeps a loaded table usable.
void sanitiseObjectTable() {
  if (!std::isfinite(reactionBase) || reactionBase <= 0.0f || reactionBase > 1.0f / 48)
    reactionBase = 0.0208333333333333f;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    objectTypeName[slot][kNameBytes - 1] = 0;
    objectKind[slot][kNameBytes - 1] = 0;
    objectLastParam[slot] = std::clamp(objectLastParam[slot], 0, kParamCount - 1);
    for (int k = 0; k < kParamCount; ++k)
      if (!std::isfinite(objectParam(k, slot))) objectParam(k, slot) = 0.0f;
  }
  objectSelected[0] = 0;
  objectCount = std::clamp(objectCount, 0, kMaxObjects);
  currentObject = std::clamp(currentObject, 0, objectCount);
}

}  // namespace kelp
