// Tests of BMP decoding, block files and picture loading by content.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelp {
namespace {

// Appends a little-endian value of some bytes.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  // Only the low bytes asked for are kept: 0x010203 written as 3 bytes gives 03, 02, 01, which is
  // the blue, green, red order of a 24-bit pixel.
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// What a BMP to build looks like; pixels are given top row first.
struct BmpShape {
  int width = 0;
  int height = 0;  // negative: rows stored top-down
  int bits = 24;
  uint32_t compression = 0;
  // Written to the file only when the compression is 3. The case tables pass {} here, which makes
  // all three masks zero instead of these defaults; that does no harm for the other layouts.
  uint32_t masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue (bit fields)
};

// Places a channel value into a mask's bits (8-bit masks only).
uint32_t intoMask(uint32_t value, uint32_t mask) {
  // Finds the lowest set bit of the mask: for 0x0000FF00 the shift is 8, so 0x12 becomes 0x1200.
  // The test for a zero mask keeps the loop from shifting on without end.
  int shift = 0;
  while (mask && !((mask >> shift) & 1)) ++shift;
  return (value << shift) & mask;
}

// Builds a BMP file of the given layout from top-down pixels.
std::vector<uint8_t> buildBmp(const BmpShape& s, const std::vector<uint32_t>& pixels) {
  const int rows = s.height < 0 ? -s.height : s.height;
  // Without a positive width, or with fewer pixels than the header promises, the rows are left
  // without data. Malformed shapes can then be built without reading past the pixels.
  const int dataWidth = s.width > 0 && pixels.size() >= size_t(s.width) * rows ? s.width : 0;
  // Rows are rounded up to whole groups of four bytes. Three pixels of 24 bits take 9 bytes: (72 +
  // 31) / 32 is 3, times 4 gives 12, so 3 bytes are padding.
  const uint32_t stride = ((uint32_t(dataWidth) * s.bits + 31) / 32) * 4;
  const bool fields = s.compression == 3;
  // The pixels start after the 14-byte file header and the 40-byte info header; bit fields put
  // three masks of 4 bytes in between.
  const uint32_t offset = 54 + (fields ? 12 : 0);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put(b, offset + stride * rows, 4);
  put(b, 0, 4);
  put(b, offset, 4);
  put(b, 40, 4);
  put(b, uint32_t(s.width), 4);
  // The cast keeps the bits of a negative number, so a height of -3 is stored as 0xFFFFFFFD and
  // reads back as -3 when taken as signed.
  put(b, uint32_t(s.height), 4);
  put(b, 1, 2);
  put(b, uint32_t(s.bits), 2);
  put(b, s.compression, 4);
  put(b, stride * rows, 4);
  put(b, 2835, 4);
  put(b, 2835, 4);
  put(b, 0, 4);
  put(b, 0, 4);
  if (fields)
    for (uint32_t m : s.masks) put(b, m, 4);
  for (int r = 0; r < rows; ++r) {
    // A positive height stores the bottom row first: with 2 rows, stored row 0 takes picture row
    // 1. A negative height keeps the order of the pixels given.
    const int y = s.height < 0 ? r : rows - 1 - r;
    const size_t rowStart = b.size();
    for (int x = 0; x < dataWidth; ++x) {
      const uint32_t p = pixels[size_t(y) * dataWidth + x];
      if (fields) {
        put(b, intoMask(p >> 16 & 0xFF, s.masks[0]) | intoMask(p >> 8 & 0xFF, s.masks[1]) |
                   intoMask(p & 0xFF, s.masks[2]), 4);
      } else {
        // For 16 and 8 bits this stores just the low bytes of the colour, not a meaningful pixel.
        // Those depths are built here only to be refused.
        put(b, p, s.bits / 8);  // B, G, R (and a fourth byte for 32 bit)
      }
    }
    while (b.size() - rowStart < stride) b.push_back(0xAA);  // padding never shows
  }
  return b;
}

// Returns distinct test pixels for a picture of some size.
std::vector<uint32_t> testPixels(int width, int height) {
  std::vector<uint32_t> p(size_t(width) * height);
  // Each channel grows by its own step, so swapped channels, rows or columns show up as a
  // difference: pixel 0 is 0x102030 and pixel 1 is 0x1B2533. The mask keeps the top byte zero, as
  // decoded pixels are expected to have it.
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(0x102030 + i * 0x0B0503) & 0xFFFFFF;
  return p;
}

TEST(Bmp, DecodesSupportedLayouts) {
  const BmpShape cases[] = {
      {3, 2, 24, 0, {}},                                  // bottom-up, 3 bytes of row padding
      {5, -3, 24, 0, {}},                                 // top-down
      {3, 4, 32, 0, {}},                                  // 32 bit plain, fourth byte ignored
      {2, -2, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}},     // bit fields, top-down
      {4, 3, 32, 3, {0x000000FF, 0x0000FF00, 0xFF000000}},  // bit fields in another order
  };
  for (const BmpShape& s : cases) {
    const int rows = s.height < 0 ? -s.height : s.height;
    // The same top-down pixels go into the builder and are expected back, whichever way the layout
    // stores its rows.
    const auto pixels = testPixels(s.width, rows);
    Image image;
    ASSERT_TRUE(decodeBmp(buildBmp(s, pixels), image)) << s.width << "x" << s.height << " " << s.bits;
    EXPECT_EQ(image.width, s.width);
    EXPECT_EQ(image.height, rows);
    EXPECT_EQ(image.pixels, pixels) << s.width << "x" << s.height << " " << s.bits;
  }
}

