// Rasterising the medium. The IndexMap is never patched: after every change
// it is filled by the caller and every surface is drawn again here in slot
// order, each with the local frame, the segment walk and the priority rule
// below. The DampingMap pass lays the border frame and the attenuation areas.
#include "scene/medium.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/surfaces.h"

namespace kelp {

thread_local float rasterOriginX = 0.0f;  // grid column
thread_local float rasterOriginY = 0.0f;  // grid row
thread_local float rasterCos = 1.0f;      // -1..1
thread_local float rasterSin = 0.0f;      // -1..1
thread_local float rasterValue = 1.0f;    // index 0..1
thread_local int priorityMode = 0;        // 0 "Off", 1 "If <", 2 "If >"

// The piece of the grid this thread draws during a rebuild (else all of
// it), and the cells it writes: the piece, or a part of it while it draws
// what a later object does not replace. A piece is whole tile rows by whole
// words of 64 columns.
static thread_local int bandRowLow = 0, bandRowHigh = kGridRows - 1, bandColLow = 0, bandColHigh = kGridCols - 1;
static thread_local int clipRowLow = 0, clipRowHigh = kGridRows - 1, clipColLow = 0, clipColHigh = kGridCols - 1;
// A rectangle of cells, rows and columns inclusive.
struct BandPart {
  int row0, row1, col0, col1;
};
constexpr int kMaxParts = 16;
// The parts of the piece this thread draws into (the clip is each in turn), and the rows they span.
static thread_local BandPart clipParts[kMaxParts] = {{0, kGridRows - 1, 0, kGridCols - 1}};
static thread_local int clipPartCount = 1, clipPartsRow0 = 0, clipPartsRow1 = kGridRows - 1;
static thread_local int clipPartsCol0 = 0, clipPartsCol1 = kGridCols - 1;  // and the columns
// The rebuild cuts the grid into pieces (see layPieces): the two tile rows
// along the top and along the bottom border in kEdgePieces pieces of
// columns each, and the rows between them in bands.
constexpr int kEdgeTileRows = 2, kEdgePieces = 20;
constexpr int kMaxPieces = 2 * kEdgePieces + kTileGridRows - 2 * kEdgeTileRows;
// During a rebuild each thread gathers the columns it changed per tile row
// of its piece, and the caller marks them once the run is drawn; each piece
// has its own entries.
static thread_local bool gatheringMarks = false;
static int markedColMin[kMaxPieces][kTileGridRows], markedColMax[kMaxPieces][kTileGridRows];
static thread_local int markPiece = 0;  // the piece whose entries this thread gathers into
// While a thread only measures which cells of its piece an object covers,
// its blocks set bits here (one per cell, rows from coverRow0) instead.
constexpr int kCoverWords = kGridCols / 64;  // words per row
static thread_local bool coveringOnly = false;
static thread_local int coverRow0 = 0;
static thread_local long coverBlocks = 0;    // blocks plotted while measuring
static thread_local std::vector<uint64_t> coverage;
static thread_local std::vector<uint64_t> aboveZero;  // cells of the piece holding a value above 0

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kFarCell = 1.0e8;  // coordinates are held within +-kFarCell before becoming integers

// Holds a value to +-kFarCell; NaN becomes 0.
static double heldFar(double v) {
  if (std::isnan(v)) return 0.0;
  return std::fmin(std::fmax(v, -kFarCell), kFarCell);
}

// Rounds a choice to lo..hi.
int roundedChoice(float value, int lo, int hi) {
  if (std::isnan(value)) return lo;
  double r = std::nearbyint(static_cast<double>(value));
  if (r < lo) return lo;
  if (r > hi) return hi;
  return static_cast<int>(r);
}

// Floors a coordinate to a safe integer.
int flooredCell(float value) { return static_cast<int>(std::floor(heldFar(value))); }

// Rounds a coordinate to a safe integer, ties to even.
int roundedCell(double value) { return static_cast<int>(std::nearbyint(heldFar(value))); }

// roundedCell for the segment walk, without library calls: adding and taking
// away 1.5 * 2^52 rounds a double below 2^51 to the nearest integer, ties to even.
static inline int nearestCell(double value) {
  if (!(value == value)) return 0;
  value = value < -kFarCell ? -kFarCell : (value > kFarCell ? kFarCell : value);
  return static_cast<int>((value + 6755399441055744.0) - 6755399441055744.0);
}

// Sets the reference point and the drawing angle of an object.
void setRasterFrame(int slot, float degrees) {
  rasterOriginX = static_cast<float>(flooredCell(objectParam(kParamX, slot)));
  rasterOriginY = static_cast<float>(flooredCell(objectParam(kParamY, slot)));
  double theta = static_cast<double>(degrees) * kDegreesToRadians;
  rasterCos = static_cast<float>(std::cos(theta));
  rasterSin = static_cast<float>(std::sin(theta));
}

// Writes one cell under the priority rule.
static void plotCell(float* cell, float w) {
  if (priorityMode == kPriorityIfLower) {
    if (w < *cell) *cell = w;
  } else if (priorityMode == kPriorityIfGreater) {
    if (w > *cell) *cell = w;
  } else {
    *cell = w;
  }
}

// Puts a drawn cell of index 0 at rest at the field floor in both planes:
// with K = 0 nothing pulls it back, so the motion a wave left in it would
// carry on without bound.
void restIfStill(size_t cell) {
  if (indexMap[cell] == 0.0f) fieldA[cell] = fieldB[cell] = kFieldFloor;
}

// The segment this thread drew last during a rebuild; forgotten whenever
// its parts of the grid, the claims or the kind of drawing change.
struct LastSegment {
  int xa, ya, xb, yb;
  float value;
  int rule;
  bool valid = false;
  // Whether another segment writes exactly what this one wrote.
  bool repeatedBy(const LastSegment& o) const {
    return xa == o.xa && ya == o.ya && xb == o.xb && yb == o.yb && rule == o.rule &&
           std::memcmp(&value, &o.value, sizeof value) == 0;
  }
};
static thread_local LastSegment lastSegment;

// Claims. A large surface draws its rings or lines in an order where the
// first write a cell gets is the one that decides it (the last one drawn
// under "Off", the smallest or greatest value under "If <" and "If >"), so
// while claiming, a cell once written by the surface is not written again:
// the many walks that run along the border then cost a word of 64 cells,
// not 64 writes. A bit per cell of this thread's piece; the four side
// columns are kept by row, so a run down a side skips 64 rows at a time.
static thread_local bool claiming = false;
static thread_local int claimRow0 = 0, claimSideWords = 0, claimWord0 = 0, claimWords = kCoverWords;
static thread_local std::vector<uint64_t> claimedCells;  // claimWords a row from word claimWord0, rows from claimRow0
static thread_local std::vector<uint64_t> claimedSides;  // columns 2, 3, 10237, 10238, claimSideWords each
// The cells of this thread's parts a block can reach that are not claimed
// yet; once none is left, the rest of the surface cannot change them.
static thread_local int64_t unclaimedCells = 0;

// Starts claiming over this thread's piece for the surface about to be drawn.
void beginClaims() {
  claimRow0 = bandRowLow;
  const int rows = bandRowHigh - bandRowLow + 1;
  claimSideWords = (rows + 63) / 64;
  claimWord0 = bandColLow >> 6, claimWords = (bandColHigh >> 6) - claimWord0 + 1;
  claimedCells.assign(static_cast<size_t>(rows) * claimWords, 0);
  claimedSides.assign(static_cast<size_t>(4) * claimSideWords, 0);
  // The parts are disjoint; blocks reach rows 2..7166 and columns 2..10238.
  unclaimedCells = 0;
  for (int i = 0; i < clipPartCount; ++i) {
    const BandPart& p = clipParts[i];
    const int rows = std::min(p.row1, 7166) - std::max(p.row0, 2) + 1, cols = std::min(p.col1, 10238) - std::max(p.col0, 2) + 1;
    if (rows > 0 && cols > 0) unclaimedCells += static_cast<int64_t>(rows) * cols;
  }
  claiming = true;
  lastSegment.valid = false;
}

// Whether the surface being drawn has claimed every cell this thread can write.
bool everyCellClaimed() { return claiming && unclaimedCells == 0; }

// Ends claiming.
void endClaims() {
  claiming = false;
  lastSegment.valid = false;
}

// Which side column a column is (0..3), or -1.
static inline int sideOf(int c) { return c == 2 ? 0 : c == 3 ? 1 : c == 10237 ? 2 : c == 10238 ? 3 : -1; }

// The word and bit of a cell's claim.
static inline uint64_t* claimWord(int r, int c, uint64_t& bit) {
  const int rr = r - claimRow0, side = sideOf(c);
  if (side >= 0) {
    bit = uint64_t{1} << (rr & 63);
    return &claimedSides[static_cast<size_t>(side) * claimSideWords + (rr >> 6)];
  }
  bit = uint64_t{1} << (c & 63);
  return &claimedCells[static_cast<size_t>(rr) * claimWords + (c >> 6) - claimWord0];
}

// Writes one cell of this thread's clip: its coverage bit while measuring,
// else the value under the priority rule.
static inline void touchCell(int r, int c, float w) {
  if (coveringOnly) {
    coverage[static_cast<size_t>(r - coverRow0) * kCoverWords + (c >> 6)] |= uint64_t{1} << (c & 63);
    return;
  }
  const size_t cell = cellIndex(r, c);
  plotCell(indexMap + cell, w);
  restIfStill(cell);
}

// Writes one cell unless it is claimed, and claims it.
static inline void touchUnclaimed(int r, int c, float w) {
  if (claiming) {
    uint64_t bit;
    uint64_t* word = claimWord(r, c, bit);
    if (*word & bit) return;
    *word |= bit;
    --unclaimedCells;
  }
  touchCell(r, c, w);
}

// Writes a 2 x 2 block clamped to columns 2..10237 and rows 2..7165; only
// its cells inside this thread's clip.
void plotBlock(int x, int y) {
  x = x < 2 ? 2 : (x > 10237 ? 10237 : x);
  y = y < 2 ? 2 : (y > 7165 ? 7165 : y);
  if (coveringOnly) ++coverBlocks;
  const float w = rasterValue * scene.reactionBase;
  const bool left = x >= clipColLow && x <= clipColHigh, right = x + 1 >= clipColLow && x + 1 <= clipColHigh;
  for (int r = y; r <= y + 1; ++r) {
    if (r < clipRowLow || r > clipRowHigh) continue;
    if (left) touchUnclaimed(r, x, w);
    if (right) touchUnclaimed(r, x + 1, w);
  }
}

// Writes the cells c0..c1 of row r, skipping the claimed ones a word at a time.
static void touchRowSpan(int r, int c0, int c1, float w) {
  if (!claiming) {
    for (int c = c0; c <= c1; ++c) touchCell(r, c, w);
    return;
  }
  int c = c0;
  for (; c <= c1 && sideOf(c) >= 0; ++c) touchUnclaimed(r, c, w);  // columns 2 and 3
  int end = c1;
  while (end >= c && sideOf(end) >= 0) --end;  // columns 10237 and 10238 come after
  uint64_t* row = claimedCells.data() + static_cast<size_t>(r - claimRow0) * claimWords;
  while (c <= end) {
    const int last = std::min(end, (c | 63));
    const uint64_t span = (last - (c & ~63) == 63 ? ~uint64_t{0} : ((uint64_t{1} << (last - (c & ~63) + 1)) - 1)) &
                          (~uint64_t{0} << (c & 63));
    uint64_t& word = row[(c >> 6) - claimWord0];
    uint64_t todo = span & ~word;
    word |= span;
    unclaimedCells -= __builtin_popcountll(todo);
    while (todo != 0) {
      touchCell(r, (c & ~63) + __builtin_ctzll(todo), w);
      todo &= todo - 1;
    }
    c = last + 1;
  }
  for (c = std::max(c, end + 1); c <= c1; ++c) touchUnclaimed(r, c, w);
}

// Writes the rows r0..r1 of a side column, skipping the claimed ones a word at a time.
static void touchSideSpan(int side, int c, int r0, int r1, float w) {
  uint64_t* words = claimedSides.data() + static_cast<size_t>(side) * claimSideWords;
  int r = r0;
  while (r <= r1) {
    const int rr = r - claimRow0, last = std::min(r1, claimRow0 + (rr | 63));
    const int lo = rr & 63, hi = last - claimRow0 - (rr & ~63);
    const uint64_t span = (hi == 63 ? ~uint64_t{0} : ((uint64_t{1} << (hi + 1)) - 1)) & (~uint64_t{0} << lo);
    uint64_t todo = span & ~words[rr >> 6];
    words[rr >> 6] |= span;
    unclaimedCells -= __builtin_popcountll(todo);
    while (todo != 0) {
      touchCell(claimRow0 + (rr & ~63) + __builtin_ctzll(todo), c, w);
      todo &= todo - 1;
    }
    r = last + 1;
  }
}

// Plots the blocks at positions p0..p1 (either order) along a line of
// blocks: row `line` when the run is along the columns, else column `line`.
// Each block covers its position and the next, on the line and the next.
static void plotRun(bool alongColumns, int line, int p0, int p1) {
  if (p0 > p1) std::swap(p0, p1);
  if (coveringOnly) coverBlocks += p1 - p0 + 1;
  const float w = rasterValue * scene.reactionBase;
  if (alongColumns) {
    const int c0 = std::max(p0, clipColLow), c1 = std::min(p1 + 1, clipColHigh);
    for (int r = std::max(line, clipRowLow); r <= line + 1 && r <= clipRowHigh; ++r)
      if (c0 <= c1) touchRowSpan(r, c0, c1, w);
    return;
  }
  const int r0 = std::max(p0, clipRowLow), r1 = std::min(p1 + 1, clipRowHigh);
  if (r0 > r1) return;
  for (int c = std::max(line, clipColLow); c <= line + 1 && c <= clipColHigh; ++c) {
    const int side = sideOf(c);
    if (claiming && side >= 0) {
      touchSideSpan(side, c, r0, r1, w);
    } else {
      for (int r = r0; r <= r1; ++r) touchUnclaimed(r, c, w);
    }
  }
}

// Records a changed cell rectangle (held to this thread's clip).
static void markDrawn(int rowMin, int rowMax, int colMin, int colMax) {
  rowMin = std::max(rowMin, clipRowLow), rowMax = std::min(rowMax, clipRowHigh);
  colMin = std::max(colMin, clipColLow), colMax = std::min(colMax, clipColHigh);
  if (rowMin > rowMax || colMin > colMax) return;
  if (!gatheringMarks) {
    markMapsChanged(rowMin, rowMax, colMin, colMax);
    return;
  }
  for (int tr = rowMin / kTileRows; tr <= rowMax / kTileRows; ++tr) {
    markedColMin[markPiece][tr] = std::min(markedColMin[markPiece][tr], colMin);
    markedColMax[markPiece][tr] = std::max(markedColMax[markPiece][tr], colMax);
  }
}

// Sets this thread's clip to a part of its piece, or to the whole piece.
static void clipTo(const BandPart& part) {
  clipRowLow = part.row0, clipRowHigh = part.row1, clipColLow = part.col0, clipColHigh = part.col1;
}

// Sets the parts this thread draws into; the clip becomes the first.
static void drawInto(const BandPart* parts, int count) {
  lastSegment.valid = false;
  clipPartCount = count;
  clipPartsRow0 = kGridRows, clipPartsRow1 = -1, clipPartsCol0 = kGridCols, clipPartsCol1 = -1;
  for (int i = 0; i < count; ++i) {
    clipParts[i] = parts[i];
    clipPartsRow0 = std::min(clipPartsRow0, parts[i].row0), clipPartsRow1 = std::max(clipPartsRow1, parts[i].row1);
    clipPartsCol0 = std::min(clipPartsCol0, parts[i].col0), clipPartsCol1 = std::max(clipPartsCol1, parts[i].col1);
  }
  if (count > 0) clipTo(parts[0]);
}

// The rows and columns this thread's drawing can reach: those of its parts
// during a rebuild, else the whole grid (row0 > row1 when it reaches none).
void cellsDrawnInto(int& row0, int& row1, int& col0, int& col1) {
  row0 = clipPartsRow0, row1 = clipPartsRow1, col0 = clipPartsCol0, col1 = clipPartsCol1;
}

// Holds a walk position to the block range, so a walk off the grid follows its border.
static int heldColumn(int x) { return x < 2 ? 2 : (x > 10237 ? 10237 : x); }
static int heldRow(int y) { return y < 2 ? 2 : (y > 7165 ? 7165 : y); }

// A segment walk in the terms of its leading coordinate m (the one that
// moves every step) and the other one n, both starting held to the grid.
struct Walk {
  bool alongX;        // m is the column
  int m0, n0;         // start
  int sm, sn;         // directions
  int nHi;            // largest n
  int64_t major, minor, e0;
  int64_t steps;      // steps m takes before it is held at the border (at most major)
};

// Moves of n after k steps of m: the error term passes major once per move.
static int64_t movesAfter(const Walk& w, int64_t k) { return w.major == 0 ? 0 : (w.e0 + k * w.minor) / w.major; }

// n after k steps of m; n moves one cell at a time, so holding it at every
// move is holding it once.
static int otherAt(const Walk& w, int64_t k) {
  const int64_t n = w.n0 + w.sn * movesAfter(w, k);
  return static_cast<int>(n < 2 ? 2 : (n > w.nHi ? w.nHi : n));
}

// Plots the blocks of the walk's first part (steps ka..kb of m) and returns
// the last block plotted; the state at step ka follows from its number.
static void walkSteps(const Walk& w, int64_t ka, int64_t kb, int& m, int& n) {
  const int nHi = w.nHi;
  int64_t q = movesAfter(w, ka), e = w.e0 + ka * w.minor - q * w.major;
  m = static_cast<int>(w.m0 + w.sm * ka), n = otherAt(w, ka);
  // The blocks between two moves of n lie in a row (or column): each such
  // stretch is plotted as one run, and so is all the rest once n is held at
  // the border it moves towards.
  int runStart = m;
  int64_t left = kb - ka;
  while (left > 0) {
    const bool held = (w.sn < 0 && n == 2) || (w.sn > 0 && n == nHi);
    const int64_t t = held || w.minor == 0 ? left + 1 : (w.major - e + w.minor - 1) / w.minor;  // steps to n's next move
    if (t > left) {
      m = static_cast<int>(m + w.sm * left);
      break;
    }
    plotRun(w.alongX, n, runStart, static_cast<int>(m + w.sm * (t - 1)));
    m = static_cast<int>(m + w.sm * t);
    e += t * w.minor - w.major;
    n = n + w.sn < 2 ? 2 : (n + w.sn > nHi ? nHi : n + w.sn);
    runStart = m;
    left -= t;
  }
  plotRun(w.alongX, n, runStart, m);
}
// Sets up the walk from (xa, ya) to (xb, yb), its start held to the grid.
static Walk walkBetween(int xa, int ya, int xb, int yb) {
  Walk w;
  int64_t dx = static_cast<int64_t>(xb) - xa, dy = static_cast<int64_t>(yb) - ya;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  w.alongX = dx > dy;
  w.major = w.alongX ? dx : dy, w.minor = w.alongX ? dy : dx;
  w.sm = w.alongX ? sx : sy, w.sn = w.alongX ? sy : sx;
  const int mHi = w.alongX ? 10237 : 7165;
  w.nHi = w.alongX ? 7165 : 10237;
  w.m0 = w.alongX ? heldColumn(xa) : heldRow(ya), w.n0 = w.alongX ? heldRow(ya) : heldColumn(xa);
  w.e0 = static_cast<int64_t>(std::nearbyint(static_cast<double>(w.major) * 0.5));
  w.steps = std::min<int64_t>(w.major, w.sm > 0 ? mHi - w.m0 : w.m0 - 2);
  return w;
}

// The first k >= 0 after which n has moved at least t times; kNever if it never does.
constexpr int64_t kNever = INT64_MAX;
static int64_t firstWithMoves(const Walk& w, int64_t t) {
  if (t <= 0) return 0;
  if (w.minor == 0 || w.major == 0) return kNever;
  // (e0 + k minor) / major >= t, floored, once e0 + k minor >= t major; e0 < major.
  return (t * w.major - w.e0 + w.minor - 1) / w.minor;
}

// The first k >= 0 from which the row (or column) of the block has reached
// a bound in the way it moves (at least it when it rises, at most it when
// it falls); kNever if it never does.
static int64_t firstReaching(const Walk& w, bool leading, int64_t bound) {
  if (leading) return std::max<int64_t>(0, w.sm > 0 ? bound - w.m0 : w.m0 - bound);  // one cell a step
  // n moves one cell a move, held to 2..nHi, from a start inside it.
  if (w.sn > 0) return bound > w.nHi ? kNever : firstWithMoves(w, bound - w.n0);
  return bound < 2 ? kNever : firstWithMoves(w, w.n0 - bound);
}

// Narrows the steps ka..kb of m to those whose blocks' rows (or columns)
// lie in lo..hi; they move one way only, so the ends follow from the step
// at which the coordinate reaches each bound.
static void narrowSteps(const Walk& w, bool rows, int lo, int hi, int64_t& ka, int64_t& kb) {
  const bool leading = rows != w.alongX;
  const int64_t first = leading ? w.m0 : w.n0, last = first + (leading ? w.sm * w.major : w.sn * w.minor);
  if (std::min(first, last) >= lo && std::max(first, last) <= hi) return;  // all of them
  // The first of ka..kb from which a condition that turns true once holds; kb + 1 if none.
  auto from = [&](int64_t k) { return k < ka ? ka : (k > kb ? kb + 1 : k); };
  int64_t a, b;
  if ((leading ? w.sm : w.sn) > 0) {
    a = from(firstReaching(w, leading, lo));
    b = from(std::max(a, firstReaching(w, leading, static_cast<int64_t>(hi) + 1))) - 1;
  } else {
    a = from(firstReaching(w, leading, hi));
    b = from(std::max(a, firstReaching(w, leading, static_cast<int64_t>(lo) - 1))) - 1;
  }
  ka = a, kb = b;
}

// The steps of m before it is held whose blocks reach this thread's clip.
static void stepsInClip(const Walk& w, int64_t& ka, int64_t& kb) {
  ka = 0, kb = w.steps;
  narrowSteps(w, true, clipRowLow - 1, clipRowHigh, ka, kb);
  narrowSteps(w, false, clipColLow - 1, clipColHigh, ka, kb);
}

// Plots the walk's run along the border once m is held there: the moves of
// n it has left, as far as n stays on the grid, of those the ones whose
// blocks reach the clip. Returns false when none does.
static bool walkBorder(const Walk& w, int& m, int& nFirst, int& nLast) {
  m = static_cast<int>(w.m0 + w.sm * w.steps);
  const int mLo = w.alongX ? clipColLow - 1 : clipRowLow - 1, mHi = w.alongX ? clipColHigh : clipRowHigh;
  const int nLo = w.alongX ? clipRowLow - 1 : clipColLow - 1, nHi = w.alongX ? clipRowHigh : clipColHigh;
  if (m < mLo || m > mHi) return false;
  const int nK = otherAt(w, w.steps);
  int64_t i0 = 1, i1 = std::min<int64_t>(w.minor - movesAfter(w, w.steps), w.sn > 0 ? w.nHi - nK : nK - 2);
  if (w.sn > 0)
    i0 = std::max<int64_t>(i0, nLo - nK), i1 = std::min<int64_t>(i1, nHi - nK);
  else
    i0 = std::max<int64_t>(i0, nK - nHi), i1 = std::min<int64_t>(i1, nK - nLo);
  if (i0 > i1) return false;
  plotRun(!w.alongX, m, nK + w.sn * static_cast<int>(i0), nK + w.sn * static_cast<int>(i1));
  nFirst = nK + w.sn * static_cast<int>(i0), nLast = nK + w.sn * static_cast<int>(i1);
  return true;
}

// Takes the steps of a walk whose blocks reach the clip and marks them.
static void walkInClip(const Walk& w) {
  int64_t ka, kb;
  stepsInClip(w, ka, kb);
  bool any = false;
  int mFirst = 0, nFirst = 0, mLast = 0, nLast = 0;
  if (ka <= kb) {
    mFirst = static_cast<int>(w.m0 + w.sm * ka), nFirst = otherAt(w, ka);
    walkSteps(w, ka, kb, mLast, nLast);
    any = true;
  }
  int mBorder, nBorderFirst, nBorderLast;
  if (w.steps < w.major && walkBorder(w, mBorder, nBorderFirst, nBorderLast)) {
    if (!any) mFirst = mBorder, nFirst = nBorderFirst;
    mLast = mBorder, nLast = nBorderLast, any = true;
  }
  if (!any || coveringOnly) return;
  // The walk is monotone, so its blocks lie in the box of the first and last.
  const int x0 = w.alongX ? mFirst : nFirst, y0 = w.alongX ? nFirst : mFirst;
  const int x1 = w.alongX ? mLast : nLast, y1 = w.alongX ? nLast : mLast;
  markDrawn(std::min(y0, y1), std::max(y0, y1) + 1, std::min(x0, x1), std::max(x0, x1) + 1);
}

// Draws one local segment with the running walk held to the grid: a walk
// that starts off the grid starts at its border and keeps its number of
// steps, so even a segment lying wholly off the grid draws along the border
// and as far inside as it is long. Once the walk's leading coordinate is
// held at the border it no longer moves, so the rest of the walk only runs
// the other coordinate along the border, one block per cell. Only the steps
// whose blocks reach this thread's parts of the grid are taken, found from
// their numbers without walking the others. During a rebuild a segment that
// repeats the one this thread drew last, with the same value and rule and
// nothing written in between, is left out: it would write every cell it
// covers with what that cell holds already, or find it claimed. (The lines of
// a surface far larger than the grid all end at the far-off limit, so they
// repeat one another.)
void drawSegment(float uA, float vA, float uB, float vB) {
  if (everyCellClaimed()) return;
  const int ya = nearestCell(rasterOriginY - uA * rasterSin + vA * rasterCos);
  const int yb = nearestCell(rasterOriginY - uB * rasterSin + vB * rasterCos);
  // The walk's rows run from its held start at most |yb - ya| rows towards
  // yb, its columns likewise; a block reaches one row and column further.
  const int64_t rise = static_cast<int64_t>(yb) - ya, top = heldRow(ya);
  const int64_t rowLow = std::min(top, top + rise), rowHigh = std::max(top, top + rise) + 1;
  if (rowHigh < clipPartsRow0 || rowLow > clipPartsRow1) return;
  const int xa = nearestCell(rasterOriginX + uA * rasterCos + vA * rasterSin);
  const int xb = nearestCell(rasterOriginX + uB * rasterCos + vB * rasterSin);
  const int64_t run = static_cast<int64_t>(xb) - xa, side = heldColumn(xa);
  const int64_t colLow = std::min(side, side + run), colHigh = std::max(side, side + run) + 1;
  if (colHigh < clipPartsCol0 || colLow > clipPartsCol1) return;
  const LastSegment drawn{xa, ya, xb, yb, rasterValue, priorityMode};
  if (gatheringMarks && lastSegment.valid && lastSegment.repeatedBy(drawn)) return;
  lastSegment = drawn;
  lastSegment.valid = gatheringMarks;
  bool walked = false;
  Walk w;
  for (int i = 0; i < clipPartCount; ++i) {
    const BandPart& p = clipParts[i];
    if (rowHigh < p.row0 || rowLow > p.row1 || colHigh < p.col0 || colLow > p.col1) continue;
    if (!walked) w = walkBetween(xa, ya, xb, yb), walked = true;
    clipTo(p);
    walkInClip(w);
  }
}

// The corners of the drawable grid, three cells wider on every side, in the
// local frame of the raster origin and angle.
void gridCornersInFrame(double u[4], double v[4]) {
  const double xs[2] = {-1.0, 10241.0}, ys[2] = {-1.0, 7169.0};
  const double c = rasterCos, s = rasterSin;
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i & 1] - rasterOriginX, dy = ys[i >> 1] - rasterOriginY;
    u[i] = dx * c - dy * s;
    v[i] = dx * s + dy * c;
  }
}

