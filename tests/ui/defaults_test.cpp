// The settings' start-up values and the view's centring.
#include "ui/defaults.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "render/view.h"
#include "scene/objects.h"
#include "ui/poll.h"

namespace kelp {
namespace {

TEST(Defaults, ViewAndSlotZeroAfterReset) {
  freshProgram();
  EXPECT_EQ(scene.viewX, 4481.0f);
  EXPECT_EQ(scene.viewY, 3225.0f);
  EXPECT_EQ(scene.zoomLevel, 1);
  EXPECT_EQ(scene.lastZoomLevel, 0);
  EXPECT_EQ(objectParam(0, 0), 5120.0f);
  EXPECT_EQ(objectParam(1, 0), 3584.0f);
  EXPECT_EQ(scene.objectCount, 0);
  EXPECT_EQ(scene.colourMode, 2);
  EXPECT_EQ(scene.brightness[3], 10000.0f);
}

TEST(Defaults, CentreViewPerZoomLevel) {
  struct Case {
    int zoom;
    float x, y;
  };
  for (const Case& k : {Case{-1, 3841, 2865}, Case{0, 4481, 3225}, Case{1, 4800, 3404}}) {
    scene.zoomLevel = k.zoom;
    scene.viewX = scene.viewY = 0;
    centreView();
    EXPECT_EQ(scene.viewX, k.x);
    EXPECT_EQ(scene.viewY, k.y);
  }
  scene.zoomLevel = 7;
  scene.viewX = 12;
  centreView();
  EXPECT_EQ(scene.viewX, 12.0f);
}

}  // namespace
}  // namespace kelp
