// The field painters: one row loop per (colour family, zoom level), run on
// the worker pool, and the builder of the object overlay's pixels. They
// write 32-bit pixels straight through a page pointer, 1280 words a row.
#pragma once

#include <cstdint>

namespace kelp {

constexpr int kViewWidth = 1280;   // pixels
constexpr int kViewHeight = 720;   // pixels
constexpr int kViewTop = 53;       // screen row of the view's top pixel row

// Paints the view from a field plane in the current colour mode and zoom
// level; out is the view's top-left pixel, cell (row0, col0) its first cell.
void paintField(const float* plane, int row0, int col0, uint32_t* out);
// Writes the object overlay's pixels from the IndexMap: the mask colour
// where a cell holds indexFill, else a level of the colour unit.
void paintOverlay(int row0, int col0, uint32_t unit, uint32_t* out);

}  // namespace kelp