// Index at fraction f for a profile; values outside 0..3 take the nearest profile.
float profileIndex(float f, float a, float b, int variation) {
  const double d = static_cast<double>(b) - a, ff = f;
  if (variation < kProfileSinus) variation = kProfileSinus;
  if (variation > kProfileExp) variation = kProfileExp;
  double g = 0.0;
  switch (variation) {
    case kProfileSinus: g = std::sin(ff * 1.5707963267949); break;
    case kProfileLinear: g = ff; break;
    case kProfileSquare: g = ff * ff; break;
    default: g = std::exp(3.0 * ff - 3.0); break;
  }
  return static_cast<float>(a + d * g);
}

static int runFirst = 0, runLast = -1;  // slots whose surfaces the pieces are drawn with

// The words of 64 columns of this thread's piece.
static int pieceWord0() { return bandColLow >> 6; }
static int pieceWord1() { return bandColHigh >> 6; }

// Sets a bit in the mask for each cell of rows r0..r1 of the piece that holds a value above 0.
static void markAboveZero(int r0, int r1) {
  aboveZero.assign(static_cast<size_t>(r1 - r0 + 1) * kCoverWords, 0);
  for (int r = r0; r <= r1; ++r) {
    const float* row = indexMap + cellIndex(r, 0);
    uint64_t* bits = aboveZero.data() + static_cast<size_t>(r - r0) * kCoverWords;
    for (int w = pieceWord0(); w <= pieceWord1(); ++w) {
      uint64_t word = 0;
      for (int b = 0; b < 64; ++b) word |= static_cast<uint64_t>(row[w * 64 + b] > 0.0f) << b;
      bits[w] = word;
    }
  }
}


