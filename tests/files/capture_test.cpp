// Captures: sizes and headers at both geometries, colours and the outline
// rule, the letters of captures at one step, failed writes, and the files
// read back by PIL.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/capture.h"
#include "files_fixture.h"
#include "render/palette.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Reads a little-endian 32-bit value from bytes.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  // Each byte is widened to uint32_t before its shift, because a byte of 128 or more shifted by 24
  // would not fit a signed int. Nothing checks the length, so the caller must hold at least four
  // bytes from the offset on.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads the first bytes of a file.
std::vector<uint8_t> head(const std::string& path, size_t n) {
  std::vector<uint8_t> b(n);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  // Shrinks the vector to what was really read, so a short file shows up as a smaller size and not
  // as trailing zeros.
  b.resize(std::fread(b.data(), 1, n, f));
  std::fclose(f);
  return b;
}

// Asks PIL for the size and some pixels of a picture: "W H r,g,b r,g,b ...".
std::string pilPixels(const std::string& path, const std::vector<std::pair<int, int>>& xy) {
  std::ostringstream script;
  script << testing::pythonWithPil() << " -c \"from PIL import Image; im = Image.open('" << path
         << "').convert('RGB'); print(im.size[0], im.size[1], *['%d,%d,%d' % im.getpixel(p) for p in [";
  // Each pair leaves a comma behind it, which Python accepts at the end of a list.
  for (const auto& [x, y] : xy) script << "(" << x << "," << y << "),";
  script << "]])\"";
  return testing::runOutput(script.str());
}

// Writes straight into the newest plane without advancing the field, so a colour can be checked
// against a known value.
void setField(int row, int col, float v) { newestPlane()[cellIndex(row, col)] = v; }

// Picture pixel (x, y) is cell (row y + 2, column x + 2) here: the cell at row 3000, column 4000
// is read back at (3998, 2998).
TEST_F(FilesTest, FullCaptureHasItsHeaderAndColours) {
  scene.zoomLevel = 0;
  loop.stepCount = 1500;
  setField(3000, 4000, 0.1f);   // level 200: red 200 in mode 2
  setField(3001, 4000, -0.1f);  // level -200: green 200
  captureView();
  // 54 header bytes plus 10236 * 7164 pixels of 4 bytes make 293322870.
  ASSERT_EQ(sizeOf("c1500a.BMP"), 293322870);
  EXPECT_FALSE(std::filesystem::exists(at("c1500a.BMP.tmp")));
  const std::vector<uint8_t> h = head(at("c1500a.BMP"), 54 + 4 * 8);
  ASSERT_EQ(h.size(), 54u + 32);
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  // Thirteen 32-bit values from byte 2 fill the header up to byte 54. Two 16-bit fields share
  // 0x00200001: 1 plane in the low half, 32 bits per pixel in the high half.
  const uint32_t expect[13] = {293322870, 0, 54, 40, 10236, 7164, 0x00200001, 0, 0, 49934, 49934, 0, 0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(u32(h, 2 + 4 * size_t(i)), expect[i]) << "field at " << 2 + 4 * i;
  EXPECT_EQ(u32(h, 54), 0u) << "zero field is black";
  // The skip comes after the byte checks, so those still run on a machine without PIL.
  if (testing::pythonWithPil().empty()) GTEST_SKIP() << "no Python with PIL";
  EXPECT_EQ(pilPixels(at("c1500a.BMP"), {{3998, 2998}, {3998, 2999}, {0, 0}, {10235, 7163}}),
            "10236 7164 200,0,0 0,200,0 0,0,0 0,0,0\n");
}

// At this zoom pixel (x, y) is the cell at row 3 + 2y, column 2 + 2x. Row 7165 is therefore y =
// 3581, the bottom line, which a BMP of positive height stores first.
TEST_F(FilesTest, HalfCaptureSamplesEverySecondCell) {
  scene.zoomLevel = -1;
  loop.stepCount = 77;
  setField(7165, 10, 0.1f);  // column 10 is sampled: pixel 4 of the first stored row
  setField(7165, 11, 0.2f);  // odd column, never sampled
  setField(3, 10236, -0.1f); // top row, last column
  captureView();
  ASSERT_EQ(sizeOf("c77a.BMP"), 73330758);
  const std::vector<uint8_t> h = head(at("c77a.BMP"), 54 + 4 * 8);
  EXPECT_EQ(u32(h, 18), 5118u);
  EXPECT_EQ(u32(h, 22), 3582u);
  EXPECT_EQ(u32(h, 54 + 4 * 4), 0xC80000u);
  EXPECT_EQ(u32(h, 54 + 4 * 5), 0u);
  if (testing::pythonWithPil().empty()) GTEST_SKIP() << "no Python with PIL";
  EXPECT_EQ(pilPixels(at("c77a.BMP"), {{4, 3581}, {5, 3581}, {5117, 0}}), "5118 3582 200,0,0 0,0,0 0,200,0\n");
}

TEST_F(FilesTest, CaptureColoursFollowTheModes) {
  scene.zoomLevel = 0;
  scene.colourMode = 0;
  EXPECT_EQ(captureColour(3000, 3000), 0x808080u);
  indexMap[cellIndex(3000, 3001)] = scene.reactionBase * 0.5f;
  EXPECT_EQ(captureColour(3000, 3001), 0x805252u);
  // At 2000 levels per unit this is level 2000, far past the brightest grey, so the colour stays
  // at the end of the scale.
  setField(3000, 3002, 1.0f);
  EXPECT_EQ(captureColour(3000, 3002), 0xFCFCFCu);
  scene.colourMode = 1;
  buildPalette();
  setField(3000, 3003, 1e20f);
  EXPECT_EQ(captureColour(3000, 3003), ampEntry(paletteMax)) << "an overflowing level reaches the end it overflows to";
  setField(3000, 3004, -0.0005f);  // level -1
  EXPECT_EQ(captureColour(3000, 3004), 0x000001u);
  scene.colourMode = 3;
  buildPalette();
  // 0.05 is level 100; with the other three neighbours at rest the expected entry is a quarter of
  // that, 25. The 9.0 in the cell itself would show at once if it were counted.
  setField(2999, 3010, 0.05f);  // the four neighbours of (3000, 3010), not the cell
  setField(3000, 3010, 9.0f);
  EXPECT_EQ(captureColour(3000, 3010), powerPalette[25]);
}

// A capture colours every cell as the screen paints it at zoom 0, also a
// cell far beyond the palette's range or one that is not a number.
TEST_F(FilesTest, CaptureColoursOfExtremeCellsMatchTheScreen) {
  const float values[] = {0.1f, -0.3f, 1e7f, -1e7f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN};
  scene.zoomLevel = 0;
  scene.viewX = 4000, scene.viewY = 3000;
  for (int mode = 0; mode <= 4; ++mode)
    for (float v : values) {
      scene.colourMode = mode;
      buildPalette();
      setField(3100, 4100, v);
      renderView();
      // The cells around the changed one are compared too, since in mode 3 a cell takes its colour
      // from its neighbours.
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          // With the view's corner at row 3000, column 4000, cell (3100, 4100) lands at x = 100
          // and y = 100 + 53, as the view starts 53 lines down the page. The mask drops the top
          // byte, which is no part of the colour.
          const uint32_t screen = pagePixelsOf(0)[(153 + dr) * kScreenWidth + 100 + dc] & 0xFFFFFF;
          EXPECT_EQ(captureColour(3100 + dr, 4100 + dc), screen) << "mode " << mode << " value " << v;
        }
      setField(3100, 4100, kFieldFloor);
    }
}

