// The screen: three pages of 1280 x 819 pixels (0x00RRGGBB) kept as plain
// buffers, the drawn and the visible page, pixels, lines, rectangles,
// circles, and images grabbed from and drawn onto the drawn page. The
// backend only ever sees the visible page when it is presented.
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/pacing.h"

namespace kelp {

namespace {

constexpr int kPagePixels = kScreenWidth * kScreenHeight;

uint32_t gPages[kPageCount][kPagePixels];  // the pages, rows top to bottom
int gDrawPage = 0;                         // page drawn on, 0..2
int gVisiblePage = 0;                      // page shown, 0..2

// Keeps a page number within 0 .. kPageCount - 1.
int clampPage(int page) { return std::clamp(page, 0, kPageCount - 1); }

// Sets a pixel of the drawn page that is known to be on the page.
inline void putPixel(int x, int y, uint32_t colour) {
  gPages[gDrawPage][y * kScreenWidth + x] = colour;
}

// Tells whether a point lies on the page.
inline bool onPage(int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight;
}

// Draws a horizontal run of pixels from x0 to x1 (included), clipped.
void drawSpan(int64_t x0, int64_t x1, int64_t y, uint32_t colour) {
  if (y < 0 || y >= kScreenHeight) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, kScreenWidth - 1);
  uint32_t* row = gPages[gDrawPage] + y * kScreenWidth;
  for (int64_t x = x0; x <= x1; ++x) row[x] = colour;
}

// Walks the Bresenham line from one point to another, both included.
void walkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
  const int64_t dx = std::llabs(x1 - x0);
  const int64_t dy = -std::llabs(y1 - y0);
  const int64_t sx = x0 < x1 ? 1 : -1;
  const int64_t sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    if (onPage(x0, y0)) putPixel(int(x0), int(y0), colour);
    if (x0 == x1 && y0 == y1) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

// Cuts a far-reaching line to the page grown by a margin; false when it
// misses the page entirely.
bool clipLine(double& x0, double& y0, double& x1, double& y1) {
  const double lo[2] = {-2.0, -2.0};
  const double hi[2] = {kScreenWidth + 1.0, kScreenHeight + 1.0};
  double t0 = 0.0, t1 = 1.0;
  const double p[2] = {x0, y0};
  const double d[2] = {x1 - x0, y1 - y0};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0.0) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return false;
      continue;
    }
    double ta = (lo[axis] - p[axis]) / d[axis];
    double tb = (hi[axis] - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  const double sx = x0, sy = y0;
  x0 = sx + t0 * d[0];
  y0 = sy + t0 * d[1];
  x1 = sx + t1 * d[0];
  y1 = sy + t1 * d[1];
  return true;
}

}  // namespace

// Opens the window (or the headless screen) with three cleared pages; "" or why not.
std::string openScreen(int width, int height, int pages, const std::string& title) {
  (void)pages;  // always kPageCount pages
  for (auto& page : gPages) std::fill(page, page + kPagePixels, 0u);
  gDrawPage = 0;
  gVisiblePage = 0;
  resetPacing();
  return backendOpen(width > 0 ? width : kScreenWidth, height > 0 ? height : kScreenHeight, title);
}

// Sets the window title.
void setWindowTitle(const std::string& title) { backendSetTitle(title); }

// Chooses the page drawn on.
void setDrawPage(int page) { gDrawPage = clampPage(page); }

// Chooses the page shown, and marks it for presenting.
void setVisiblePage(int page) {
  const int shown = clampPage(page);
  if (shown == gVisiblePage) return;
  gVisiblePage = shown;
  markScreenDirty();
}

// Returns the page drawn on.
int drawPage() { return gDrawPage; }

// Returns the page shown.
int visiblePage() { return gVisiblePage; }

// Returns the pixels of the drawn page.
uint32_t* pagePixels() { return gPages[gDrawPage]; }

// Returns the pixels of any page (clamped to the three pages).
uint32_t* pagePixelsOf(int page) { return gPages[clampPage(page)]; }

// Returns the screen width in pixels.
int screenWidth() { return kScreenWidth; }

// Returns the screen height in pixels.
int screenHeight() { return kScreenHeight; }

// Sets one pixel of the drawn page (clipped).
void setPixel(int x, int y, uint32_t colour) {
  if (onPage(x, y)) putPixel(x, y, colour);
}

// Reads one pixel of the drawn page (0 outside).
uint32_t getPixel(int x, int y) {
  return onPage(x, y) ? gPages[gDrawPage][y * kScreenWidth + x] : 0u;
}

// Draws a line between two points, both ends included.
void drawLine(int x0, int y0, int x1, int y1, uint32_t colour) {
  const int64_t reach = 1 << 16;  // lines within this box are walked whole
  auto near = [&](int v) { return v > -reach && v < reach; };
  if (near(x0) && near(y0) && near(x1) && near(y1)) {
    walkLine(x0, y0, x1, y1, colour);
    return;
  }
  double ax = x0, ay = y0, bx = x1, by = y1;
  if (!clipLine(ax, ay, bx, by)) return;
  walkLine(std::llround(ax), std::llround(ay), std::llround(bx), std::llround(by), colour);
}