// Whether a word of a row of the piece holds a cell not covered, or not above 0.
static bool wordUncovered(int r, int w) {
  const uint64_t mask = w == 0 ? ~uint64_t{0} << 2 : (w == kCoverWords - 1 ? ~uint64_t{0} >> 1 : ~uint64_t{0});
  const size_t i = static_cast<size_t>(r) * kCoverWords + w;
  return (coverage[i] & aboveZero[i] & mask) != mask;
}

// Whether most words of a row of the piece hold uncovered cells.
static bool rowMostlyUncovered(int r) {
  int n = 0;
  for (int w = pieceWord0(); w <= pieceWord1(); ++w) n += wordUncovered(r, w);
  return 2 * n > pieceWord1() - pieceWord0() + 1;
}

// Gathers the cells of rows r0..r1 of the piece (of columns 2..10238) not
// covered, or not above 0, into at most kMaxParts rectangles of whole
// 64-column words, joining the nearest ones. Rows at the top or bottom of
// the piece that are mostly uncovered (as the block overhang row below the
// border is, by an object that reaches it only in places) each side make one
// part across the piece, so the holes above them are not joined to them.
// Returns how many, or -1 when they hold over a quarter of the cells.
static int uncoveredParts(int r0, int r1, BandPart* parts) {
  BandPart found[kCoverWords + 2];
  int count = 0, top = 0, bottom = r1 - r0;
  while (top <= bottom && rowMostlyUncovered(top)) ++top;
  while (bottom >= top && rowMostlyUncovered(bottom)) --bottom;
  BandPart edges[2];
  int edgeCount = 0;
  if (top > 0) edges[edgeCount++] = {r0, r0 + top - 1, bandColLow, bandColHigh};
  if (bottom < r1 - r0 && bottom >= top - 1) edges[edgeCount++] = {r0 + bottom + 1, r1, bandColLow, bandColHigh};
  for (int w = pieceWord0(); w <= pieceWord1(); ++w) {
    int low = -1, high = -1;
    for (int r = top; r <= bottom; ++r)
      if (wordUncovered(r, w)) high = r, low = low < 0 ? r : low;
    if (high < 0) continue;
    if (count > 0 && found[count - 1].col1 == w * 64 - 1) {
      BandPart& p = found[count - 1];
      p.col1 = w * 64 + 63, p.row0 = std::min(p.row0, r0 + low), p.row1 = std::max(p.row1, r0 + high);
    } else {
      found[count++] = {r0 + low, r0 + high, w * 64, w * 64 + 63};
    }
  }
  for (; count > kMaxParts - edgeCount; --count) {
    int join = 0;
    for (int i = 1; i + 1 < count; ++i)
      if (found[i + 1].col0 - found[i].col1 < found[join + 1].col0 - found[join].col1) join = i;
    BandPart& p = found[join];
    p.col1 = found[join + 1].col1, p.row0 = std::min(p.row0, found[join + 1].row0), p.row1 = std::max(p.row1, found[join + 1].row1);
    std::copy(found + join + 2, found + count, found + join + 1);
  }
  for (int i = 0; i < edgeCount; ++i) found[count++] = edges[i];
  long cells = 0;
  for (int i = 0; i < count; ++i)
    cells += static_cast<long>(found[i].row1 - found[i].row0 + 1) * (found[i].col1 - found[i].col0 + 1);
  const int writable = std::min(bandColHigh, 10238) - std::max(bandColLow, 2) + 1;  // columns the blocks reach
  if (cells * 4 > static_cast<long>(r1 - r0 + 1) * writable) return -1;
  for (int i = 0; i < count; ++i) parts[i] = found[i];
  return count;
}

