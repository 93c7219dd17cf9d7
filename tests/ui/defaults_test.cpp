// The settings' start-up values and the view's centring.
#include "ui/defaults.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "render/view.h"
#include "scene/objects.h"
#include "ui/commands.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// The start view is the one centred for zoom level 0, although zoomLevel itself starts at 1;
// centring at level 1 would give (4800, 3404).
TEST(Defaults, ViewAndSlotZeroAfterReset) {
  freshProgram();
  EXPECT_EQ(scene.viewX, 4481.0f);
  EXPECT_EQ(scene.viewY, 3225.0f);
  EXPECT_EQ(scene.zoomLevel, 1);
  EXPECT_EQ(scene.lastZoomLevel, 0);
  // Slot 0 holds the grid centre and is not an object: the first object added gets slot 1, so a
  // count of 0 goes with a filled slot 0.
  EXPECT_EQ(objectParam(0, 0), 5120.0f);
  EXPECT_EQ(objectParam(1, 0), 3584.0f);
  EXPECT_EQ(scene.objectCount, 0);
  EXPECT_EQ(scene.colourMode, 2);
  EXPECT_EQ(scene.brightness[3], 10000.0f);
}

// One table drives both passes: every setting is first moved off its start value, then a single
// newProject() call is checked against all of them. A new setting needs only a new row.
TEST(Defaults, NewProjectGivesEverySettingItsStartValueButTheVariantAndObserverSlot) {
  struct Case {
    const char* name;
    // Exactly one of the two pointers is set in a row; the loops test single and otherwise write
    // through integer.
    float* single;
    int32_t* integer;
    // A double carries both kinds without loss: 1.0f / 48 widened and cast back gives the same
    // float, so exact comparison holds. Where both values are equal, the row checks that the
    // setting is kept.
    double changed, expected;  // set before New project, found after it
  };
  const Case cases[] = {
      {"viewX", &scene.viewX, nullptr, 100, 4481},
      {"viewY", &scene.viewY, nullptr, 100, 3225},
      {"indexFill", &scene.indexFill, nullptr, 0.01, 1.0f / 48},
      {"dampingFill", &scene.dampingFill, nullptr, 0.5, 1},
      {"dopplerSpeed", &scene.dopplerSpeed, nullptr, 0.25, 0},
      {"dopplerVc", &scene.dopplerVc, nullptr, 0.5, 0},
      {"brightness 0", &scene.brightness[0], nullptr, 7, 800},
      {"brightness 1", &scene.brightness[1], nullptr, 7, 2000},
      {"brightness 2", &scene.brightness[2], nullptr, 7, 2000},
      {"brightness 3", &scene.brightness[3], nullptr, 7, 10000},
      {"brightness 4", &scene.brightness[4], nullptr, 7, 10000},
      {"reactionBase", &scene.reactionBase, nullptr, 0.01, 1.0f / 48},
      {"objectCount", nullptr, &scene.objectCount, 2, 0},
      {"currentObject", nullptr, &scene.currentObject, 1, 0},
      {"colourMode", nullptr, &scene.colourMode, 4, 2},
      {"drawObjects", nullptr, &scene.drawObjects, 1, 0},
      {"renderEveryStep", nullptr, &scene.renderEveryStep, 0, 1},
      {"observerEnabled", nullptr, &scene.observerEnabled, 1, 0},
      {"zoomLevel", nullptr, &scene.zoomLevel, -1, 1},
      {"lastZoomLevel", nullptr, &scene.lastZoomLevel, -1, 0},
      {"gridShown", nullptr, &scene.gridShown, 1, 0},
      {"borderKind", nullptr, &scene.borderKind, 1, 0},
      {"multicolourVariant", nullptr, &scene.multicolourVariant, 2, 2},  // New project keeps it
      {"observerSlot", nullptr, &scene.observerSlot, 3, 3},              // as it always has
  };
  freshProgram();
  for (const Case& c : cases) {
    if (c.single != nullptr) *c.single = static_cast<float>(c.changed);
    else *c.integer = static_cast<int32_t>(c.changed);
  }
  newProject();
  for (const Case& c : cases) {
    if (c.single != nullptr) EXPECT_EQ(*c.single, static_cast<float>(c.expected)) << c.name;
    else EXPECT_EQ(*c.integer, static_cast<int32_t>(c.expected)) << c.name;
  }
  // newProject() leaves these two alone, so the test puts them back itself; otherwise 3 and 2
  // could reach later tests in the same process.
  scene.observerSlot = 0;
  scene.multicolourVariant = 0;
}

// The view's corner lies half a view before the grid centre (5120, 3584), and that distance halves
// per level: 1279, 639, then 320 columns, so level 0 gives 5120 - 639 = 4481.
TEST(Defaults, CentreViewPerZoomLevel) {
  struct Case {
    int zoom;
    float x, y;
  };
  for (const Case& k : {Case{-1, 3841, 2865}, Case{0, 4481, 3225}, Case{1, 4800, 3404}}) {
    scene.zoomLevel = k.zoom;
    // Zeroed so that a corner left from the case before cannot pass for a result.
    scene.viewX = scene.viewY = 0;
    centreView();
    EXPECT_EQ(scene.viewX, k.x);
    EXPECT_EQ(scene.viewY, k.y);
  }
  // A level without a centring of its own leaves the view untouched; 12 matches no centred corner,
  // so any write would show.
  scene.zoomLevel = 7;
  scene.viewX = 12;
  centreView();
  EXPECT_EQ(scene.viewX, 12.0f);
}

}  // namespace
}  // namespace kelp
