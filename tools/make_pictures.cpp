// Draws the program's own pictures into <runtime dir>/datas/: the 52 toolbar
// button bitmaps (24 x 24 BMP files in boutons/), the background fnd.bmm
// (status strip, toolbar band, close mark, panel strip) and the about
// picture about.bml (0xFF00FF where the field shows through). Everything is
// drawn with the platform's shapes and text on a headless page, then saved
// with the small BMP writer below.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/version.h"
#include "platform/headless.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

constexpr uint32_t kFace = 0xD4D0C8;    // button face and toolbar band
constexpr uint32_t kLight = 0xFFFFFF;   // bevel, lit edges
constexpr uint32_t kShade = 0x808080;   // bevel, shaded edges
constexpr uint32_t kInk = 0x202020;     // lines of the symbols
constexpr uint32_t kRed = 0xC01010;
constexpr uint32_t kBlue = 0x1040C0;
constexpr uint32_t kGreen = 0x10A030;
constexpr uint32_t kYellow = 0xF0C020;
constexpr uint32_t kStrip = 0x230000;   // status and panel strips

// Writes an image as a 24-bit bottom-up BMP file; false on failure.
bool writeBmp(const std::string& path, const Image& image) {
  const int rowBytes = (image.width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes * image.height);
  std::vector<uint8_t> b(54 + dataSize, 0);
  auto u32 = [&](int at, uint32_t v) { for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k)); };
  b[0] = 'B';
  b[1] = 'M';
  u32(2, 54 + dataSize);
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<uint32_t>(image.width));
  u32(22, static_cast<uint32_t>(image.height));
  b[26] = 1;
  b[28] = 24;
  u32(34, dataSize);
  u32(38, 2835);
  u32(42, 2835);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &b[54 + static_cast<size_t>(image.height - 1 - y) * rowBytes];
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
      row[3 * x] = uint8_t(p);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p >> 16);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// Draws a text with the 8 x 8 glyphs, scaled, with no background.
void drawText(int x, int y, const std::string& text, uint32_t colour, int scale = 1) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* g = glyphOf(static_cast<unsigned char>(text[i]));
    const int gx = x + static_cast<int>(i) * 8 * scale;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (g[r] & (0x80 >> c)) fillRect(gx + c * scale, y + r * scale, gx + c * scale + scale - 1, y + r * scale + scale - 1, colour);
  }
}

// Draws a small text of 3 x 5 pixel letters (digits, a few capitals and signs).
void drawTiny(int x, int y, const std::string& text, uint32_t colour) {
  struct Letter { char c; uint16_t bits; };  // 15 bits, rows of 3 from the top
  static const Letter letters[] = {
      {'0', 0x7B6F}, {'1', 0x2C97}, {'2', 0x73E7}, {'A', 0x2BED}, {'M', 0x5FED}, {'F', 0x79E4},
      {'B', 0x6BAE}, {'P', 0x7BE4}, {'T', 0x7492}, {'=', 0x0E38}, {'N', 0x6B6D}, {'V', 0x5B6A},
      {'C', 0x7927}, {'O', 0x7B6F}, {'X', 0x5AAD}};
  for (char ch : text) {
    for (const Letter& l : letters) {
      if (l.c != ch) continue;
      for (int k = 0; k < 15; ++k)
        if (l.bits & (0x4000 >> k)) setPixel(x + k % 3, y + k / 3, colour);
    }
    x += 4;
  }
}

// Draws a thick line as three parallel thin ones.
void thickLine(int x0, int y0, int x1, int y1, uint32_t colour) {
  drawLine(x0, y0, x1, y1, colour);
  drawLine(x0 + 1, y0, x1 + 1, y1, colour);
  drawLine(x0, y0 + 1, x1, y1 + 1, colour);
}

// Draws an arc of a circle between two angles in degrees (0 = right, 90 = down).
void drawArc(double cx, double cy, double r, double a0, double a1, uint32_t colour) {
  for (double a = a0; a <= a1; a += 2.0) {
    const double t = a * 0.0174532925199433;
    setPixel(static_cast<int>(std::lround(cx + r * std::cos(t))), static_cast<int>(std::lround(cy + r * std::sin(t))), colour);
  }
}

