// Helpers of the rendering and panel tests: view pixels of the visible
// page, text read back through the glyph table, and a fixture that starts
// from the defaults with a cleared grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "../support.h"

namespace kelp {

// Pixel (x, y) of the visible page, y counted from the screen's top.
inline uint32_t screenPixel(int x, int y) { return pagePixelsOf(0)[y * kScreenWidth + x] & 0xFFFFFF; }
// Pixel (x, y) of the view, y counted from the view's top row.
inline uint32_t viewPixel(int x, int y) { return screenPixel(x, 53 + y); }

// Reads count characters of white text at text row, column of the visible page.
inline std::string textAt(int row, int column, int count) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    const int x0 = 8 * (column - 1 + n), y0 = 8 * (row - 1);
    char found = '?';
    for (int c = 32; c < 127 && found == '?'; ++c) {
      const uint8_t* glyph = glyphOf(static_cast<unsigned char>(c));
      bool same = true;
      for (int j = 0; j < 8 && same; ++j)
        for (int i = 0; i < 8 && same; ++i)
          same = ((glyph[j] & (0x80 >> i)) != 0) == (screenPixel(x0 + i, y0 + j) == 0xFFFFFF);
      if (same) found = static_cast<char>(c);
    }
    text += found;
  }
  return text;
}

// Every case starts from the defaults with a cleared grid and a black screen.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    for (int p = 0; p < kPageCount; ++p) {
      setDrawPage(p);
      clearPage(0);
    }
    setDrawPage(0);
  }
};

}  // namespace kelp
