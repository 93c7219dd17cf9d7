// Draws the program's icon for the menu entry: the rings of two coherent
// sources meeting in a rounded square, in the red-and-green colours of the
// amplitude view, written as icons/kelp.png (128 x 128, 8-bit RGBA) below
// the folder given. The PNG is written with stored (uncompressed) deflate
// blocks, which every reader takes, so that no image library is needed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 128;  // pixels

// CRC-32 of PNG chunks over a run of bytes.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends a 32-bit big-endian value.
void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Appends one chunk: length, type, data, CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBig32(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  putBig32(out, crc32(body.data(), body.size()));
}

// A zlib stream of stored blocks holding the bytes.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;  // Adler-32
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBig32(z, (b << 16) | a);
  return z;
}

// The colour of one pixel, 0xAARRGGBB.
uint32_t iconPixel(int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  // The rounded square: corners of radius 24, edges softened over a pixel.
  const double r = 24, lo = 4 + r, hi = kSide - 4 - r;
  const double dx = cx < lo ? lo - cx : (cx > hi ? cx - hi : 0);
  const double dy = cy < lo ? lo - cy : (cy > hi ? cy - hi : 0);
  const double outside = std::sqrt(dx * dx + dy * dy) - r;
  const double alpha = std::clamp(0.5 - outside, 0.0, 1.0);
  if (alpha <= 0) return 0;
  // Two sources on the lower left and upper right; the sum of their waves.
  const double d1 = std::hypot(cx - 34, cy - 92), d2 = std::hypot(cx - 94, cy - 36);
  const double wave = std::cos(d1 * 0.42) / std::sqrt(1 + d1 / 12) + std::cos(d2 * 0.42) / std::sqrt(1 + d2 / 12);
  const double level = std::clamp(wave * 0.8, -1.0, 1.0);
  int red = 16, green = 24, blue = 48;
  if (level > 0) red += int(level * 230);
  else green += int(-level * 220);
  blue += int(std::fabs(level) * 40);
  for (const double d : {d1, d2})
    if (d < 5) red = green = blue = 255;  // the sources themselves
  return (uint32_t(alpha * 255 + 0.5) << 24) | (uint32_t(std::min(red, 255)) << 16) |
         (uint32_t(std::min(green, 255)) << 8) | uint32_t(std::min(blue, 255));
}

// The PNG bytes of the icon.
std::vector<uint8_t> iconPng() {
  std::vector<uint8_t> raw;
  for (int y = 0; y < kSide; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < kSide; ++x) {
      const uint32_t p = iconPixel(x, y);
      for (int shift : {16, 8, 0, 24}) raw.push_back(uint8_t(p >> shift));
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBig32(header, kSide);
  putBig32(header, kSide);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", storedZlib(raw));
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_icon ROOT\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/icons";
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> png = iconPng();
  FILE* f = std::fopen((folder + "/kelp.png").c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f != nullptr && std::fclose(f) != 0) return 1;
  return ok ? 0 : 1;
}