// Draws a rectangle outline with both corners included.
void drawRect(int x0, int y0, int x1, int y1, uint32_t colour) {
  drawLine(x0, y0, x1, y0, colour);
  drawLine(x0, y1, x1, y1, colour);
  drawLine(x0, y0, x0, y1, colour);
  drawLine(x1, y0, x1, y1, colour);
}

// Fills a rectangle with both corners included (clipped).
void fillRect(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (y0 > y1) std::swap(y0, y1);
  const int top = std::max(y0, 0);
  const int bottom = std::min(y1, kScreenHeight - 1);
  for (int y = top; y <= bottom; ++y) drawSpan(x0, x1, y, colour);
}

// Draws a circle outline of radius r with the midpoint rule.
void drawCircle(int cx, int cy, int r, uint32_t colour) {
  if (r < 0) return;
  const int64_t x0 = cx, y0 = cy, rr = r;
  if (x0 + rr < 0 || y0 + rr < 0 || x0 - rr >= kScreenWidth || y0 - rr >= kScreenHeight) return;
  int64_t x = rr, y = 0, err = 1 - rr;
  while (x >= y) {
    const int64_t px[8] = {x0 + x, x0 - x, x0 + x, x0 - x, x0 + y, x0 - y, x0 + y, x0 - y};
    const int64_t py[8] = {y0 + y, y0 + y, y0 - y, y0 - y, y0 + x, y0 + x, y0 - x, y0 - x};
    for (int i = 0; i < 8; ++i)
      if (onPage(px[i], py[i])) putPixel(int(px[i]), int(py[i]), colour);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

// Fills a disc of radius r: every pixel with dx^2 + dy^2 <= r^2 + r.
void fillCircle(int cx, int cy, int r, uint32_t colour) {
  if (r < 0) return;
  const int64_t rr = r;
  const int64_t top = std::max<int64_t>(int64_t(cy) - rr, 0);
  const int64_t bottom = std::min<int64_t>(int64_t(cy) + rr, kScreenHeight - 1);
  const int64_t limit = rr * rr + rr;
  for (int64_t y = top; y <= bottom; ++y) {
    const int64_t dy = y - cy;
    int64_t half = int64_t(std::sqrt(double(limit - dy * dy)));
    while (half * half + dy * dy > limit) --half;
    while ((half + 1) * (half + 1) + dy * dy <= limit) ++half;
    drawSpan(int64_t(cx) - half, int64_t(cx) + half, y, colour);
  }
}

// Clears the drawn page to a colour.
void clearPage(uint32_t colour) {
  std::fill(gPages[gDrawPage], gPages[gDrawPage] + kPagePixels, colour);
}

// Copies a rectangle of the drawn page into an image; pixels off the page
// read as 0.
void grabImage(Image& image, int x, int y, int width, int height) {
  width = std::clamp(width, 0, kScreenWidth);
  height = std::clamp(height, 0, kScreenHeight);
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), 0u);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      image.pixels[size_t(j) * width + i] = getPixel(x + i, y + j);
}

// Draws an image opaque at (x, y) on the drawn page (clipped).
void drawImage(const Image& image, int x, int y) {
  if (image.pixels.size() < size_t(image.width) * size_t(std::max(image.height, 0))) return;
  const int i0 = std::max(0, -x), i1 = std::min(image.width, kScreenWidth - x);
  const int j0 = std::max(0, -y), j1 = std::min(image.height, kScreenHeight - y);
  if (i0 >= i1) return;
  for (int j = j0; j < j1; ++j) {
    const uint32_t* src = image.pixels.data() + size_t(j) * image.width;
    std::copy(src + i0, src + i1, gPages[gDrawPage] + (y + j) * kScreenWidth + x + i0);
  }
}

// Blends one channel of a pixel: (src * op + dst * (255 - op) + 127) / 255.
static inline uint32_t blendChannel(uint32_t src, uint32_t dst, int shift, uint32_t op) {
  const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
  return ((s * op + d * (255 - op) + 127) / 255) << shift;
}

// Draws an image blended with uniform opacity, skipping kMaskColour.
void drawImageBlend(const Image& image, int x, int y, int opacity) {
  drawImageBlendRows(image, x, y, opacity, 0, image.height);
}

// Draws image rows [rowBegin, rowEnd) blended; rows of one image may be drawn by several threads at once.
void drawImageBlendRows(const Image& image, int x, int y, int opacity, int rowBegin, int rowEnd) {
  if (image.pixels.size() < size_t(image.width) * size_t(std::max(image.height, 0))) return;
  const uint32_t op = uint32_t(std::clamp(opacity, 0, 255));
  const int i0 = std::max(0, -x), i1 = std::min(image.width, kScreenWidth - x);
  const int j0 = std::max({0, -y, rowBegin}), j1 = std::min({image.height, kScreenHeight - y, rowEnd});
  for (int j = j0; j < j1; ++j) {
    const uint32_t* src = image.pixels.data() + size_t(j) * image.width;
    uint32_t* row = gPages[gDrawPage] + (y + j) * kScreenWidth;
    for (int i = i0; i < i1; ++i) {
      const uint32_t s = src[i] & 0xFFFFFF;
      if (s == kMaskColour) continue;
      uint32_t& d = row[x + i];
      d = blendChannel(s, d, 16, op) | blendChannel(s, d, 8, op) | blendChannel(s, d, 0, op);
    }
  }
}

}  // namespace kelp
