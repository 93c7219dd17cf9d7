// The constant tables.
#include "core/defaults.h"

#include <gtest/gtest.h>

#include "../support.h"

namespace kelp {
namespace {

// Spot-checks table entries against literal numbers, then tests properties that single entries
// can't show: an exact zero, a kernel sum and the shape of the gain curve.
TEST(Tables, KnownValues) {
  freshProgram();
  struct Entry {
    const char* name;
    float actual, expected;
  };
  const Entry entries[] = {
      {"gain 16", wavelengthGain[16], 1.0f},          {"gain 20", wavelengthGain[20], 0.91275f},
      {"gain 32", wavelengthGain[32], 0.6996f},       {"gain 192", wavelengthGain[192], 0.20543f},
      {"ramp 1", dampingRamp[1], 0.111212f},          {"ramp 2", dampingRamp[2], 0.157272f},
      {"ramp 4", dampingRamp[4], 0.222382f},          {"ramp 32", dampingRamp[32], 0.620917f},
      {"ramp 64", dampingRamp[64], 0.843485f},        {"ramp 127", dampingRamp[127], 1.0f},
      {"apod 0", apodisationTable[0], 1.33327f},      {"apod 60", apodisationTable[60], 1.03835f},
      {"apod 120", apodisationTable[120], 0.490481f}, {"apod 198", apodisationTable[198], 0.0876092f},
      {"apod 200", apodisationTable[200], 0.0828978f}, {"kernel centre", depositKernel[2][2], 0.888843f},
      {"kernel edge", depositKernel[2][3], 0.326987f}, {"kernel diagonal", depositKernel[1][1], 0.120292f},
      {"kernel far", depositKernel[0][1], 0.00598898f}, {"kernel corner", depositKernel[0][0], 0.000298174f},
  };
  // The literals carry up to six significant digits, so rounding can put them off by 5e-6 of their
  // value; the added 1e-9 keeps some slack for tiny entries such as the kernel corner.
  for (const Entry& e : entries) EXPECT_NEAR(e.actual, e.expected, 5e-6 * e.expected + 1e-9) << e.name;
  // Compared exactly, since the tolerance above would also accept a tiny nonzero start.
  EXPECT_EQ(dampingRamp[0], 0.0f);
  // The 21 cells the sources use, without the corners.
  double sum = 0;
  // A cell is skipped only when both its row and column are outermost: (0, 4) is left out, (0, 1)
  // counts.
  for (int dy = 0; dy < 5; ++dy)
    for (int dx = 0; dx < 5; ++dx)
      if (!((dy == 0 || dy == 4) && (dx == 0 || dx == 4))) sum += depositKernel[dy][dx];
  EXPECT_NEAR(sum, 2.791, 0.001);
  // Between the points the gain falls linearly; past 192 it falls towards 0; elsewhere 0.
  EXPECT_FLOAT_EQ(wavelengthGain[196], 0.20543f / 2);
  // The line from 0.20543 at 192 reaches zero here, which makes 196, halfway along, half of
  // 0.20543.
  EXPECT_EQ(wavelengthGain[200], 0.0f);
  // One below index 16, whose gain is 1, so the table jumps there without a ramp.
  EXPECT_EQ(wavelengthGain[15], 0.0f);
  EXPECT_EQ(wavelengthGain[512], 0.0f);
}

}  // namespace
}  // namespace kelp
