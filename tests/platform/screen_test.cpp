// Tests of the pages, shapes, blended images and text placement.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"

namespace kelp {
namespace {

// A fresh screen drawn on page 0.
class Screen : public ::testing::Test {
 protected:
  // The tests rely on this start state: several expect colour 0 in untouched pixels without
  // clearing the page themselves.
  void SetUp() override {
    headlessReset();
    openScreen(kScreenWidth, kScreenHeight, kPageCount, "screen test");
  }
  // Counts the pixels of the drawn page that have a colour.
  static long countColour(uint32_t colour) {
    // Compares whole 32-bit words, so a pixel counts only if its top byte matches too; each match
    // adds 1 through the bool.
    long n = 0;
    const uint32_t* p = pagePixels();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) n += p[i] == colour;
    return n;
  }
};

TEST_F(Screen, LinesIncludeBothEnds) {
  struct Case {
    int x0, y0, x1, y1;
    long pixels;
  };
  // The expected count is the longer of the two axis distances plus one, because both ends are
  // drawn. From (50, 40) to (30, 45) the distances are 20 and 5, which gives 21 pixels; a line
  // from a point to itself gives 1.
  const Case cases[] = {
      {10, 10, 20, 10, 11}, {20, 30, 20, 10, 21}, {0, 0, 7, 7, 8},
      {50, 40, 30, 45, 21}, {5, 5, 5, 5, 1}, {1279, 818, 1270, 818, 10},
  };
  for (const Case& c : cases) {
    // All cases use the same colour, so without this the count would include the lines of earlier
    // cases.
    clearPage(0);
    drawLine(c.x0, c.y0, c.x1, c.y1, 0xABCDEF);
    EXPECT_EQ(getPixel(c.x0, c.y0), 0xABCDEFu) << c.x0 << "," << c.y0;
    EXPECT_EQ(getPixel(c.x1, c.y1), 0xABCDEFu) << c.x1 << "," << c.y1;
    EXPECT_EQ(countColour(0xABCDEF), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST_F(Screen, ShapesAreClippedToThePage) {
  // The count covers the whole page because an unclipped write would wrap in the row-by-row pixel
  // array: (-1, 5) would land at the right end of row 4, and (kScreenWidth, 5) at the left end of
  // row 6.
  setPixel(-1, 5, 1);
  setPixel(kScreenWidth, 5, 1);
  setPixel(5, kScreenHeight, 1);
  EXPECT_EQ(countColour(1), 0);
  EXPECT_EQ(getPixel(-1, 0), 0u);
  EXPECT_EQ(getPixel(0, kScreenHeight), 0u);

  drawLine(-1000000000, 400, 1000000000, 400, 2);  // far ends are cut, not walked
  EXPECT_EQ(countColour(2), kScreenWidth);
  // Clipping leaves columns kScreenWidth - 10 to kScreenWidth - 1 and rows 0 to 9, hence 10 by 10.
  fillRect(kScreenWidth + 5, -20, kScreenWidth - 10, 9, 3);  // corners in any order
  EXPECT_EQ(countColour(3), 10 * 10);
  fillCircle(-5000, -5000, 10, 4);
  drawCircle(100000, 100, 50, 4);
  EXPECT_EQ(countColour(4), 0);
}

TEST_F(Screen, RectanglesAndCirclesCoverTheirPixels) {
  drawRect(10, 10, 19, 14, 5);
  // The outline is 10 wide and 5 high with both corners included: two full rows of 10, then two
  // side pixels on each of the 3 rows between.
  EXPECT_EQ(countColour(5), 2 * 10 + 2 * 3);
  EXPECT_EQ(getPixel(15, 12), 0u);
  fillRect(30, 30, 39, 34, 6);
  EXPECT_EQ(countColour(6), 50);

  drawCircle(200, 200, 5, 7);
  // Only the first element names its type; the plain braces after it take that type.
  for (auto [x, y] : {std::pair{205, 200}, {195, 200}, {200, 205}, {200, 195}})
    EXPECT_EQ(getPixel(x, y), 7u) << x << "," << y;
  EXPECT_EQ(getPixel(200, 200), 0u);
  // (204, 204) is about 5.7 from the centre, so it lies outside radius 5.
  EXPECT_EQ(getPixel(204, 204), 0u);

  fillCircle(400, 400, 0, 8);
  EXPECT_EQ(countColour(8), 1);
  fillCircle(400, 400, 6, 9);
  EXPECT_EQ(getPixel(406, 400), 9u);
  EXPECT_EQ(getPixel(400, 394), 9u);
  EXPECT_EQ(getPixel(405, 405), 0u);
  EXPECT_EQ(getPixel(407, 400), 0u);
}

TEST_F(Screen, BlendedImagesMixByOpacityAndSkipTheMaskColour) {
  struct Case {
    uint32_t src, dst;
    int opacity;
    uint32_t expected;
  };
  // Each channel is (src * opacity + dst * (255 - opacity)) / 255, rounded. Blue 0xFF at opacity
  // 128 keeps 127, or 0x7F, while source channel 3 over 0 gives 1.506 and so 2. Opacities outside
  // 0 to 255 act like the nearer limit.
  const Case cases[] = {
      {0xFF8000, 0x0000FF, 0, 0x0000FF},   {0xFF8000, 0x0000FF, 255, 0xFF8000},
      {0xFF8000, 0x0000FF, 128, 0x80407F}, {0x010203, 0x000000, 128, 0x010102},  // halves round up
      {0x000000, 0xFFFFFF, 64, 0xBFBFBF},  {0xFF8000, 0x0000FF, -40, 0x0000FF},
      {0xFF8000, 0x0000FF, 999, 0xFF8000},
  };
  for (const Case& c : cases) {
    Image image;
    image.width = 2;
    image.height = 1;
    image.pixels = {c.src, kMaskColour};
    clearPage(c.dst);
    drawImageBlend(image, 10, 10, c.opacity);
    EXPECT_EQ(getPixel(10, 10), c.expected) << std::hex << c.src << " over " << c.dst << " at " << std::dec << c.opacity;
    EXPECT_EQ(getPixel(11, 10), c.dst) << "mask colour drawn at opacity " << c.opacity;
  }
}

TEST_F(Screen, ImagesAreGrabbedAndDrawnAcrossPages) {
  setDrawPage(2);
  clearPage(0x103020);
  // This is the last pixel of the 256 by 96 area grabbed below, so finding it at the back of the
  // pixels shows that the far row and column are included.
  setPixel(255, 95, 0xFFFFFF);
  Image backdrop;
  grabImage(backdrop, 0, 0, 256, 96);
  ASSERT_EQ(backdrop.width, 256);
  ASSERT_EQ(backdrop.pixels.size(), 256u * 96u);
  EXPECT_EQ(backdrop.pixels[0], 0x103020u);
  EXPECT_EQ(backdrop.pixels.back(), 0xFFFFFFu);

  setDrawPage(0);
  // Image columns 250 to 255 land on page columns 0 to 5, and image rows 0 and 1 on the last two
  // page rows, so column 6 must stay black.
  drawImage(backdrop, -250, kScreenHeight - 2);  // only a corner is on the page
  EXPECT_EQ(getPixel(5, kScreenHeight - 1), 0x103020u);
  EXPECT_EQ(getPixel(6, kScreenHeight - 1), 0u);
  EXPECT_EQ(pagePixelsOf(2)[0], 0x103020u);
}

// Tells whether the cell at (row, column) shows a character's glyph.
bool cellShows(int row, int column, unsigned char c, uint32_t fg, uint32_t bg) {
  // A glyph is 8 bytes, one for each row from the top, with the highest bit as the leftmost pixel.
  // Cells count from 1, so cell (3, 5) starts at pixel (32, 16).
  const uint8_t* glyph = glyphOf(c);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      const uint32_t want = (glyph[j] >> (7 - i)) & 1 ? fg : bg;
      if (getPixel(8 * (column - 1) + i, 8 * (row - 1) + j) != want) return false;
    }
  return true;
}

TEST_F(Screen, TextLandsInItsCell) {
  setTextColours(0xFFFFFF, 0x230000);
  const std::pair<int, int> cells[] = {{1, 1}, {2, 2}, {3, 5}, {102, 160}};
  for (auto [row, column] : cells) {
    printAt(row, column, "A");
    EXPECT_TRUE(cellShows(row, column, 'A', 0xFFFFFF, 0x230000)) << row << "," << column;
  }
  // Pixel (31, 19) is in the last pixel column of cell (3, 4). The text background is not black,
  // so a spill to the left would show even where the glyph has no ink.
  EXPECT_EQ(getPixel(8 * 4 - 1, 8 * 2 + 3), 0u) << "the cell left of (3, 5) is untouched";
}

TEST_F(Screen, PrintingGoesOnAtTheCursor) {
  setTextColours(0x00FF00, 0);
  printAt(5, 159, "xyz");  // runs past column 160 onto the next row
  EXPECT_TRUE(cellShows(5, 160, 'y', 0x00FF00, 0));
  EXPECT_TRUE(cellShows(6, 1, 'z', 0x00FF00, 0));
  locateText(10, 3);
  // The true ends the line: the next text starts at column 1 of row 11, not at column 3 where this
  // one began.
  printText("a", true);
  printText("b");
  EXPECT_TRUE(cellShows(10, 3, 'a', 0x00FF00, 0));
  EXPECT_TRUE(cellShows(11, 1, 'b', 0x00FF00, 0));
}

TEST(Font, HasTheGlyphsTheProgramShows) {
  auto blank = [](unsigned char c) {
    const uint8_t* g = glyphOf(c);
    for (int i = 0; i < 8; ++i)
      if (g[i]) return false;
    return true;
  };
  const unsigned char drawn[] = {'A', 'z', '0', '~', '#', 18, 0xE9, 0xB0};
  const unsigned char empty[] = {' ', 0, 1, 10, 127};
  for (unsigned char c : drawn) EXPECT_FALSE(blank(c)) << int(c);
  for (unsigned char c : empty) EXPECT_TRUE(blank(c)) << int(c);
  // Copies the 8 bytes of each glyph, since comparing the two pointers would compare addresses and
  // not shapes.
  EXPECT_NE(std::vector<uint8_t>(glyphOf('O'), glyphOf('O') + 8), std::vector<uint8_t>(glyphOf('0'), glyphOf('0') + 8));
}

TEST_F(Screen, ReadLineEchoesAndEditsTheTypedLine) {
  setTextColours(0xFFFFFF, 0);
  locateText(52, 70);
  ScriptStep typing;
  // The literal is split so that a hex escape cannot take in the letter after it: "\x08c" would be
  // read as one escape. The backspace removes the b, and the 0xFF and K add nothing to the line,
  // which leaves "acd".
  typing.typed = "ab\x08" "c\xFF" "K" "d\r";
  headlessPush(typing);
  EXPECT_EQ(readLine(20), "acd");
  EXPECT_TRUE(cellShows(52, 70, 'a', 0xFFFFFF, 0));
  EXPECT_TRUE(cellShows(52, 71, 'c', 0xFFFFFF, 0));
  EXPECT_TRUE(cellShows(52, 72, 'd', 0xFFFFFF, 0));
  EXPECT_TRUE(cellShows(52, 73, ' ', 0xFFFFFF, 0)) << "the caret is gone";

  locateText(52, 70);
  typing.typed = "123456\r";
  headlessPush(typing);
  // With a limit of 4, the 5 and 6 are dropped, and the carriage return still ends the input.
  EXPECT_EQ(readLine(4), "1234");
}

}  // namespace
}  // namespace kelp