// Blends two colours, t = 0 gives a and 1 gives b.
uint32_t mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const double ca = (a >> s) & 255, cb = (b >> s) & 255;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << s;
  }
  return out;
}

// Fills the 22 x 22 inside of an icon with wave rings coloured by a colour function of the level -1..1.
void waveRings(uint32_t (*colourOf)(double)) {
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 22; ++x) {
      const double r = std::hypot(x - 11.5, y - 11.5);
      setPixel(x, y, colourOf(std::cos(r * 0.9) * std::exp(-r / 14)));
    }
}

uint32_t greyLevel(double v) { return mix(0x000000, 0xFFFFFF, 0.5 + 0.5 * v); }
uint32_t redBlueLevel(double v) { return v >= 0 ? mix(0, 0xFF2020, v) : mix(0, 0x2040FF, -v); }
uint32_t redGreenLevel(double v) { return v >= 0 ? mix(0, 0xFF2020, v) : mix(0, 0x20E040, -v); }
uint32_t redPowerLevel(double v) { return mix(0, 0xFF3010, v * v); }
uint32_t multiLevel(double v) {
  static const uint32_t steps[] = {0x000000, 0x0D3340, 0x1A00A0, 0xD90020, 0xFE0000, 0xFEFE00, 0x00FF00, 0xFFFFFF};
  const double p = std::min(0.999, v * v) * 7;
  const int i = static_cast<int>(p);
  return mix(steps[i], steps[i + 1], p - i);
}

// Draws the common button face: a raised grey square.
void face() {
  fillRect(0, 0, 23, 23, kFace);
  drawLine(1, 1, 22, 1, kLight);
  drawLine(1, 1, 1, 22, kLight);
  drawLine(1, 22, 22, 22, kShade);
  drawLine(22, 1, 22, 22, kShade);
}

// Draws a point with rings around (cx, cy).
void pointWithRings(int cx, int cy, int rings, uint32_t colour) {
  fillCircle(cx, cy, 2, kRed);
  for (int k = 1; k <= rings; ++k) drawCircle(cx, cy, 2 + 3 * k, mix(colour, kFace, 0.25 * (k - 1)));
}

// Draws a right-pointing arrow from x0 to x1 on row y.
void arrowRight(int x0, int x1, int y, uint32_t colour) {
  fillRect(x0, y - 1, x1 - 4, y + 1, colour);
  for (int k = 0; k <= 4; ++k) drawLine(x1 - 4 + k, y - 4 + k, x1 - 4 + k, y + 4 - k, colour);
}

// Draws a vertical arrow at column x from y0 towards y1.
void arrowVertical(int x, int y0, int y1, uint32_t colour) {
  const int d = y1 > y0 ? 1 : -1;
  fillRect(x - 1, std::min(y0, y1 - 4 * d), x + 1, std::max(y0, y1 - 4 * d), colour);
  for (int k = 0; k <= 4; ++k) drawLine(x - 4 + k, y1 - (4 - k) * d, x + 4 - k, y1 - (4 - k) * d, colour);
}

// Draws a stack of three squares for the order buttons.
void stackedSquares() {
  fillRect(3, 3, 12, 12, 0xA0A0E0);
  drawRect(3, 3, 12, 12, kInk);
  fillRect(6, 6, 15, 15, 0x60C060);
  drawRect(6, 6, 15, 15, kInk);
  fillRect(9, 9, 18, 18, 0xE08060);
  drawRect(9, 9, 18, 18, kInk);
}

// Draws a camera body with its lens.
void camera(int dy) {
  fillRect(3, 7 + dy, 20, 17 + dy, 0x404040);
  fillRect(7, 5 + dy, 12, 7 + dy, 0x404040);
  fillRect(16, 8 + dy, 18, 9 + dy, kYellow);
  fillCircle(11, 12 + dy, 4, 0x101010);
  fillCircle(11, 12 + dy, 3, 0x3060A0);
  setPixel(10, 11 + dy, kLight);
}