TEST(Bmp, ReadsRowsBottomUpFromLiteralBytes) {
  // 1 x 2 pixels, 24 bit: the first stored row is the bottom one.
  std::vector<uint8_t> b(62, 0);
  // Written out by hand, so that a mistake shared by buildBmp and the decoder cannot hide. The
  // file is 62 bytes long: 54 of headers and two rows of 4, each one pixel and a padding byte.
  // Header fields after the bit depth stay zero.
  const uint8_t header[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                            1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  const uint8_t rows[] = {0x03, 0x02, 0x01, 0, 0x30, 0x20, 0x10, 0};  // bottom row, then top
  std::copy(header, header + sizeof header, b.begin());
  std::copy(rows, rows + sizeof rows, b.begin() + 54);
  Image image;
  ASSERT_TRUE(decodeBmp(b, image));
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x102030, 0x010203}));
}

TEST(Bmp, RefusesMalformedFiles) {
  struct Case {
    const char* what;
    BmpShape shape;
    int cut;  // bytes removed from the end
    void (*spoil)(std::vector<uint8_t>&);
  };
  // The two huge shapes are built with all their pixels, so only their size can be the reason for
  // refusal. Cutting 4 bytes from the 3 x 2 picture removes 3 bytes of padding and one byte of the
  // last pixel. The spoiled data offset is 0x7FFFFFF0, so large that adding a picture's size to it
  // can overflow a signed 32-bit sum.
  const Case cases[] = {
      {"zero width", {0, 2, 24, 0, {}}, 0, nullptr},
      {"zero height", {2, 0, 24, 0, {}}, 0, nullptr},
      {"negative width", {-2, 2, 24, 0, {}}, 0, nullptr},
      {"huge width", {20000, 1, 24, 0, {}}, 0, nullptr},
      {"huge height", {1, -20000, 24, 0, {}}, 0, nullptr},
      {"16 bit", {2, 2, 16, 0, {}}, 0, nullptr},
      {"8 bit without its palette", {4, 2, 8, 0, {}}, 0, nullptr},
      {"run-length compressed", {2, 2, 24, 1, {}}, 0, nullptr},
      {"last pixel missing", {3, 2, 24, 0, {}}, 4, nullptr},
      {"header cut", {2, 2, 24, 0, {}}, 0, [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"not BM", {2, 2, 24, 0, {}}, 0, [](std::vector<uint8_t>& b) { b[1] = 'A'; }},
      {"data offset past end", {2, 2, 24, 0, {}}, 0,
       [](std::vector<uint8_t>& b) { b[10] = 0xF0; b[11] = 0xFF; b[12] = 0xFF; b[13] = 0x7F; }},
      {"info header past end", {2, 2, 24, 0, {}}, 0, [](std::vector<uint8_t>& b) { b[14] = 0xFF; b[15] = 0xFF; }},
  };
  for (const Case& c : cases) {
    const int rows = c.shape.height < 0 ? -c.shape.height : c.shape.height;
    // A negative width is raised to 0 here because testPixels converts it to an unsigned size,
    // where -2 would ask for an enormous vector.
    std::vector<uint8_t> bytes = buildBmp(c.shape, testPixels(std::max(c.shape.width, 0), rows));
    if (c.cut) bytes.resize(bytes.size() - c.cut);
    if (c.spoil) c.spoil(bytes);
    Image image;
    // A value other than zero is put in first, so the checks below prove that a refused file
    // clears the image and does not merely leave it alone.
    image.width = 7;
    EXPECT_FALSE(decodeBmp(bytes, image)) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
    EXPECT_TRUE(image.pixels.empty()) << c.what;
  }
}

TEST(BlockFile, RoundTripsAndRefusesDamagedFiles) {
  testing::TempFolder folder("block");
  const std::string path = folder.file("data.sv1");
  const std::vector<uint8_t> data = {1, 2, 3, 0xFE, 0, 255, 7};
  ASSERT_TRUE(writeBlockFile(path, data.data(), uint32_t(data.size())));

  std::vector<uint8_t> raw;
  ASSERT_TRUE(readWholeFile(path, raw));
  // The layout is a mark byte 0xFE, the length as four bytes with the low byte first, then the
  // data. The data holds another 0xFE, which must pass through as an ordinary byte.
  EXPECT_EQ(raw, (std::vector<uint8_t>{0xFE, 7, 0, 0, 0, 1, 2, 3, 0xFE, 0, 255, 7}));

  std::vector<uint8_t> back;
  ASSERT_TRUE(readBlockFile(path, back));
  EXPECT_EQ(back, data);

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Setting the top byte of the count to 0x80 makes it 0x80000007, far beyond the file and
  // negative if taken as a signed number.
  const Damage damaged[] = {
      {"last byte missing", std::vector<uint8_t>(raw.begin(), raw.end() - 1)},
      {"count cut", {0xFE, 7, 0}},
      {"wrong mark", [&] { auto b = raw; b[0] = 0xFD; return b; }()},
      {"count beyond the file", [&] { auto b = raw; b[4] = 0x80; return b; }()},
  };
  for (const Damage& d : damaged) {
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are in
    // the file before the next line reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(d.bytes.data()), std::streamsize(d.bytes.size()));
    EXPECT_FALSE(readBlockFile(path, back)) << d.what;
  }
  EXPECT_FALSE(readBlockFile(folder.file("missing.sv1"), back));
}

// Builds the payload of a block picture: width, height, pixels.
std::vector<uint8_t> blockPicture(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> b;
  // Unlike a BMP, the rows have no padding and each pixel takes four bytes, so a 3 x 2 picture
  // needs 8 + 24 = 32 bytes.
  put(b, width, 4);
  put(b, height, 4);
  for (uint32_t p : pixels) put(b, p, 4);
  return b;
}

TEST(Picture, IsKnownByContentNotByName) {
  testing::TempFolder folder("picture");
  const auto pixels = testPixels(3, 2);
  // A block picture under a .bmp name and a BMP under a .bml name.
  const auto block = blockPicture(3, 2, pixels);
  // Each file carries the ending of the other kind, so a loader that goes by the name would fail
  // on both.
  ASSERT_TRUE(writeBlockFile(folder.file("fnd.bmp"), block.data(), uint32_t(block.size())));
  const auto bmp = buildBmp({3, 2, 24, 0, {}}, pixels);
  std::ofstream(folder.file("about.bml"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));

  for (const char* name : {"fnd.bmp", "about.bml"}) {
    Image image;
    ASSERT_TRUE(loadPictureImage(folder.file(name), image)) << name;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels, pixels) << name;
  }

  openScreen(kScreenWidth, kScreenHeight, kPageCount, "pictures");
  setDrawPage(1);
  ASSERT_TRUE(loadPicture(folder.file("fnd.bmp")));
  // Column 2 of row 1 in a picture 3 wide is pixel 1 * 3 + 2 = 5, the last one.
  EXPECT_EQ(getPixel(2, 1), pixels[5]);
  EXPECT_EQ(pagePixelsOf(0)[0], 0u) << "only the drawn page changes";
  setDrawPage(0);
}

