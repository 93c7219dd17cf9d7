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
    }
  anyStale = true;
}

// Marks every tile as changed.
void markAllMapsChanged() { markMapsChanged(0, kGridRows - 1, 0, kGridCols - 1); }

// Whether any tile waits to be summarised.
bool mapsStale() { return anyStale; }

// Summarises one tile: plain when every D is exactly 1 and every K equals the first.
static void summariseTile(int t) {
  const int tr = t / kTileGridCols, tc = t % kTileGridCols;
  const size_t first = cellIndex(tr * kTileRows, tc * kTileCols);
  const float k0 = indexMap[first];
  bool plain = true;
  for (int r = 0; r < kTileRows && plain; ++r) {
    const size_t i0 = cellIndex(tr * kTileRows + r, tc * kTileCols);
    bool rowPlain = true;
    for (int c = 0; c < kTileCols; ++c) rowPlain &= (dampingMap[i0 + c] == 1.0f) & (indexMap[i0 + c] == k0);
    plain = rowPlain;
  }
  // Bit-equal K matters, not numeric equality: -0 and +0 give the same products here.
  tileIndex[tr][tc] = k0;
  tilePlainFlag[tr][tc] = plain ? 1 : 0;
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