// Measures what the object of a slot leaves unwritten in rows r0..r1 of the
// piece by drawing it into a bit per cell; see uncoveredParts.
static int partsLeftBy(int slot, int r0, int r1, BandPart* parts) {
  coverage.assign(static_cast<size_t>(r1 - r0 + 1) * kCoverWords, 0);
  coverRow0 = r0;
  coveringOnly = true;
  lastSegment.valid = false;
  drawSurface(slot);
  coveringOnly = false;
  lastSegment.valid = false;
  return uncoveredParts(r0, r1, parts);
}

// The first slot of the run whose drawing matters all over this thread's
// piece; before it, objects whose every value is above 0 are drawn only into
// the parts returned. When an object that writes only under "Off" covers the
// piece but for those parts, what the objects before it wrote elsewhere is
// replaced; the ones whose every value is above 0 put no cell at rest either
// (a cell reaches 0 only through a write of 0, and cells not above 0 to begin
// with count as not covered), so there they are left out. The others before it must all write under
// "Off", so that the cells they rest do not depend on what was left out. At
// most a few pieces' worth of blocks is spent looking for such an object,
// from the last slot down.
static int firstSlotThatMatters(BandPart* parts, int& partCount) {
  partCount = 0;
  const int r0 = std::max(bandRowLow, 2), r1 = std::min(bandRowHigh, 7166);
  if (r0 > r1) return runFirst;
  // Only an object after the first one that could be left out is worth measuring.
  int last = runLast, firstSkippable = -1;
  for (int slot = runFirst; slot < last; ++slot) {
    const SurfaceRule rule = surfaceRule(slot);
    if (!rule.positive && !rule.replaces) last = slot;
    if (rule.draws && rule.positive && firstSkippable < 0) firstSkippable = slot;
  }
  if (firstSkippable < 0 || last <= firstSkippable) return runFirst;
  markAboveZero(r0, r1);
  coverBlocks = 0;
  const long budget = 3L * (r1 - r0 + 1) * (bandColHigh - bandColLow + 1);
  for (int slot = last; slot > firstSkippable && coverBlocks < budget; --slot) {
    if (!surfaceRule(slot).replaces) continue;
    const int count = partsLeftBy(slot, r0, r1, parts);
    if (count >= 0) {
      partCount = count;
      return slot;
    }
  }
  return runFirst;
}