TEST(Picture, RefusesShortBlockPicturesAndUnknownContent) {
  testing::TempFolder folder("picture_bad");
  // The size says two rows but only one is given: 20 bytes where 32 are needed.
  const auto shortBlock = blockPicture(3, 2, testPixels(3, 1));
  ASSERT_TRUE(writeBlockFile(folder.file("short.bmm"), shortBlock.data(), uint32_t(shortBlock.size())));
  // Claims 100000 pixels and brings none, so the size has to be checked before any pixel is read.
  const auto hugeBlock = blockPicture(100000, 1, {});
  ASSERT_TRUE(writeBlockFile(folder.file("huge.bmm"), hugeBlock.data(), uint32_t(hugeBlock.size())));
  // A count too short for the width and height, with more bytes after it in the file.
  const std::vector<uint8_t> noSize = {0xFE, 3, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0};
  // The count covers 3 bytes, but the 9 bytes after it start with a width of 4 and a height of 2.
  // A loader that went by the file's length instead of the count would find a size there.
  std::ofstream(folder.file("nosize.bmm"), std::ios::binary).write(reinterpret_cast<const char*>(noSize.data()), std::streamsize(noSize.size()));
  std::ofstream(folder.file("text.bmp")) << "hello";
  for (const char* name : {"short.bmm", "huge.bmm", "nosize.bmm", "text.bmp", "missing.bmp"}) {
    Image image;
    image.width = 5;
    EXPECT_FALSE(loadPictureImage(folder.file(name), image)) << name;
    EXPECT_EQ(image.width, 0) << name;
    EXPECT_FALSE(loadPicture(folder.file(name))) << name;
  }
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

// Builds a BMP of 1, 4 or 8 bits: a palette and one index per pixel, rows bottom-up.
std::vector<uint8_t> buildPaletteBmp(int bits, int width, int height, const std::vector<uint32_t>& palette,
                                     const std::vector<int>& indices) {
  // Rows are padded to four bytes at these depths too: 9 pixels of 1 bit and 5 pixels of 4 bits
  // both give a row of 4 bytes.
  const uint32_t stride = uint32_t((width * bits + 31) / 32 * 4);
  const uint32_t offset = 54 + 4 * uint32_t(palette.size()), size = offset + stride * uint32_t(height);
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // The vector starts as zeros, so fields not set here, the compression among them, stay 0.
  b[0] = 'B', b[1] = 'M', b[26] = 1, b[28] = uint8_t(bits);
  put32(2, size), put32(10, offset), put32(14, 40), put32(18, uint32_t(width)), put32(22, uint32_t(height));
  // The number of colours is stored because a 0 in this field stands for the full palette of the
  // depth, 256 colours at 8 bits, and the pixels would then not lie where the palette ends.
  put32(46, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) put32(54 + 4 * i, palette[i]);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int bit = x * bits, index = indices[size_t(y * width + x)];
      // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 is shifted by 4
      // and x = 1 by 0; at 1 bit, x = 8 opens the second byte with a shift of 7. Combining with |=
      // works because the bytes start as zeros.
      b[offset + size_t(height - 1 - y) * stride + size_t(bit / 8)] |= uint8_t(index << (8 - bits - bit % 8));
    }
  return b;
}

