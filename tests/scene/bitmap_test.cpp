// Bitmap objects: the object file, the drawing in four orientations, the
// last mask row, and the names and files that must not be used.
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "../files/files_fixture.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "render/view.h"
#include "scene/bitmap.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "ui/commands.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Writes a 24-bit BMP whose grey level at (x, y) is given.
template <typename Grey>
void writeGreyBmp(const std::string& path, int w, int h, Grey grey) {
  // Rows are padded to a multiple of four bytes, as BMP requires: a width of 5 gives 15 bytes,
  // stored as 16. The 54 bytes in front are the 14-byte file header and the 40-byte info header.
  const uint32_t stride = uint32_t((w * 3 + 3) / 4 * 4), size = 54 + stride * uint32_t(h);
  std::vector<uint8_t> b(size, 0);
  // Shifting out one byte at a time stores the number little-endian, as BMP wants, whatever the
  // byte order of the host.
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M', b[26] = 1, b[28] = 24;
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A positive height in the header means that the bottom row is stored first, so y = 0 goes
      // to the last stored row.
      uint8_t* p = b.data() + 54 + size_t(h - 1 - y) * stride + size_t(x) * 3;
      p[0] = p[1] = p[2] = uint8_t(grey(x, y));
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Writes an object file whose entry at (row, column) is row * 1000 + column.
void writeIndexedObj(const std::string& path) {
  std::vector<float> v(kMaskFileEntries);
  // The column stays below 1000, so each entry is unique and shows where it came from: row 17,
  // column 250 holds 17250. Floats hold whole numbers of this size exactly.
  for (int e = 0; e < kMaskFileEntries; ++e) v[size_t(e)] = float((e / kMaskSide) * 1000 + e % kMaskSide);
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  ASSERT_TRUE(writeBlockFile(path, v.data(), uint32_t(v.size() * 4)));
}

// Adds a bitmap object of a name at a position with an inclination.
int addBitmap(const std::string& name, float x, float y, float inclination, float priority = 0) {
  const int slot = addObject(name, "objetbmp");
  objectParam(0, slot) = x, objectParam(1, slot) = y;
  objectParam(2, slot) = 800, objectParam(3, slot) = 800;
  // With the default priority 0 the mask value replaces whatever the cell held, so a test can
  // compare a cell with the mask alone.
  objectParam(4, slot) = inclination, objectParam(5, slot) = priority;
  scene.objectLastParam[slot] = 5;
  return slot;
}

float indexAt(int row, int col) { return indexMap[cellIndex(row, col)]; }

TEST_F(FilesTest, MaskBecomesAnObjectFileOfItsSize) {
  writeGreyBmp(at("imagesbmp/grey.bmp"), 800, 800, [](int, int) { return 128; });
  ASSERT_TRUE(sampleMask("imagesbmp/grey.bmp", "datas/objs/grey.obj"));
  EXPECT_EQ(sizeOf("datas/objs/grey.obj"), 2560009);
  const int slot = addBitmap("grey", 3000, 3000, 0);
  drawBitmapObject(slot);
  // The comparisons below are exact, so the division comes first and the product second; another
  // order could round differently.
  const float w = (128.0f / 255.0f) * scene.reactionBase;
  // An even side of 800 cannot be symmetric about its centre: the square runs from 3000 - 400 to
  // 3000 + 399, so 2599 and 3400 are the first cells outside.
  for (int r : {2600, 3000, 3399}) {
    for (int c : {2600, 3123, 3399}) EXPECT_EQ(indexAt(r, c), w) << r << "," << c;
  }
  EXPECT_EQ(indexAt(2599, 3000), scene.indexFill);
  EXPECT_EQ(indexAt(3400, 3000), scene.indexFill);
}

TEST_F(FilesTest, LargerMaskGivesItsTopLeftSquare) {
  // Only the top-left 800 x 800 pixels are white. A centred crop, a scaled picture or one counted
  // from the bottom row would put a black pixel in the far corner checked below.
  writeGreyBmp(at("imagesbmp/big.bmp"), 900, 850, [](int x, int y) { return x < 800 && y < 800 ? 255 : 0; });
  ASSERT_TRUE(sampleMask("imagesbmp/big.bmp", "datas/objs/big.obj"));
  drawBitmapObject(addBitmap("big", 3000, 3000, 0));
  EXPECT_EQ(indexAt(3399, 3399), scene.reactionBase);
}

TEST_F(FilesTest, FourOrientationsTurnTheMask) {
  writeIndexedObj(at("datas/objs/idx.obj"));
  struct Case {
    float inclination, stored;
  };
  // The inclination is brought down to a quarter turn rather than rounded to the nearest: 300 is
  // stored as 270. The drawing writes that value back into parameter 4.
  const Case cases[] = {{0, 0}, {45, 0}, {90.5f, 90}, {180, 180}, {300, 270}, {400, 0}};
  for (const Case& c : cases) {
    // Emptying the table makes each case reuse the same slot. The index map is not reset, so each
    // drawing has to overwrite the one before it.
    scene.objectCount = 0;
    const int slot = addBitmap("idx", 3000, 3000, c.inclination);
    drawBitmapObject(slot);
    EXPECT_EQ(objectParam(4, slot), c.stored);
    for (int r : {0, 17, 500, 798}) {
      for (int col : {1, 250, 798}) {
        const int o = int(c.stored);
        // These two lines go from a cell of the square back to its mask entry. At orientation 90,
        // cell (17, 250) shows mask row 250 and column 799 - 17 = 782, so the expected value is
        // 250782 times the reaction base.
        const int mr = o == 0 ? r : o == 90 ? col : o == 180 ? 799 - r : 799 - col;
        const int mc = o == 0 ? col : o == 90 ? 799 - r : o == 180 ? 799 - col : r;
        // An object file does not carry the whole last row, so its indexed values cannot be
        // expected there. Among these samples the test drops r = 0 at 90 (column 799) and at 180
        // (row 799).
        if (mr == 799 || mc == 799) continue;  // beyond the complete rows
        EXPECT_EQ(indexAt(2600 + r, 2600 + col), float(mr * 1000 + mc) * scene.reactionBase)
            << "orientation " << o << " at " << r << "," << col;
      }
    }
  }
}

TEST_F(FilesTest, LastMaskRowComesFromTheFileItself) {
  writeGreyBmp(at("imagesbmp/white.bmp"), 800, 800, [](int, int) { return 255; });
  writeGreyBmp(at("imagesbmp/dark.bmp"), 800, 800, [](int, int y) { return y >= 700 ? 51 : 0; });
  ASSERT_TRUE(sampleMask("imagesbmp/white.bmp", "datas/objs/white.obj"));
  ASSERT_TRUE(sampleMask("imagesbmp/dark.bmp", "datas/objs/dark.obj"));
  // Reading the white mask first leaves 1.0 in the shared mask buffer. If the last row of the next
  // drawing came from those leftovers, it would show 1.0 instead of 51 / 255 = 0.2.
  ASSERT_TRUE(readMaskFile("datas/objs/white.obj"));
  const int slot = addBitmap("dark", 3000, 3000, 0);
  drawBitmapObject(slot);
  // Columns 0 and 1 are the two entries of the last row that the file carries; 2, 400 and 799 lie
  // beyond them and must still match this picture.
  for (int c : {0, 1, 2, 400, 799}) EXPECT_EQ(indexAt(3399, 2600 + c), 0.2f * scene.reactionBase) << c;
}

TEST_F(FilesTest, ObjectFileWithoutValuesReadsAsABlackMask) {
  ASSERT_TRUE(writeBlockFile(at("datas/objs/empty.obj"), nullptr, 0));
  // Non-zero marks at both ends of the drawn part tell a buffer that was cleared from one that was
  // never touched.
  maskBuffer[0] = maskBuffer[kMaskSide * kMaskDrawn - 1] = 0.5f;
  ASSERT_TRUE(readMaskFile("datas/objs/empty.obj"));
  EXPECT_EQ(maskBuffer[0], 0.0f);
  EXPECT_EQ(maskBuffer[kMaskSide * kMaskDrawn - 1], 0.0f);
}

TEST_F(FilesTest, BlackPixelsPutTheFieldUnderThemAtRest) {
  writeGreyBmp(at("imagesbmp/dark.bmp"), 800, 800, [](int, int y) { return y >= 700 ? 51 : 0; });
  ASSERT_TRUE(sampleMask("imagesbmp/dark.bmp", "datas/objs/dark.obj"));
  const size_t black = cellIndex(3000, 3000), grey = cellIndex(3350, 3000);  // mask rows 400 and 750
  // The field is set before the drawing, because it is the drawing that puts it to rest, and only
  // where the mask is black. The grey cell must keep both of its values.
  for (size_t cell : {black, grey}) fieldA[cell] = 0.5f, fieldB[cell] = -0.25f;
  drawBitmapObject(addBitmap("dark", 3000, 3000, 0));
  EXPECT_EQ(fieldA[black], kFieldFloor);
  EXPECT_EQ(fieldB[black], kFieldFloor);
  EXPECT_EQ(fieldA[grey], 0.5f);
  EXPECT_EQ(fieldB[grey], -0.25f);
}

TEST_F(FilesTest, PositionIsHeldInsideTheGrid) {
  writeGreyBmp(at("imagesbmp/grey.bmp"), 800, 800, [](int, int) { return 0; });
  ASSERT_TRUE(sampleMask("imagesbmp/grey.bmp", "datas/objs/grey.obj"));
  struct Case {
    float x, y;
    int col, row;  // the centre it is drawn at
  };
  // The centre is held to columns 402..9837 and rows 402..6765. Values such as 3e9 and 1e20 do not
  // fit a 32-bit int, so the limits have to be applied while the position is still a float.
  const Case cases[] = {
      {100, 7100, 402, 6765}, {1e20f, 3e9f, 9837, 6765}, {3e9f, -1e20f, 9837, 402}, {-3e9f, 2e9f, 402, 6765},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    // The first and the last case expect the same centre; without the reset, zeros left by an
    // earlier case could pass for a square that was not drawn.
    resetIndexMap();
    const int slot = addBitmap("grey", k.x, k.y, 0);
    drawBitmapObject(slot);
    // Only the drawing uses the held position; the object's own parameter stays as given.
    EXPECT_EQ(objectParam(0, slot), k.x);
    for (int r : {k.row - 400, k.row + 399})
      for (int c : {k.col - 400, k.col + 399}) EXPECT_EQ(indexAt(r, c), 0.0f) << r << "," << c;
    EXPECT_EQ(indexAt(k.row + 400, k.col), scene.indexFill);
    EXPECT_EQ(indexAt(k.row, k.col + 400), scene.indexFill);
    EXPECT_EQ(indexAt(k.row - 401, k.col), scene.indexFill);
    EXPECT_EQ(indexAt(k.row, k.col - 401), scene.indexFill);
  }
}

TEST_F(FilesTest, MissingOrUnsafeMaskDrawsNothing) {
  writeIndexedObj(at("datas/objs/idx.obj"));
  // The buffer now holds non-zero values, so a drawing that went on after a refused file would
  // show them at (3000, 3000).
  ASSERT_TRUE(readMaskFile("datas/objs/idx.obj"));
  // "../objs/idx" would lead back to the existing idx.obj, so it is the name itself that has to be
  // refused, not a file that fails to open.
  for (const char* name : {"absent", "../objs/idx", "a/idx", ""}) {
    scene.objectCount = 0;
    drawBitmapObject(addBitmap(name, 3000, 3000, 0));
    EXPECT_EQ(indexAt(3000, 3000), scene.indexFill) << name;
  }
  EXPECT_FALSE(sampleMask("imagesbmp/absent.bmp", "datas/objs/absent.obj"));
  EXPECT_FALSE(std::filesystem::exists(at("datas/objs/absent.obj")));
  // A FIFO as the mask or the object file is never waited on.
  for (const char* fifo : {"imagesbmp/pipe.bmp", "datas/objs/pipe.obj"}) ASSERT_EQ(::mkfifo(at(fifo).c_str(), 0644), 0);
  scene.objectCount = 0;
  const int slot = addBitmap("pipe", 3000, 3000, 0);
  convertBitmapMasks();
  drawBitmapObject(slot);
  EXPECT_EQ(indexAt(3000, 3000), scene.indexFill);
  EXPECT_FALSE(sampleMask("imagesbmp/pipe.bmp", "datas/objs/other.obj"));
}

TEST_F(FilesTest, ImportAddsThePickedMask) {
  writeGreyBmp(at("imagesbmp/aaa.bmp"), 800, 800, [](int, int) { return 0; });
  writeGreyBmp(at("imagesbmp/bbb.bmp"), 800, 800, [](int, int) { return 255; });
  // The list opens below row 9 at column 101: entry 0 on pixel rows 80..87.
  ScriptStep hover, press, release;
  hover.mouse = {850, 83, 0, 0};
  press.mouse = {850, 83, 0, 1};
  release.mouse = {850, 83, 0, 0};
  // The steps are queued before the call because the list takes its input inside importBitmapMask,
  // which returns once the choice is made.
  headlessScript({hover, press, release});
  importBitmapMask();
  ASSERT_EQ(scene.objectCount, 1);
  EXPECT_TRUE(typeIs(1, "aaa"));
  EXPECT_TRUE(kindIs(1, "objetbmp"));
  EXPECT_EQ(scene.objectLastParam[1], 5);
  // The object lands at the middle of the view on a whole cell: a viewX of 2361 gives 3000.
  EXPECT_EQ(objectParam(0, 1), std::floor(scene.viewX + 639));
  EXPECT_EQ(scene.currentObject, 1);
  EXPECT_EQ(scene.drawObjects, 1);
  EXPECT_EQ(sizeOf("datas/objs/aaa.obj"), 2560009);
}

TEST_F(FilesTest, ConvertKeepsTheObjectFileOfAMissingPicture) {
  writeIndexedObj(at("datas/objs/kept.obj"));
  const long long before = sizeOf("datas/objs/kept.obj");
  addBitmap("kept", 3000, 3000, 0);
  convertBitmapMasks();
  EXPECT_EQ(sizeOf("datas/objs/kept.obj"), before);
  ASSERT_TRUE(readMaskFile("datas/objs/kept.obj"));
  // An unchanged size would not reveal rewritten values, so one entry is read back too: row 5,
  // column 7 holds 5007.
  EXPECT_EQ(maskBuffer[5 * kMaskSide + 7], 5007.0f);
}

}  // namespace
}  // namespace kelp