// A piece of the grid: tile rows [tileRow0, tileRow1), columns col0..col1.
struct Piece {
  int tileRow0, tileRow1, col0, col1;
};
static Piece pieces[kMaxPieces];
static int pieceCount = 0;
static std::atomic<int> nextPiece{0};  // the next piece a thread takes

// Draws the surfaces of the run into one piece: every thread walks every
// line and ring and writes only the cells of its piece, so each cell sees
// the same writes in the same order as from one thread, but for the writes
// that a later object replaces (see firstSlotThatMatters).
static void drawPiece(int index) {
  const Piece& piece = pieces[index];
  bandRowLow = piece.tileRow0 * kTileRows, bandRowHigh = piece.tileRow1 * kTileRows - 1;
  bandColLow = piece.col0, bandColHigh = piece.col1;
  const BandPart band{bandRowLow, bandRowHigh, bandColLow, bandColHigh};
  drawInto(&band, 1);
  gatheringMarks = true;
  markPiece = index;
  for (int tr = piece.tileRow0; tr < piece.tileRow1; ++tr) markedColMin[index][tr] = kGridCols, markedColMax[index][tr] = -1;
  BandPart parts[kMaxParts];
  int partCount = 0;
  const int from = firstSlotThatMatters(parts, partCount);
  for (int slot = runFirst; slot <= runLast; ++slot) {
    if (slot >= from || !surfaceRule(slot).positive) {
      drawSurface(slot);
      continue;
    }
    if (partCount == 0) continue;
    drawInto(parts, partCount);
    drawSurface(slot);
    drawInto(&band, 1);
  }
  gatheringMarks = false;
  bandRowLow = 0, bandRowHigh = kGridRows - 1, bandColLow = 0, bandColHigh = kGridCols - 1;
  const BandPart grid{0, kGridRows - 1, 0, kGridCols - 1};
  drawInto(&grid, 1);
}