TEST(Bmp, DecodesPaletteLayoutsByTheirColours) {
  struct Case {
    const char* what;
    int bits, width, height;
    std::vector<uint32_t> palette;
    std::vector<int> indices;
  };
  // The odd width of 5 and the row of 9 make a row end partway through a byte, where a decoder
  // that counts whole bytes would go wrong.
  const Case cases[] = {
      {"8-bit grey", 8, 3, 2, {0x000000, 0x808080, 0xFFFFFF}, {0, 1, 2, 2, 1, 0}},
      {"8-bit colour", 8, 2, 2, {0x102030, 0xA0B0C0}, {1, 0, 0, 1}},
      {"4-bit, odd width", 4, 5, 1, {0x000000, 0x111111, 0x222222, 0x333333}, {3, 2, 1, 0, 3}},
      {"1-bit, a row of 9", 1, 9, 2, {0x000000, 0xFFFFFF},
       {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Image image;
    ASSERT_TRUE(decodeBmp(buildPaletteBmp(c.bits, c.width, c.height, c.palette, c.indices), image)) << c.what;
    ASSERT_EQ(image.width, c.width) << c.what;
    for (size_t i = 0; i < c.indices.size(); ++i)
      EXPECT_EQ(image.pixels[i], c.palette[size_t(c.indices[i])]) << c.what << " pixel " << i;
  }
  // An index beyond the colours the file lists is black, never a read past them.
  Image image;
  // The palette has a single colour while the second pixel asks for number 7.
  ASSERT_TRUE(decodeBmp(buildPaletteBmp(8, 2, 1, {0xFFFFFF}, {0, 7}), image));
  EXPECT_EQ(image.pixels[1], 0u);
}

// The data bytes of the process (heap and private mappings), from /proc.
long dataBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  // Goes through the file word by word until the label appears. The number after it is in units of
  // 1024 bytes, hence the factor; without such a label the answer is 0.
  while (status >> key)
    if (key == "VmData:" && status >> kib) return kib * 1024;
  return 0;
}

TEST(PictureFiles, ReadsStopWhereTheHeaderSaysTheDataEnds) {
  testing::TempFolder folder("bounded");
  constexpr long kPadding = 2L << 30;  // a sparse tail of 2 GiB after the data
  const std::vector<uint32_t> pixels = testPixels(4, 3);
  const std::vector<uint8_t> bmp = buildBmp({4, 3, 24, 0, {}}, pixels);
  // The mark and a count of 8, followed by the bytes 1 to 8.
  std::vector<uint8_t> block = {0xFE, 8, 0, 0, 0};
  for (int i = 0; i < 8; ++i) block.push_back(uint8_t(i + 1));
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
  } files[] = {{"padded.bmp", bmp}, {"padded.sv1", block}};
  for (const auto& f : files) {
    std::ofstream(folder.file(f.name), std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    // Growing the file adds zeros at its end, which a file system with sparse files does not
    // store, so the test needs little disk space.
    std::filesystem::resize_file(folder.file(f.name), f.bytes.size() + kPadding);
  }
  // Reading a padded file whole would take 2 GiB more than the process has room for.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &old), 0);
  // Only the soft limit is changed. The hard limit stays as it was, because an ordinary process
  // could not raise it again afterwards.
  rlimit tight = old;
  // What the process already uses plus 512 MiB leaves room for normal work but not for a buffer of
  // 2 GiB.
  tight.rlim_cur = rlim_t(dataBytes() + (512L << 20));
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &tight), 0);
  Image image;
  bool pictureRead = false, blockRead = false;
  std::vector<uint8_t> data, part;
  // A failed allocation is caught so that the limit is put back in that case too. The flags then
  // stay false and the checks after the restore report it. No ASSERT may stand in between, as it
  // would leave the test with the limit still in force.
  try {
    pictureRead = loadPictureImage(folder.file("padded.bmp"), image);
    // The same file is read twice, the second time with a limit of 3 bytes: a shorter result is
    // then a success and not damage.
    blockRead = readBlockFile(folder.file("padded.sv1"), data) && readBlockFile(folder.file("padded.sv1"), part, 3);
  } catch (const std::bad_alloc&) {
  }
  setrlimit(RLIMIT_DATA, &old);
  ASSERT_TRUE(pictureRead);
  EXPECT_EQ(image.pixels, pixels);
  ASSERT_TRUE(blockRead);
  // The mark and the count take 5 bytes, so the data starts after them.
  EXPECT_EQ(data, std::vector<uint8_t>(block.begin() + 5, block.end()));
  EXPECT_EQ(part, std::vector<uint8_t>({1, 2, 3})) << "at most what the caller holds";
}

}  // namespace
}  // namespace kelp
