// The medium-wide coefficient commands: answers out of range are clamped.
#include "ui/coefficients.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "core/defaults.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/scene.h"

namespace kelp {
namespace {

// Each apply call clamps its answer, stores it in the scene and refills the whole map at once, so
// the test reads both the setting and single cells.
TEST(Coefficients, AnswersAreClampedNotRefused) {
  freshProgram();
  struct Case {
    double answer;
    float indexFill;
  };
  // The answer is held to 0.001..1 and then divided by 48: 5 becomes 1/48, 0 becomes 0.001/48.
  for (const Case& k : {Case{5, 1.0f / 48}, Case{0, 0.001f / 48}, Case{0.5, 0.5f / 48}}) {
    applyReactionCoefficient(k.answer);
    EXPECT_FLOAT_EQ(scene.indexFill, k.indexFill) << k.answer;
    EXPECT_EQ(indexMap[cellIndex(3000, 3000)], scene.indexFill);
  }
  applyDopplerCoefficient(-5);
  EXPECT_EQ(scene.dopplerVc, -3.0f);
  EXPECT_FLOAT_EQ(scene.dopplerSpeed, -1.50288f);
  applyAttenuationCoefficient(0.5);
  EXPECT_EQ(dampingMap[cellIndex(3000, 3000)], 0.5f);
  // The border survives the refill: row 2 stays frozen at 0, and row 129 takes ramp entry 129 - 2
  // = 127, not the fill.
  EXPECT_EQ(dampingMap[cellIndex(2, 3000)], 0.0f);
  EXPECT_EQ(dampingMap[cellIndex(129, 3000)], dampingRamp[127]);
}

}  // namespace
}  // namespace kelp