// A share of the rebuild: pieces taken one at a time until none is left,
// so a thread that meets cheap pieces takes more of them.
static void drawPieces(int, int) {
  for (int index; (index = nextPiece.fetch_add(1)) < pieceCount;) drawPiece(index);
}

// Adds the pieces of tile rows [tileRow0, tileRow1) cut into n runs of whole words of columns.
static void addPieces(int tileRow0, int tileRow1, int n) {
  if (tileRow0 >= tileRow1) return;
  for (int i = 0; i < n; ++i) {
    const int w0 = kCoverWords * i / n, w1 = kCoverWords * (i + 1) / n;
    if (w0 < w1) pieces[pieceCount++] = {tileRow0, tileRow1, w0 * 64, w1 * 64 - 1};
  }
}

// Cuts the grid into the pieces of a rebuild, the ones likely to take
// longest first. Every walk that starts beyond a border runs along it, so
// the tile rows along the top and bottom border carry most of the work;
// they are cut into pieces of columns, whose walks are the chords that
// reach those columns, so that many threads share them. The rows between
// them make bands of at least three per thread. Smaller pieces also leave
// out more: a later object that covers a piece but for a few holes is found
// more often than one that covers a whole band. The pieces do not depend on
// what is drawn, and any cut gives the same cells.
static void layPieces(int threads) {
  pieceCount = 0;
  addPieces(kTileGridRows - kEdgeTileRows, kTileGridRows, kEdgePieces);
  addPieces(0, kEdgeTileRows, kEdgePieces);
  const int inner = kTileGridRows - 2 * kEdgeTileRows, bands = std::min(inner, std::max(45, 3 * threads));
  for (int i = 0; i < bands; ++i) addPieces(kEdgeTileRows + inner * i / bands, kEdgeTileRows + inner * (i + 1) / bands, 1);
}

