// The settings record (128 singles). Each setting's index in the record and
// the range a loaded value is held to come from the scene's list of settings
// (scene/scene.h); integers are stored as singles and restored by rounding
// to nearest. A value that is not a number keeps the setting as it was.
#include "files/project_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/project.h"

namespace kelp {

constexpr int kLastCurrentIndex = 25;  // the copy of currentObject applied last

// Whether entry i of the record is a number.
static bool entryIsNumber(int i) { return std::isfinite(projectSettings[i]); }

// Entry i rounded to nearest and held to low..high (the record holds a number there).
static int entryInteger(int i, int low, int high) {
  const double v = std::clamp(double(projectSettings[i]), double(low), double(high));
  return int(std::nearbyint(v));
}

// Fills projectSettings from a scene: every entry 0, then the settings of the record.
void fillProjectSettings(Scene& s) {
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  for (const SceneSetting& e : kSceneSettings) {
    if (e.recordIndex < 0) continue;
    projectSettings[e.recordIndex] = e.single != nullptr ? *e.single(s) : float(*e.integer(s));
  }
  projectSettings[kLastCurrentIndex] = float(s.currentObject);
}

// Applies one entry of the record to its setting, held to its range.
static void applyEntry(Scene& s, const SceneSetting& e) {
  const int i = e.recordIndex;
  if (e.range == SettingRange::kIndexFill) {
    *e.single(s) = std::clamp(projectSettings[i], 0.001f * s.reactionBase, s.reactionBase);
  } else if (e.range == SettingRange::kObjectCount) {
    *e.integer(s) = entryInteger(i, 0, s.objectCount);
  } else if (e.single != nullptr) {
    *e.single(s) = float(std::clamp(double(projectSettings[i]), e.low, e.high));
  } else {
    *e.integer(s) = entryInteger(i, int(e.low), int(e.high));
  }
}

// Applies projectSettings to a scene, each value held to its range, in the
// record's order (objectCount before the slots held to it).
void applyProjectSettings(Scene& s) {
  for (const SceneSetting& e : kSceneSettings)
    if (e.recordIndex >= 0 && entryIsNumber(e.recordIndex)) applyEntry(s, e);
  if (std::strncmp(s.objectKind[s.observerSlot], "observ", kNameBytes) != 0) {
    s.observerSlot = 0;
    s.observerEnabled = 0;
  }
}

// Sets currentObject from the record's last entry, held to 0..objectCount.
void applyLastCurrentObject(Scene& s) {
  if (entryIsNumber(kLastCurrentIndex)) s.currentObject = entryInteger(kLastCurrentIndex, 0, s.objectCount);
  s.currentObject = std::clamp(s.currentObject, 0, s.objectCount);
}

// Keeps a loaded table usable.
void sanitiseObjectTable(Scene& s) {
  if (!std::isfinite(s.reactionBase) || s.reactionBase <= 0.0f || s.reactionBase > kPlainMedium)
    s.reactionBase = kPlainMedium;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    s.objectTypeName[slot][kNameBytes - 1] = 0;
    s.objectKind[slot][kNameBytes - 1] = 0;
    s.objectLastParam[slot] = std::clamp(s.objectLastParam[slot], 0, kParamCount - 1);
    for (int k = 0; k < kParamCount; ++k)
      if (!std::isfinite(s.objectParams[k][slot])) s.objectParams[k][slot] = 0.0f;
  }
  s.objectSelected[0] = 0;
  s.objectCount = std::clamp(s.objectCount, 0, kMaxObjects);
  s.currentObject = std::clamp(s.currentObject, 0, s.objectCount);
}

}  // namespace kelp