// Draws a strip of film with its perforations.
void filmStrip() {
  fillRect(2, 4, 21, 19, 0x303030);
  for (int x = 3; x <= 19; x += 4) {
    fillRect(x, 5, x + 1, 6, kLight);
    fillRect(x, 17, x + 1, 18, kLight);
  }
  fillRect(4, 8, 19, 15, 0x8090A0);
}

// Draws one button's symbol over its face.
void drawIcon(int i) {
  face();
  switch (i) {
    case 0:  // new project: a blank page with a folded corner
      fillRect(6, 3, 17, 20, kLight);
      drawLine(6, 3, 14, 3, kInk); drawLine(6, 3, 6, 20, kInk); drawLine(6, 20, 17, 20, kInk);
      drawLine(17, 6, 17, 20, kInk); drawLine(14, 3, 17, 6, kInk); drawLine(14, 3, 14, 6, kInk); drawLine(14, 6, 17, 6, kInk);
      fillCircle(17, 17, 3, kYellow);
      break;
    case 1:  // open: a folder
      fillRect(3, 6, 10, 8, 0xC09020);
      fillRect(3, 8, 20, 18, 0xE0B030);
      drawRect(3, 8, 20, 18, 0x806010);
      for (int k = 0; k < 9; ++k) drawLine(5 + k / 2, 18 - k + 0, 21, 18 - k, k == 8 ? 0x806010 : 0xF0D060);
      break;
    case 2:  // save: a floppy disk
      fillRect(4, 4, 19, 19, kBlue);
      fillRect(7, 4, 16, 9, 0xE0E0E0);
      fillRect(13, 5, 15, 8, kBlue);
      fillRect(6, 12, 17, 19, kLight);
      drawLine(8, 14, 15, 14, kShade); drawLine(8, 16, 15, 16, kShade);
      drawRect(4, 4, 19, 19, 0x102060);
      break;
    case 4:  // reset: a zero inside an arrow turning back
      drawText(8, 8, "0", kInk);
      drawArc(11.5, 11.5, 8, -60, 240, kRed);
      drawArc(11.5, 11.5, 7, -60, 240, kRed);
      for (int k = 0; k <= 3; ++k) drawLine(3 + k, 4 + k, 9 - k, 4 + k, kRed);
      break;
    case 5:  // pause / resume: two bars and a play triangle
      fillRect(5, 6, 7, 17, kInk);
      fillRect(10, 6, 12, 17, kInk);
      for (int k = 0; k <= 5; ++k) drawLine(15 + k, 6 + k, 15 + k, 17 - k, kGreen);
      break;
    case 6:  // scanning rate: a speed dial
      fillCircle(12, 15, 9, kLight);
      drawCircle(12, 15, 9, kInk);
      fillRect(0, 16, 23, 23, kFace);
      drawLine(1, 16, 1, 22, kLight);
      drawLine(1, 22, 22, 22, kShade);
      drawLine(22, 1, 22, 22, kShade);
      drawLine(3, 15, 21, 15, kInk);
      for (int a = 190; a <= 350; a += 32) drawArc(12, 15, 7, a, a, kInk);
      thickLine(12, 14, 18, 9, kRed);
      fillCircle(12, 15, 2, kInk);
      break;
    case 8:  // grid on/off: grid dots
      fillRect(3, 3, 20, 20, 0x102030);
      for (int y = 4; y <= 20; y += 4)
        for (int x = 4; x <= 20; x += 4) setPixel(x, y, kLight);
      break;
    case 9:  // draw objects: outlined shapes over the field
      fillRect(3, 3, 20, 20, 0x102030);
      drawCircle(9, 9, 4, 0x80FF80);
      drawLine(12, 19, 20, 19, 0xFFFF60); drawLine(12, 19, 16, 12, 0xFFFF60); drawLine(16, 12, 20, 19, 0xFFFF60);
      drawLine(4, 20, 10, 14, 0x80C0FF);
      break;
    case 10: waveRings(greyLevel); break;
    case 11: waveRings(redBlueLevel); break;
    case 12: waveRings(redGreenLevel); break;
    case 13: waveRings(redPowerLevel); break;
    case 14: waveRings(multiLevel); break;
    case 15:  // multicolour palette: a painter's palette
      fillCircle(12, 12, 9, 0xE8C890);
      drawCircle(12, 12, 9, 0x806040);
      fillCircle(15, 16, 2, kFace);
      fillCircle(8, 8, 2, 0xFE0000); fillCircle(13, 6, 2, 0xFEFE00); fillCircle(17, 10, 2, 0x00C000);
      fillCircle(7, 14, 2, 0x1A00A0);
      break;
    case 16:  // reduce brightness: a dim round button
      fillCircle(11, 11, 9, 0x303030);
      drawCircle(11, 11, 9, kInk);
      fillRect(7, 10, 15, 12, kLight);
      break;
    case 17:  // increase brightness: a bright sun
      for (int a = 0; a < 360; a += 45) {
        const double t = a * 0.0174532925199433;
        drawLine(11 + int(std::lround(7 * std::cos(t))), 11 + int(std::lround(7 * std::sin(t))),
                 11 + int(std::lround(10 * std::cos(t))), 11 + int(std::lround(10 * std::sin(t))), 0xE0A000);
      }
      fillCircle(11, 11, 6, 0xFFF060);
      drawCircle(11, 11, 6, 0xC08000);
      fillRect(8, 10, 14, 12, kInk); fillRect(10, 8, 12, 14, kInk);
      break;
    case 19:  // copy: two overlapping sheets
      fillRect(4, 4, 13, 15, kLight); drawRect(4, 4, 13, 15, kInk);
      fillRect(10, 8, 19, 19, kLight); drawRect(10, 8, 19, 19, kInk);
      drawLine(12, 11, 17, 11, kShade); drawLine(12, 13, 17, 13, kShade); drawLine(12, 15, 17, 15, kShade);
      break;
    case 20:  // delete: scissors
      thickLine(6, 4, 14, 14, kInk);
      thickLine(16, 4, 8, 14, kInk);
      drawCircle(7, 17, 3, kRed); drawCircle(7, 17, 2, kRed);
      drawCircle(16, 17, 3, kRed); drawCircle(16, 17, 2, kRed);
      break;
    case 22: arrowRight(4, 19, 11, kGreen); break;
    case 23: pointWithRings(11, 11, 3, kBlue); break;  // point source
    case 24:  // line source: a line with plane fronts
      fillRect(4, 10, 19, 12, kRed);
      for (int k = 1; k <= 3; ++k) {
        drawLine(4, 10 - 3 * k, 19, 10 - 3 * k, mix(kBlue, kFace, 0.25 * (k - 1)));
        drawLine(4, 12 + 3 * k, 19, 12 + 3 * k, mix(kBlue, kFace, 0.25 * (k - 1)));
      }
      break;
    case 25:  // circular source: dots on a ring
      drawCircle(11, 11, 4, mix(kBlue, kFace, 0.4));
      drawCircle(11, 11, 9, kBlue);
      for (int a = 0; a < 360; a += 45) {
        const double t = a * 0.0174532925199433;
        fillCircle(11 + int(std::lround(6.5 * std::cos(t))), 11 + int(std::lround(6.5 * std::sin(t))), 1, kRed);
      }
      break;
    case 26:  // lateral motion: a source with a double arrow
      pointWithRings(11, 8, 1, kBlue);
      drawLine(3, 18, 20, 18, kInk); drawLine(3, 17, 20, 17, kInk);
      for (int k = 1; k <= 3; ++k) { drawLine(3 + k, 17 - k, 3 + k, 18 + k, kInk); drawLine(20 - k, 17 - k, 20 - k, 18 + k, kInk); }
      break;
    case 27:  // rotating source: a source on a turning arrow
      drawArc(11, 12, 8, 0, 290, kInk);
      drawArc(11, 12, 7, 0, 290, kInk);
      for (int k = 0; k <= 3; ++k) drawLine(17 + k, 6 - k + 3, 17 + k, 6 + k + 3, kInk);
      fillCircle(19, 12, 2, kRed);
      fillCircle(11, 12, 1, kInk);
      break;
    case 28:  // offset: a step in a baseline
      drawLine(3, 17, 9, 17, kInk); drawLine(3, 18, 9, 18, kInk);
      fillRect(9, 6, 10, 18, kRed);
      drawLine(10, 6, 20, 6, kRed); drawLine(10, 7, 20, 7, kRed);
      drawLine(3, 12, 20, 12, kShade);
      break;
    case 29:  // AM: a wave in a swelling envelope
    case 30:  // FM: a wave that tightens
      drawTiny(i == 29 ? 7 : 8, 3, i == 29 ? "AM" : "FM", kInk);
      for (int x = 2; x <= 21; ++x) {
        const double u = (x - 2) / 19.0;
        const double y = i == 29 ? 4.0 * std::sin(u * 3.14159) * std::sin(u * 25)
                                 : 4.0 * std::sin(u * u * 40);
        const double yn = i == 29 ? 4.0 * std::sin((u + 1 / 19.0) * 3.14159) * std::sin((u + 1 / 19.0) * 25)
                                  : 4.0 * std::sin((u + 1 / 19.0) * (u + 1 / 19.0) * 40);
        drawLine(x, 15 + int(std::lround(y)), x + (x < 21), 15 + int(std::lround(yn)), kRed);
      }
      break;
    case 31:  // parabolic mirror with its focus and rays
      for (int y = 3; y <= 20; ++y) {
        const double d = (y - 11.5) / 8.5;
        const int x = 5 + int(std::lround(9 * d * d));
        fillRect(x, y, x + 1, y, kInk);
      }
      fillCircle(9, 11, 1, kRed);
      drawLine(20, 6, 10, 6, kBlue); drawLine(20, 17, 10, 17, kBlue);
      break;
    case 32:  // circular surface: a graded disc
      for (int r = 9; r >= 0; --r) fillCircle(11, 11, r, mix(0x4080C0, 0xE0F0FF, 1.0 - r / 9.0));
      drawCircle(11, 11, 9, 0x204060);
      break;
    case 33:  // plane surface: a graded layer
      for (int y = 8; y <= 15; ++y) drawLine(2, y, 21, y, mix(0x4080C0, 0xC0E0FF, (y - 8) / 7.0));
      drawLine(2, 8, 21, 8, 0x204060); drawLine(2, 15, 21, 15, 0x204060);
      drawLine(6, 2, 9, 8, kRed); drawLine(9, 8, 12, 15, kRed); drawLine(12, 15, 15, 21, kRed);
      break;
    case 34:  // prism with a bent ray
      for (int y = 5; y <= 19; ++y) {
        const int half = (y - 5) * 8 / 14;
        drawLine(12 - half, y, 12 + half, y, 0xA0D0F0);
      }
      drawLine(12, 5, 4, 19, kInk); drawLine(12, 5, 20, 19, kInk); drawLine(4, 19, 20, 19, kInk);
      drawLine(1, 15, 8, 12, kRed); drawLine(8, 12, 15, 12, kRed); drawLine(15, 12, 22, 17, kRed);
      break;
    case 35:  // import a BMP mask: a picture frame
      fillRect(3, 3, 20, 17, 0x80C0F0);
      fillCircle(15, 7, 2, kYellow);
      for (int k = 0; k <= 6; ++k) drawLine(4 + k, 16 - k, 16 - k, 16 - k, 0x208040);
      drawRect(3, 3, 20, 17, kInk);
      drawTiny(6, 18, "BMP", kInk);
      break;
    case 36:  // attenuation area: a hatched band that swallows the waves
      for (int y = 3; y <= 20; ++y)
        for (int x = 12; x <= 20; ++x) setPixel(x, y, (x + y) % 4 == 0 ? 0x303030 : 0x707070);
      drawRect(12, 3, 20, 20, kInk);
      for (int x = 2; x < 20; ++x) {
        auto wave = [](int u) { return 11.5 + 6.0 * std::sin(u * 0.8) * (u < 12 ? 1.0 : std::exp(-(u - 12) / 2.0)); };
        drawLine(x, int(std::lround(wave(x))), x + 1, int(std::lround(wave(x + 1))), x < 12 ? kRed : 0xFF9090);
      }
      break;
    case 37: stackedSquares(); arrowVertical(18, 12, 2, kGreen); break;
    case 38: stackedSquares(); arrowVertical(18, 10, 21, kRed); break;
    case 40:  // observer: an eye
      for (int x = 2; x <= 21; ++x) {
        const double h = 6.0 * std::sin((x - 2) / 19.0 * 3.14159);
        drawLine(x, 11 - int(std::lround(h)), x, 12 + int(std::lround(h)), kLight);
        setPixel(x, 11 - int(std::lround(h)), kInk);
        setPixel(x, 12 + int(std::lround(h)), kInk);
      }
      fillCircle(11, 11, 4, 0x3070B0);
      fillCircle(11, 11, 2, 0x000000);
      setPixel(10, 10, kLight);
      break;
    case 42:  // reaction index: n = with a ray bending
      drawText(3, 3, "n", kInk);
      drawTiny(12, 5, "=", kInk);
      drawLine(3, 21, 11, 15, kRed); drawLine(11, 15, 20, 13, kRed);
      drawLine(2, 15, 21, 15, kBlue);
      break;
    case 43:  // attenuation coefficient: a dying wave
      for (int x = 2; x <= 21; ++x) {
        const double y = 8.0 * std::exp(-(x - 2) / 6.0) * std::cos((x - 2) * 0.9);
        const double yn = 8.0 * std::exp(-(x - 1) / 6.0) * std::cos((x - 1) * 0.9);
        drawLine(x, 12 - int(std::lround(y)), x + (x < 21), 12 - int(std::lround(yn)), kRed);
      }
      drawLine(2, 12, 21, 12, kShade);
      break;
    case 44:  // Doppler: fronts crowded ahead of a moving source
      for (int k = 1; k <= 3; ++k) drawCircle(16 - 2 * k, 11, 3 * k, mix(kBlue, kFace, 0.2 * (k - 1)));
      fillCircle(16, 11, 2, kRed);
      break;
    case 46: camera(0); break;
    case 47:  // auto-captures: a camera with a repeat sign
      camera(-3);
      fillCircle(17, 17, 4, kLight);
      drawCircle(17, 17, 4, kInk);
      drawLine(17, 17, 17, 14, kInk);
      drawLine(17, 17, 19, 17, kRed);
      break;
    case 48: filmStrip(); fillCircle(11, 11, 3, 0xE00000); break;
    case 49: filmStrip(); fillRect(8, 9, 14, 14, 0x101010); break;
    case 51:  // about: an i in a blue disc
      fillCircle(11, 11, 9, kBlue);
      drawCircle(11, 11, 9, 0x102060);
      fillRect(10, 5, 12, 7, kLight);
      fillRect(10, 9, 12, 17, kLight);
      fillRect(9, 17, 13, 17, kLight);
      break;
    default:  // separator: the plain band
      fillRect(0, 0, 23, 23, kFace);
      break;
  }
}

