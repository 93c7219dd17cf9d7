// A summary of the two maps per tile of 32 rows by 256 columns: whether
// every cell of the tile has damping exactly 1 and one single index value.
// On such plain tiles the sweep reads only the two field planes. With the
// matched layer as border the kernels sweep only the cells inside the frame,
// so each tile is summarised over those as well: the tiles that hold both
// the frozen outer ring and cells inside the frame are plain there. Every
// writer of the maps marks the rectangle it changed; stale tiles are
// summarised again before the next band of the sweep.
#pragma once

#include <cstdint>

#include "engine/pml.h"

namespace kelp {

constexpr int kTileRows = 32;      // rows per tile
constexpr int kTileCols = 256;     // columns per tile
constexpr int kTileGridRows = 224; // 7168 / 32
constexpr int kTileGridCols = 40;  // 10240 / 256

extern int sweepFastPath;       // 1 = plain tiles take the two-plane update
extern long tilesSummarised;    // tiles summarised since start (for the tests)

// Marks the tiles of an inclusive cell rectangle as changed (clamped to the grid).
void markMapsChanged(int rowMin, int rowMax, int colMin, int colMax);
// Marks every tile as changed.
void markAllMapsChanged();
// Whether any tile waits to be summarised.
bool mapsStale();
// Summarises every stale tile again.
void refreshStaleTiles();
// Whether the cells of a tile the kernels sweep with the current kind of
// border are plain (D = 1, one K); their K is stored in k.
inline bool tilePlain(int tileRow, int tileCol, float& k);

extern uint8_t tilePlainFlag[kTileGridRows][kTileGridCols];  // 1 = plain and up to date
extern float tileIndex[kTileGridRows][kTileGridCols];        // the single K of a plain tile
// The same over the tile's cells inside the frame (over the whole tile where it lies inside).
extern uint8_t tileInnerPlainFlag[kTileGridRows][kTileGridCols];
extern float tileInnerIndex[kTileGridRows][kTileGridCols];

inline bool tilePlain(int tileRow, int tileCol, float& k) {
  if (borderKind == kBorderPml) {
    k = tileInnerIndex[tileRow][tileCol];
    return tileInnerPlainFlag[tileRow][tileCol] != 0;
  }
  k = tileIndex[tileRow][tileCol];
  return tilePlainFlag[tileRow][tileCol] != 0;
}

}  // namespace kelp
