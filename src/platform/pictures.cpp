// Picture and block files: decoding BMP pictures (1, 4 and 8 bit with a
// palette, 24 and 32 bit plain or with bit fields, bottom-up or top-down),
// the block file (byte 0xFE, a
// 32-bit little-endian count, the bytes), and loading a picture of either
// kind onto the drawn page or into an image. A picture is known by its
// first byte: 'B' for BMP, 0xFE for a block file holding a 32-bit width,
// a 32-bit height and then width x height pixels 0x00RRGGBB. Every read
// is checked against the file's size, and a file is read only as far as
// its header says its data goes.
#include "platform/platform.h"
#include "platform/png.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace kelp {

namespace {

constexpr int64_t kMaxPictureSide = 16384;  // pixels; larger pictures are refused
constexpr uint8_t kBlockMark = 0xFE;        // first byte of a block file
constexpr uint64_t kPictureHead = 4096;     // bytes that hold any picture's headers and palette

// Reads a little-endian 16-bit value at an offset known to be in range.
uint32_t readU16(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

// Reads a little-endian 32-bit value at an offset known to be in range.
uint32_t readU32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// One colour channel of a bit-field pixel: where it sits and how wide it is.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// Describes a channel mask by its lowest bit and its width.
Channel channelOf(uint32_t mask) {
  Channel ch;
  ch.mask = mask;
  if (mask == 0) return ch;
  while (((mask >> ch.shift) & 1u) == 0) ++ch.shift;
  while (ch.shift + ch.bits < 32 && ((mask >> (ch.shift + ch.bits)) & 1u)) ++ch.bits;
  return ch;
}

// Scales a channel of a pixel to 0..255.
uint32_t channelValue(uint32_t pixel, const Channel& ch) {
  if (ch.bits == 0) return 0;
  const uint64_t v = (pixel & ch.mask) >> ch.shift;
  const uint64_t top = (uint64_t(1) << ch.bits) - 1;
  return uint32_t((v * 255 + top / 2) / top);
}

// The layout of a BMP's pixels, read from its headers.
struct BmpLayout {
  int64_t width = 0, height = 0;  // pixels
  bool topDown = false;
  int bitsPerPixel = 0;
  bool bitFields = false;
  Channel red, green, blue;
  std::vector<uint32_t> palette;  // 0x00RRGGBB per index, for 1, 4 and 8 bits
  uint64_t offset = 0;  // bytes from the file start to the first row
  uint64_t stride = 0;  // bytes per row, padding included
};

// Reads the colour table of a picture of 1, 4 or 8 bits; false when it lies outside the file.
bool readPalette(const std::vector<uint8_t>& bytes, uint32_t headerSize, BmpLayout& lay) {
  const uint64_t most = uint64_t(1) << lay.bitsPerPixel;
  uint64_t count = readU32(bytes, 46);
  if (count == 0 || count > most) count = most;
  const uint64_t at = 14ull + headerSize;
  if (at + 4 * count > bytes.size()) return false;
  lay.palette.resize(size_t(most), 0);
  for (uint64_t i = 0; i < count; ++i) lay.palette[size_t(i)] = readU32(bytes, size_t(at + 4 * i)) & 0xFFFFFF;
  return true;
}

// Reads and checks the BMP headers, whatever their pixels need of the file; false when unsupported.
bool readBmpHeaders(const std::vector<uint8_t>& bytes, BmpLayout& lay) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t headerSize = readU32(bytes, 14);
  if (headerSize < 40 || 14ull + headerSize > bytes.size()) return false;
  lay.width = int32_t(readU32(bytes, 18));
  const int64_t height = int32_t(readU32(bytes, 22));
  lay.topDown = height < 0;
  lay.height = height < 0 ? -height : height;
  if (lay.width <= 0 || lay.height <= 0) return false;
  if (lay.width > kMaxPictureSide || lay.height > kMaxPictureSide) return false;
  if (readU16(bytes, 26) != 1) return false;
  lay.bitsPerPixel = int(readU16(bytes, 28));
  const uint32_t compression = readU32(bytes, 30);
  const int bpp = lay.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (bpp <= 8 && (compression != 0 || !readPalette(bytes, headerSize, lay))) return false;
  if (compression == 3 && lay.bitsPerPixel == 32) {
    if (bytes.size() < 66) return false;  // masks at 54: after or inside the header
    lay.bitFields = true;
    lay.red = channelOf(readU32(bytes, 54));
    lay.green = channelOf(readU32(bytes, 58));
    lay.blue = channelOf(readU32(bytes, 62));
  } else if (compression != 0) {
    return false;
  }
  lay.offset = readU32(bytes, 10);
  lay.stride = ((uint64_t(lay.width) * lay.bitsPerPixel + 31) / 32) * 4;
  return true;
}

// The file bytes a BMP's pixels reach; the last row may lack its padding.
uint64_t bmpEnd(const BmpLayout& lay) {
  const uint64_t rowBytes = (uint64_t(lay.width) * uint64_t(lay.bitsPerPixel) + 7) / 8;
  return lay.offset + lay.stride * uint64_t(lay.height - 1) + rowBytes;
}

// Reads and checks the BMP headers; false when unsupported or when a pixel lies outside the file.
bool readBmpLayout(const std::vector<uint8_t>& bytes, BmpLayout& lay) {
  return readBmpHeaders(bytes, lay) && bmpEnd(lay) <= bytes.size();
}

// Colour of pixel x of a file row.
uint32_t bmpPixel(const BmpLayout& lay, const uint8_t* row, int64_t x) {
  if (lay.bitsPerPixel <= 8) {
    const int bpp = lay.bitsPerPixel;
    const uint64_t bit = uint64_t(x) * uint64_t(bpp);
    const unsigned index = (row[bit / 8] >> (8 - bpp - int(bit % 8))) & ((1u << bpp) - 1);
    return lay.palette[index];
  }
  const uint8_t* p = row + x * (lay.bitsPerPixel / 8);
  if (lay.bitFields) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return channelValue(v, lay.red) << 16 | channelValue(v, lay.green) << 8 | channelValue(v, lay.blue);
  }
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// The bytes a picture file holds by its headers' word (0 when they cannot tell).
uint64_t pictureBytes(const std::vector<uint8_t>& head) {
  if (!head.empty() && head[0] == 'B') {
    BmpLayout lay;
    return readBmpHeaders(head, lay) ? bmpEnd(lay) : 0;
  }
  if (head.size() >= 13 && head[0] == kBlockMark) {
    const uint64_t count = readU32(head, 1), width = readU32(head, 5), height = readU32(head, 9);
    return 5 + std::min(count, 8 + width * height * 4);
  }
  if (isPngBytes(head)) return uint64_t(256) << 20;  // a PNG says no size: read it whole, up to 256 MiB
  return 0;
}


}  // namespace