// Draws and writes the 52 button bitmaps.
void makeButtons(const std::string& root) {
  for (int i = 0; i < kToolbarButtons; ++i) {
    setDrawPage(2);
    drawIcon(i);
    Image image;
    grabImage(image, 0, 0, 24, 24);
    writeBmp(root + toolbarBitmapName(i), image);
  }
}

// Draws the close mark at the exit hot spot.
void closeMark(int cx, int cy) {
  fillCircle(cx, cy, 7, 0xA01818);
  drawCircle(cx, cy, 7, 0xE06060);
  for (int k = -3; k <= 3; ++k) {
    fillRect(cx + k, cy + k, cx + k + 1, cy + k, kLight);
    fillRect(cx + k, cy - k, cx + k + 1, cy - k, kLight);
  }
}

// Draws and writes the background: status strip, toolbar band, view, panel strip.
void makeBackground(const std::string& root) {
  setDrawPage(0);
  clearPage(0x000000);
  fillRect(0, 0, 1279, 19, kStrip);
  fillRect(0, 20, 1279, 52, kFace);
  drawLine(0, 20, 1279, 20, kLight);
  drawLine(0, 52, 1279, 52, kShade);
  drawLine(0, 19, 1279, 19, 0x5A1010);
  drawRect(14, 22, 1265, 49, kShade);
  closeMark(1269, 8);
  fillRect(0, 773, 1279, 818, kStrip);
  drawLine(0, 773, 1279, 773, 0x5A1010);
  Image image;
  grabImage(image, 0, 0, kScreenWidth, kScreenHeight);
  writeBmp(root + "/datas/fnd.bmm", image);
}

