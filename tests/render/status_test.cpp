// Tests of the status-line printers: what they print where, and that each
// text is drawn once until it changes.
#include "core/loop.h"
#include "render_support.h"
#include "render/status.h"

namespace kelp {
namespace {

using Status = RenderTest;

TEST_F(Status, PrintStatusDrawsOnceUntilTheTextChanges) {
  statusText = "Draw the power in red color";
  printStatus();
  EXPECT_EQ(textAt(2, 2, 29), "Draw the power in red color  ");
  EXPECT_EQ(screenPixel(8 * 141 - 1, 15), 0x230000u) << "140 blanks from column 2";
  EXPECT_EQ(screenPixel(8 * 141, 15), 0u);
  setDrawPage(0);
  setPixel(9, 9, 0x123456);  // a mark inside the first character cell
  printStatus();
  EXPECT_EQ(screenPixel(9, 9), 0x123456u) << "the same text is not drawn again";
  statusText = "";
  printStatus();
  EXPECT_EQ(textAt(2, 2, 10), "          ");
  EXPECT_EQ(statusShown, "");
}

TEST_F(Status, PrintStatusPartsPlacesTheThreeReadouts) {
  statusCoordText = "   X=12 Y=-3";
  statusIndexText = "Index=1";
  statusDampText = "Damp=0.5";
  statusText = "   X=12 Y=-3 Index=1 Damp=0.5";
  printStatusParts();
  EXPECT_EQ(textAt(2, 2, 12), "   X=12 Y=-3");
  EXPECT_EQ(textAt(2, 30, 7), "Index=1");
  EXPECT_EQ(textAt(2, 75, 10), "Damp=0.5  ");
  EXPECT_EQ(screenPixel(8 * 140 - 1, 15), 0x230000u) << "139 blanks from column 2";
  EXPECT_EQ(screenPixel(8 * 140, 15), 0u) << "the step counter's column is left alone";
  setDrawPage(0);
  setPixel(9, 9, 0x123456);
  printStatusParts();
  EXPECT_EQ(screenPixel(9, 9), 0x123456u);
  EXPECT_EQ(statusShown, statusText);
  // The plain printer then sees the same text and keeps it too.
  printStatus();
  EXPECT_EQ(screenPixel(9, 9), 0x123456u);
}

}  // namespace
}  // namespace kelp