// Draws the surfaces of slots first..last on the worker pool and marks what changed.
static void drawSurfaceRun(int first, int last) {
  if (first > last) return;
  runFirst = first, runLast = last;
  layPieces(workerCount());
  nextPiece.store(0);
  runOnWorkers(drawPieces, 0, workerCount());
  for (int index = 0; index < pieceCount; ++index)
    for (int tr = pieces[index].tileRow0; tr < pieces[index].tileRow1; ++tr)
      if (markedColMin[index][tr] <= markedColMax[index][tr])
        markMapsChanged(tr * kTileRows, tr * kTileRows + kTileRows - 1, markedColMin[index][tr], markedColMax[index][tr]);
}

// Draws every medium object in slot order; a bitmap object is drawn on this
// thread between the runs of surfaces before and after it.
void rebuildMedium() {
  view.redrawAll = 1;
  int first = 0;
  for (int slot = 0; slot <= scene.objectCount; ++slot)
    if (kindIs(slot, "objetbmp")) {
      drawSurfaceRun(first, slot - 1);
      drawBitmapObject(slot);
      first = slot;
    }
  drawSurfaceRun(first, scene.objectCount);
}

// Lays the border frame unless a drag skips it, then every attenuation area.
void rebuildDamping() {
  if (skipBorderFrame == 0) applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  for (int slot = 0; slot <= scene.objectCount; ++slot)
    if (typeIs(slot, "attenuateur")) drawAttenuationArea(slot);
}

// Places a new object 64 cells right of the view centre, by zoom level.
void placeNewObject(int slot) {
  if (scene.zoomLevel == -1) {
    objectParam(kParamX, slot) = std::floor(scene.viewX + 1342.0f);
    objectParam(kParamY, slot) = std::floor(scene.viewY + 718.0f);
  } else if (scene.zoomLevel == 0) {
    objectParam(kParamX, slot) = std::floor(scene.viewX + 703.0f);
    objectParam(kParamY, slot) = std::floor(scene.viewY + 359.0f);
  } else if (scene.zoomLevel == 1) {
    objectParam(kParamX, slot) = std::floor(scene.viewX + 383.5f);
    objectParam(kParamY, slot) = std::floor(scene.viewY + 179.5f);
  }
}

}  // namespace kelp
