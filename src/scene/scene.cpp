// The scene value and the one list of the settings a project stores.
#include "scene/scene.h"

#include <cstring>
#include <type_traits>

#include "engine/region.h"

namespace kelp {

static_assert(std::is_trivially_copyable_v<Scene>);
static_assert(sizeof(Scene) == 2 * kSlotCount * kNameBytes + 2 * kSlotCount * 4 + kParamCount * kSlotCount * 4 +
                                   kSceneSettingCount * 4,
              "a scene is its table and its settings, with no padding");

Scene scene;

namespace {

constexpr float kMaxDopplerSpeed = 3.0f * kDopplerScale;  // cells per step at v/c 3
constexpr double kHugeGain = 1e30, kTinyGain = 1e-30;

#define KELP_SINGLE(member) [](Scene& s) -> float* { return &s.member; }, nullptr
#define KELP_INTEGER(member) nullptr, [](Scene& s) -> int32_t* { return &s.member; }

}  // namespace

// Every setting a project stores, in the order of the settings record; the
// view's defaults are the view centred at zoom level 0, shown at zoom level 1.
const SceneSetting kSceneSettings[kSceneSettingCount] = {
    {"viewX", KELP_SINGLE(viewX), 4481, false, 3, SettingRange::kFixed, 2, 9598},
    {"viewY", KELP_SINGLE(viewY), 3225, false, 4, SettingRange::kFixed, 2, 6806},
    {"indexFill", KELP_SINGLE(indexFill), kPlainMedium, false, 5, SettingRange::kIndexFill, 0, 0},
    {"dampingFill", KELP_SINGLE(dampingFill), 1, false, 6, SettingRange::kFixed, 0, 1},
    {"dopplerSpeed", KELP_SINGLE(dopplerSpeed), 0, false, 7, SettingRange::kFixed, -kMaxDopplerSpeed, kMaxDopplerSpeed},
    {"dopplerVc", KELP_SINGLE(dopplerVc), 0, false, 8, SettingRange::kFixed, -3, 3},
    {"objectCount", KELP_INTEGER(objectCount), 0, false, 9, SettingRange::kFixed, 0, kMaxObjects},
    {"currentObject", KELP_INTEGER(currentObject), 0, false, 10, SettingRange::kObjectCount, 0, 0},
    {"brightness[0]", KELP_SINGLE(brightness[0]), 800, false, 11, SettingRange::kFixed, kTinyGain, kHugeGain},
    {"brightness[1]", KELP_SINGLE(brightness[1]), 2000, false, 12, SettingRange::kFixed, kTinyGain, kHugeGain},
    {"brightness[2]", KELP_SINGLE(brightness[2]), 2000, false, 13, SettingRange::kFixed, kTinyGain, kHugeGain},
    {"brightness[3]", KELP_SINGLE(brightness[3]), 10000, false, 14, SettingRange::kFixed, kTinyGain, kHugeGain},
    {"brightness[4]", KELP_SINGLE(brightness[4]), 10000, false, 15, SettingRange::kFixed, kTinyGain, kHugeGain},
    {"multicolourVariant", KELP_INTEGER(multicolourVariant), 0, true, 16, SettingRange::kFixed, 0, 2},
    {"colourMode", KELP_INTEGER(colourMode), 2, false, 17, SettingRange::kFixed, 0, 4},
    {"drawObjects", KELP_INTEGER(drawObjects), 0, false, 18, SettingRange::kFixed, 0, 1},
    {"renderEveryStep", KELP_INTEGER(renderEveryStep), 1, false, 19, SettingRange::kFixed, 0, 1},
    {"observerSlot", KELP_INTEGER(observerSlot), 0, true, 20, SettingRange::kObjectCount, 0, 0},
    {"observerEnabled", KELP_INTEGER(observerEnabled), 0, false, 21, SettingRange::kFixed, 0, 1},
    {"zoomLevel", KELP_INTEGER(zoomLevel), 1, false, 22, SettingRange::kFixed, -1, 1},
    {"lastZoomLevel", KELP_INTEGER(lastZoomLevel), 0, false, 23, SettingRange::kFixed, -1, 1},
    {"gridShown", KELP_INTEGER(gridShown), 0, false, 24, SettingRange::kFixed, 0, 1},
    {"borderKind", KELP_INTEGER(borderKind), 0, false, 26, SettingRange::kFixed, 0, 1},
    {"reactionBase", KELP_SINGLE(reactionBase), kPlainMedium, false, -1, SettingRange::kFixed, 0, kPlainMedium},
};

#undef KELP_SINGLE
#undef KELP_INTEGER

// Gives every setting its default, except those New project keeps.
void resetSceneSettings(Scene& s) {
  for (const SceneSetting& e : kSceneSettings) {
    if (e.keptByNewProject) continue;
    if (e.single != nullptr) *e.single(s) = float(e.defaultValue);
    else *e.integer(s) = int32_t(e.defaultValue);
  }
}

// Empties the names, the kinds and the selection of every slot.
void clearSceneTable(Scene& s) {
  std::memset(s.objectTypeName, 0, sizeof s.objectTypeName);
  std::memset(s.objectKind, 0, sizeof s.objectKind);
  std::memset(s.objectSelected, 0, sizeof s.objectSelected);
}

// The view's origin centred on the grid at a zoom level.
void centredView(int zoom, float& x, float& y) {
  if (zoom == -1) x = 3841, y = 2865;
  if (zoom == 0) x = 4481, y = 3225;
  if (zoom == 1) x = 4800, y = 3404;
}

}  // namespace kelp