TEST_F(FilesTest, OutlinesTraceTheInnerEdgeInModesOneToFour) {
  scene.zoomLevel = 0;
  for (int r = 1000; r < 1010; ++r)
    for (int c = 1000; c < 1010; ++c) indexMap[cellIndex(r, c)] = scene.reactionBase * 0.5f;
  struct Case {
    int mode, draw, row, col;
    uint32_t colour;
  };
  // The block covers rows and columns 1000 to 1009. Its border cells are grey, while the inside
  // and row 999 just outside stay black, as does the border when drawing is off.
  const Case cases[] = {{2, 1, 1000, 1005, 0x808080}, {2, 1, 1005, 1009, 0x808080}, {2, 1, 1005, 1005, 0},
                        {2, 0, 1000, 1005, 0},        {4, 1, 1009, 1000, 0x808080}, {2, 1, 999, 1005, 0}};
  for (const Case& c : cases) {
    scene.colourMode = c.mode;
    scene.drawObjects = c.draw;
    buildPalette();
    EXPECT_EQ(captureColour(c.row, c.col), c.colour) << c.mode << " " << c.draw << " " << c.row << "," << c.col;
  }
  scene.colourMode = 0;
  scene.drawObjects = 1;
  EXPECT_EQ(captureColour(1000, 1005), 0x805252u) << "mode 0 shows the medium by its tint";
  scene.zoomLevel = -1;
  scene.colourMode = 2;
  buildPalette();
  // Row 1001 looks at row 999, outside the block, and so is outline; row 1002 looks at row 1000,
  // still inside, and is not.
  EXPECT_EQ(captureColour(1001, 1005), 0x808080u) << "at zoom -1 the neighbours are two cells away";
  EXPECT_EQ(captureColour(1002, 1005), 0u);
}

TEST_F(FilesTest, CapturesAtOneStepGetLettersThatSortInOrder) {
  std::vector<std::string> names;
  // Eighty names go past three rounds of 26 letters, so the growth of the suffix is covered more
  // than once.
  for (int n = 0; n < 80; ++n) names.push_back(captureFileName(1500, n));
  EXPECT_EQ(names[0], "c1500a.BMP");
  EXPECT_EQ(names[25], "c1500z.BMP");
  // A further letter is added behind the z, which keeps the order because '.' sorts before 'a'.
  EXPECT_EQ(names[26], "c1500za.BMP");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // is_sorted accepts equal neighbours, so repeated names need this check of their own; in a
  // sorted list duplicates stand side by side.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(FilesTest, FailedCaptureSaysSoAndLeavesNoFile) {
  loop.stepCount = 40;
  // A last capture at another step makes the letters start at a.
  loop.lastCaptureStep = 39;
  failNthWrite(1);
  captureView();
  EXPECT_EQ(statusText, "The capture c40a.BMP could not be written");
  // A later write fails this time, when part of the picture has been written. The name moves on to
  // b, so the failed first capture has used up its letter.
  failNthWrite(200);
  captureView();
  EXPECT_EQ(statusText, "The capture c40b.BMP could not be written");
  EXPECT_EQ(loop.lastCaptureStep, 40);
  EXPECT_FALSE(std::filesystem::exists(at("c40a.BMP")));
  EXPECT_FALSE(std::filesystem::exists(at("c40b.BMP")));
  EXPECT_FALSE(std::filesystem::exists(at("c40b.BMP.tmp")));
}

}  // namespace
}  // namespace kelp
