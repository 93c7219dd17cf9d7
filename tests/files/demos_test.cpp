// The intro and the demo projects that the build writes into datas/saves:
// each loads and runs some hundreds of steps with a field that stays
// finite, moves, and does not saturate.
#include <cmath>

#include <gtest/gtest.h>

#include "../support.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/headless.h"
#include "render/view.h"
#include "ui/file_list.h"
#include "ui/poll.h"
#include "../ui/script.h"
#include "platform/platform.h"
#include "scene/objects.h"
#include "scene/sources.h"

namespace kelp {
namespace {

// Runs steps of the field as the main loop does, without repaints.
void runSteps(int steps) {
  for (int i = 0; i < steps; ++i) mainLoopPass();
}

TEST(DemoProjects, EachLoadsAndRunsWithASaneField) {
  freshProgram();
  const std::vector<std::string> names = listedNames("datas/saves/*.sv1", 9);
  ASSERT_GE(names.size(), 9u);
  EXPECT_NE(std::find(names.begin(), names.end(), "intro"), names.end());
  for (const std::string& name : names) {
    if (name == "autosave") continue;  // the scene a run left behind, not one the build ships
    freshProgram();
    loadNamedProject(name);
    ASSERT_GT(scene.objectCount, 0) << name;
    runSteps(300);
    const float* f = newestPlane();
    double peak = 0;
    long loud = 0, cells = 0;
    bool finite = true;
    for (int r = activeRegion.rowMin; r <= activeRegion.rowMax; ++r)
      for (int c = activeRegion.colMin; c <= activeRegion.colMax; ++c) {
        const float v = f[cellIndex(r, c)];
        finite = finite && std::isfinite(v);
        peak = std::max(peak, double(std::fabs(v)));
        loud += std::fabs(v) > 1.0f;
        ++cells;
      }
    EXPECT_TRUE(finite) << name;
    EXPECT_GT(peak, 1e-3) << name << ": nothing moves";
    EXPECT_LT(peak, 100.0) << name;
    EXPECT_LT(double(loud), 0.05 * double(cells)) << name << ": saturated";
  }
}

TEST(DemoProjects, EachOpensWhereItWasSavedWhenThePointerComesIn) {
  const std::vector<std::string> names = listedNames("datas/saves/*.sv1", 9);
  ASSERT_GE(names.size(), 9u);
  for (const std::string& name : names) {
    freshProgram();
    lastMouseWheel = 0;
    loadNamedProject(name);
    const float savedX = projectSettings[3], savedY = projectSettings[4];
    const int savedZoom = int(projectSettings[22]);
    headlessReset();
    for (int i = 0; i < 3; ++i) headlessPush(at(640, 400, 0));
    for (int i = 0; i < 3; ++i) pollInput();
    EXPECT_EQ(scene.zoomLevel, savedZoom) << name;
    EXPECT_EQ(scene.viewX, savedX) << name;
    EXPECT_EQ(scene.viewY, savedY) << name;
  }
}

}  // namespace
}  // namespace kelp
