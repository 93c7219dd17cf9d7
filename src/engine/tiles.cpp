// The per-tile summary of the maps. A stale tile is never plain, so the
// sweep can only take the two-plane update on a tile summarised since its
// last change; the summary itself reads the tile's K and D once.
#include "engine/tiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/field.h"

namespace kelp {

int sweepFastPath = 1;       // 0 or 1
long tilesSummarised = 0;    // count
uint8_t tilePlainFlag[kTileGridRows][kTileGridCols];
float tileIndex[kTileGridRows][kTileGridCols];
uint8_t tileInnerPlainFlag[kTileGridRows][kTileGridCols];
float tileInnerIndex[kTileGridRows][kTileGridCols];

static uint8_t tileStale[kTileGridRows][kTileGridCols];
static bool anyStale = false;
static std::vector<int> staleList;  // tile numbers being summarised

// Marks the tiles of a cell rectangle as changed.
void markMapsChanged(int rowMin, int rowMax, int colMin, int colMax) {
  rowMin = std::max(rowMin, 0), colMin = std::max(colMin, 0);
  rowMax = std::min(rowMax, kGridRows - 1), colMax = std::min(colMax, kGridCols - 1);
  if (rowMin > rowMax || colMin > colMax) return;
  for (int tr = rowMin / kTileRows; tr <= rowMax / kTileRows; ++tr)
    for (int tc = colMin / kTileCols; tc <= colMax / kTileCols; ++tc) {
      tileStale[tr][tc] = 1;
      tilePlainFlag[tr][tc] = 0;
      tileInnerPlainFlag[tr][tc] = 0;
    }
  anyStale = true;
}

// Marks every tile as changed.
void markAllMapsChanged() { markMapsChanged(0, kGridRows - 1, 0, kGridCols - 1); }

// Whether any tile waits to be summarised.
bool mapsStale() { return anyStale; }

// Whether every cell of rows [r0, r1) by columns [c0, c1) has D exactly 1
// and the K of the first; that K is stored in k.
static bool cellsPlain(int r0, int r1, int c0, int c1, float& k) {
  k = indexMap[cellIndex(r0, c0)];
  for (int r = r0; r < r1; ++r) {
    const size_t i0 = cellIndex(r, 0);
    bool rowPlain = true;
    for (int c = c0; c < c1; ++c) rowPlain &= (dampingMap[i0 + c] == 1.0f) & (indexMap[i0 + c] == k);
    if (!rowPlain) return false;
  }
  return true;
}

// Summarises one tile, over all its cells and over those inside the frame.
static void summariseTile(int t) {
  const int tr = t / kTileGridCols, tc = t % kTileGridCols;
  const int r0 = tr * kTileRows, r1 = r0 + kTileRows, c0 = tc * kTileCols, c1 = c0 + kTileCols;
  // Bit-equal K matters, not numeric equality: -0 and +0 give the same products here.
  float k;
  const bool plain = cellsPlain(r0, r1, c0, c1, k);
  tileIndex[tr][tc] = k;
  tilePlainFlag[tr][tc] = plain ? 1 : 0;
  const int ir0 = std::max(r0, kInnerRowMin), ir1 = std::min(r1, kInnerRowMax + 1);
  const int ic0 = std::max(c0, kInnerColMin), ic1 = std::min(c1, kInnerColMax + 1);
  const bool cut = ir0 < ir1 && ic0 < ic1 && (ir0 != r0 || ir1 != r1 || ic0 != c0 || ic1 != c1);
  const bool innerPlain = cut ? cellsPlain(ir0, ir1, ic0, ic1, k) : plain;
  tileInnerIndex[tr][tc] = k;
  tileInnerPlainFlag[tr][tc] = innerPlain ? 1 : 0;
}

// Summarises the listed tiles [begin, end).
static void summariseTiles(int begin, int end) {
  for (int i = begin; i < end; ++i) summariseTile(staleList[i]);
}

// Summarises every stale tile again.
void refreshStaleTiles() {
  if (!anyStale) return;
  staleList.clear();
  for (int tr = 0; tr < kTileGridRows; ++tr)
    for (int tc = 0; tc < kTileGridCols; ++tc)
      if (tileStale[tr][tc]) {
        tileStale[tr][tc] = 0;
        staleList.push_back(tr * kTileGridCols + tc);
      }
  anyStale = false;
  tilesSummarised += static_cast<long>(staleList.size());
  runOnWorkers(summariseTiles, 0, static_cast<int>(staleList.size()));
}

}  // namespace kelp
