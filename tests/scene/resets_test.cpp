// The resets that follow the view: the visible area at each zoom level.
#include "scene/resets.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "engine/region.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {
namespace {

// Sets zoom and view origin by hand, calls selectVisibleArea and compares the row and column
// limits it leaves in fillArea. Rows follow viewY and columns viewX.
TEST(Fills, VisibleAreaFollowsTheZoomAndIsClamped) {
  struct Case {
    int zoom;
    float x, y;
    FillArea expected;
  };
  // The last two cases reach the limits: a view at 0 starts at 2, and 9500 + 1277 = 10777 is cut
  // to 10237.
  const Case cases[] = {
      {1, 4800, 3404, {3404, 3763, 4800, 5438}},   // 4800 + 638.5 rounds to even
      {0, 4481, 3225, {3225, 3944, 4481, 5758}},
      {-1, 3841, 2865, {2865, 4303, 3841, 6395}},
      {-1, 0, 0, {2, 1438, 2, 2554}},
      {0, 9500, 7000, {7000, 7165, 9500, 10237}},
  };
  freshProgram();
  for (const Case& k : cases) {
    scene.zoomLevel = k.zoom;
    scene.viewX = k.x;
    scene.viewY = k.y;
    selectVisibleArea();
    EXPECT_EQ(fillArea.areaRowMin, k.expected.areaRowMin) << k.zoom;
    EXPECT_EQ(fillArea.areaRowMax, k.expected.areaRowMax) << k.zoom;
    EXPECT_EQ(fillArea.areaColMin, k.expected.areaColMin) << k.zoom;
    EXPECT_EQ(fillArea.areaColMax, k.expected.areaColMax) << k.zoom;
  }
}

}  // namespace
}  // namespace kelp