// Reads a block file's bytes; false when the mark or the count is wrong.
bool decodeBlockFile(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& data) {
  data.clear();
  if (bytes.size() < 5 || bytes[0] != kBlockMark) return false;
  const uint64_t count = readU32(bytes, 1);
  if (count > bytes.size() - 5) return false;
  data.assign(bytes.begin() + 5, bytes.begin() + 5 + std::ptrdiff_t(count));
  return true;
}

// Decodes a block file holding width, height and pixels into an image.
// The data is the count's bytes, or what was read of them when the file was
// read only as far as the pixels go.
static bool decodeBlockPicture(const std::vector<uint8_t>& bytes, Image& image) {
  if (bytes.size() < 13 || bytes[0] != kBlockMark) return false;
  const uint64_t count = std::min<uint64_t>(readU32(bytes, 1), bytes.size() - 5);
  const std::vector<uint8_t> data(bytes.begin() + 5, bytes.begin() + 5 + std::ptrdiff_t(count));
  if (data.size() < 8) return false;  // a count too short for the width and height
  const uint64_t width = readU32(data, 0), height = readU32(data, 4);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  if (8 + width * height * 4 > data.size()) return false;
  image.width = int(width);
  image.height = int(height);
  image.pixels.resize(width * height);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = readU32(data, 8 + 4 * i) & 0xFFFFFF;
  return true;
}

// Decodes picture bytes of either kind, known by the first byte.
bool decodePicture(const std::vector<uint8_t>& bytes, Image& image) {
  if (!bytes.empty() && bytes[0] == 'B') return decodeBmp(bytes, image);
  if (!bytes.empty() && bytes[0] == kBlockMark) return decodeBlockPicture(bytes, image);
  if (isPngBytes(bytes)) return decodePng(bytes, image);
  return false;
}


// Decodes BMP bytes into an image; false (image emptied) when malformed.
bool decodeBmp(const std::vector<uint8_t>& bytes, Image& image) {
  image = Image{};
  BmpLayout lay;
  if (!readBmpLayout(bytes, lay)) return false;
  image.width = int(lay.width);
  image.height = int(lay.height);
  image.pixels.resize(size_t(lay.width) * size_t(lay.height));
  for (int64_t y = 0; y < lay.height; ++y) {
    const int64_t fileRow = lay.topDown ? y : lay.height - 1 - y;
    const uint8_t* row = bytes.data() + lay.offset + uint64_t(fileRow) * lay.stride;
    uint32_t* out = image.pixels.data() + size_t(y) * size_t(lay.width);
    for (int64_t x = 0; x < lay.width; ++x) out[x] = bmpPixel(lay, row, x);
  }
  return true;
}

// Loads a picture file onto the drawn page at (0, 0); false on failure.
bool loadPicture(const std::string& path) {
  Image image;
  if (!loadPictureImage(path, image)) return false;
  drawImage(image, 0, 0);
  return true;
}

// Loads a picture file into an image; false (image emptied) on failure.
bool loadPictureImage(const std::string& path, Image& image) {
  image = Image{};
  std::vector<uint8_t> bytes;
  bool ok = readFilePrefix(path, kPictureHead, bytes);
  const uint64_t size = ok ? pictureBytes(bytes) : 0;
  if (size > bytes.size()) ok = readFilePrefix(path, size, bytes);
  if (!ok || size == 0 || !decodePicture(bytes, image)) {
    image = Image{};
    return false;
  }
  return true;
}

// Reads a block file back, at most maxBytes of its data; false when missing or malformed.
bool readBlockFile(const std::string& path, std::vector<uint8_t>& data, uint64_t maxBytes) {
  data.clear();
  std::vector<uint8_t> bytes;
  if (!readFilePrefix(path, 5, bytes) || bytes.size() < 5 || bytes[0] != kBlockMark) return false;
  const uint64_t count = std::min<uint64_t>(readU32(bytes, 1), maxBytes);
  if (!readFilePrefix(path, 5 + count, bytes) || bytes.size() < 5 + count) return false;
  data.assign(bytes.begin() + 5, bytes.end());
  return true;
}

}  // namespace kelp
