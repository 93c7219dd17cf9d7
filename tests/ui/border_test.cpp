// The border frame's kind as the user meets it: the B key switches it once
// per press, says which one the scene has and can be undone; and a scene
// with sources running near a corner and a medium object reaching into the
// frame stays bounded with the matched layer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support.h"
#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "render/status.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/scene.h"
#include "scene/surfaces.h"
#include "ui/coefficients.h"
#include "ui/poll.h"

namespace kelp {
namespace {

constexpr int kKeyB = 48;

// A scripted state with the pointer on the status strip, keys held and text typed.
ScriptStep onStrip(std::vector<int> keys, const std::string& typed = "") {
  ScriptStep s;
  s.mouse = MouseState{600, 10, 0, 0};
  s.keysHeld = std::move(keys);
  s.typed = typed;
  return s;
}

// The DampingMap just inside the frozen ring on the left side.
float firstRing() { return dampingMap[cellIndex(3584, 3)]; }

TEST(BorderKey, BSwitchesTheFrameOncePerPressSaysWhichAndUndoes) {
  freshProgram();
  struct Poll {
    ScriptStep step;
    int kind;
    const char* message;  // nullptr: the line shows no message of the border
  };
  const Poll polls[] = {
      {onStrip({kKeyB}), kBorderPml, "Border: perfectly matched layer"},
      {onStrip({kKeyB}), kBorderPml, nullptr},  // held: no repeat
      {onStrip({}), kBorderPml, nullptr},
      {onStrip({kKeyB}), kBorderRamp, "Border: absorbing ramp"},
      {onStrip({}), kBorderRamp, nullptr},
      {onStrip({}, "\x1A"), kBorderPml, "Undo: border (perfectly matched layer)"},  // Ctrl+Z
      {onStrip({}, "\x19"), kBorderRamp, "Redo: border (absorbing ramp)"},          // Ctrl+Y
  };
  headlessScript([&] {
    std::vector<ScriptStep> steps;
    for (const Poll& p : polls) steps.push_back(p.step);
    return steps;
  }());
  int n = 0;
  for (const Poll& p : polls) {
    SCOPED_TRACE(n++);
    pollInput();
    EXPECT_EQ(scene.borderKind, p.kind);
    EXPECT_EQ(borderKind, p.kind);
    EXPECT_EQ(firstRing(), p.kind == kBorderPml ? scene.dampingFill : dampingRamp[1]);
    EXPECT_EQ(dampingMap[cellIndex(3584, 2)], 0.0f);
    if (p.message) EXPECT_EQ(statusText, p.message);
    else EXPECT_EQ(statusText.rfind("Border", 0), std::string::npos) << statusText;
  }
}

TEST(BorderKey, LayerKeepsTheAttenuationAreasAndThePlainDamping) {
  freshProgram();
  scene.dampingFill = 0.9f;
  const int slot = addObject("attenuateur", "attenuateur");
  objectParam(0, slot) = 60, objectParam(1, slot) = 3000;  // a band across the left side of the frame
  objectParam(2, slot) = 400, objectParam(3, slot) = 90;
  scene.objectLastParam[slot] = 3;
  resetDampingMap();
  rebuildDamping();
  std::vector<float> before(dampingMap + cellIndex(2900, 0), dampingMap + cellIndex(3100, 0));
  applyBorderKind(kBorderPml);
  EXPECT_EQ(firstRing(), 0.9f);
  // Where the band lies inside the frame it damps as before; the ramp's rings are gone.
  int sameInBand = 0, changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const float now = dampingMap[cellIndex(2900, 0) + i];
    if (now < 0.9f && now == before[i]) ++sameInBand;
    if (now != before[i]) ++changed;
  }
  EXPECT_GT(sameInBand, 0);
  EXPECT_GT(changed, 0);
}

TEST(BorderStability, SourcesAndAMediumInTheFrameStayBoundedWithTheLayer) {
  freshProgram();
  applyBorderKind(kBorderPml);
  // A long and a short wave beside the top left corner, as close as sources may write.
  const float sources[2][3] = {{200, 230, 256}, {240, 200, 20}};
  for (const auto& s : sources) {
    const int slot = addObject("source ponctuelle", "source");
    const float params[] = {s[0], s[1], s[2], 1, 0, 0, 0, 0, 10000};  // the add command's defaults
    for (int k = 0; k <= 8; ++k) objectParam(k, slot) = params[k];
    scene.objectLastParam[slot] = 8;
  }
  // A slow plane layer across the left side of the frame.
  addPlaneSurface();
  const float layer[] = {150, 500, 300, 700, 30, 0.25f, 0.25f, 1, 0};
  for (int k = 0; k <= 8; ++k) objectParam(k, scene.objectCount) = layer[k];
  resetIndexMap();
  rebuildMedium();
  clearActiveField();
  resetRegion();
  activeRegion = ActiveRegion{kRegionColLow, 700, kRegionRowLow, 700};  // its own sides reflect everything back
  auto largest = [] {
    float m = 0;
    for (int r = kRegionRowLow; r <= 700; ++r)
      for (int c = kRegionColLow; c <= 700; ++c) m = std::max(m, std::fabs(newestPlane()[cellIndex(r, c)]));
    return m;
  };
  float early = 0;
  for (int step = 1; step <= 3000; ++step) {
    advanceOneStep();
    if (step == 1000) early = largest();
  }
  const float late = largest();
  EXPECT_GT(early, 0.0f);
  EXPECT_LT(late, 4 * early) << "early " << early;
}

}  // namespace
}  // namespace kelp