// Draws lines of text from a row, 12 pixels apart; returns the row after them.
int textLines(int x, int y, const std::vector<std::string>& lines, uint32_t colour) {
  for (const std::string& l : lines) {
    drawText(x, y, l, colour);
    y += 12;
  }
  return y;
}

// Draws and writes the about picture with the mask colour around its rounded panel.
void makeAbout(const std::string& root) {
  constexpr int w = 602, h = 440, r = 18;
  setDrawPage(2);
  fillRect(0, 0, w - 1, h - 1, kMaskColour);
  fillRect(r, 0, w - 1 - r, h - 1, 0x101830);
  fillRect(0, r, w - 1, h - 1 - r, 0x101830);
  for (int cx : {r, w - 1 - r})
    for (int cy : {r, h - 1 - r}) fillCircle(cx, cy, r, 0x101830);
  for (int x = 20; x < w - 20; ++x)  // a wave along the title
    for (int k = 0; k < 2; ++k) setPixel(x, 70 + k + int(std::lround(5 * std::sin(x * 0.06))), mix(0x2060C0, 0x60E0FF, 0.5 + 0.5 * std::sin(x * 0.02)));
  drawText(32, 20, "KELP", 0xFFFFFF, 4);
  drawText(170, 22, kelp::kVersion, 0x60E0FF, 2);
  drawText(170, 44, "waves in two dimensions, 10000 x 7000 cells", 0xC0D0E0);
  int y = textLines(32, 90, {"Place sources, mirrors, lenses, prisms, absorbing areas and a probe,",
                             "and watch the field move live in five colour modes. Save projects,",
                             "capture the whole grid as a picture or record the view as a movie."},
                    0xFFFFFF);
  drawText(32, y + 10, "Mouse", 0xFFD060, 2);
  y = textLines(32, y + 32, {"wheel                 zoom in about the pointer, or out",
                             "left drag a handle    move the selected objects",
                             "right drag a handle   turn the current object",
                             "left drag elsewhere   select the objects in a rectangle",
                             "right drag elsewhere  move the view",
                             "click a panel value   edit it",
                             "toolbar               point at a button to read what it does"},
                0xFFFFFF);
  drawText(32, y + 10, "Keys", 0xFFD060, 2);
  textLines(32, y + 32, {"arrows                scroll the view by 128 cells",
                         "Space                 make the next object current",
                         "Delete                delete the selected objects",
                         "Ctrl+Z / Ctrl+Y       undo / redo an edit of the scene",
                         "P                     write the probe's samples to probe<step>.csv",
                         "T / Shift+T           write the scene as text / read a text scene",
                         "L                     listen to the probe, one step a sample",
                         "B                     switch the border: ramp or matched layer",
                         "Shift+Begin a movie   record an MP4 (H.264) instead of an AVI",
                         "Shift+Full capture    capture the grid as PNG instead of BMP",
                         "Esc                   leave the program, the scene saved as autosave"},
            0xFFFFFF);
  drawText(w - 32 - 8 * 32, h - 22, "Click in the view to close this.", 0x8090A0);
  Image image;
  grabImage(image, 0, 0, w, h);
  writeBmp(root + "/datas/about.bml", image);
}

}  // namespace
}  // namespace kelp

// Draws every picture into the run-time folder named on the command line.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kelp_make_pictures <runtime dir>\n");
    return 2;
  }
  const std::string root = argv[1];
  kelp::headlessReset();  // the pages live in memory; nothing is shown
  kelp::openScreen(kelp::kScreenWidth, kelp::kScreenHeight, kelp::kPageCount, "pictures");
  kelp::makeButtons(root);
  kelp::makeBackground(root);
  kelp::makeAbout(root);
  return 0;
}
