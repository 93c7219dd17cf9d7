// Rasterising the medium: the IndexMap rebuilt from the surfaces and bitmap
// objects in slot order with the shared drawing primitives (local frame,
// segment walk of 2 x 2 blocks, priority rule, index profiles); the
// DampingMap rebuilt from the border frame and the attenuation areas; and
// where new objects are placed. Owns the shared drawing state.
#pragma once

#include <cstddef>

namespace kelp {

// How a drawn value meets the value already in a cell.
enum PriorityMode { kPriorityOff = 0, kPriorityIfLower = 1, kPriorityIfGreater = 2 };
// How an index runs from the inner to the outer value.
enum VariationProfile { kProfileSinus = 0, kProfileLinear = 1, kProfileSquare = 2, kProfileExp = 3 };

// The drawing state is per thread: the rebuild draws each object on every
// worker at once, each worker writing only its own band of rows.
extern thread_local float rasterOriginX;  // grid column of the object's reference point (floored)
extern thread_local float rasterOriginY;  // grid row of the object's reference point (floored)
extern thread_local float rasterCos;      // cosine of the drawing angle
extern thread_local float rasterSin;      // sine of the drawing angle
extern thread_local float rasterValue;    // index 0..1 of the line or ring being drawn
extern thread_local int priorityMode;     // PriorityMode used by plotBlock, 0..2

// Draws every medium object into the IndexMap in slot order; the caller fills
// the map first. Runs of surfaces are drawn on the worker pool, one band of
// rows per thread; bitmap objects are drawn between them on the caller.
void rebuildMedium();
// Lays the border frame (unless skipped) and every attenuation area; the caller fills the map first.
void rebuildDamping();
// The grid's corners, with a margin, in the local frame set by setRasterFrame.
void gridCornersInFrame(double u[4], double v[4]);
// Puts a drawn cell whose index is 0 at rest at the field floor in both field planes.
void restIfStill(size_t cell);
// Places a new object beside the view centre.
void placeNewObject(int slot);

// Sets the origin from an object's reference point and the frame from an angle in degrees.
void setRasterFrame(int slot, float degrees);
// The rows and columns the drawing of this thread can reach: its piece's
// parts during a rebuild, else the whole grid; row0 > row1 when none.
void cellsDrawnInto(int& row0, int& row1, int& col0, int& col1);
// Draws a segment given in the local frame with rasterValue and priorityMode.
void drawSegment(float uA, float vA, float uB, float vB);
// Writes one 2 x 2 block at (x, y), clamped to the grid, under the priority
// rule; only its cells in this thread's band of rows (all rows outside a rebuild).
void plotBlock(int x, int y);
// While a surface is drawn in an order where the first write of each cell
// is the one that decides it, a cell once written is not written again.
void beginClaims();
void endClaims();
// Whether the surface being drawn has claimed every cell this thread can
// write, so that nothing more it draws changes a cell.
bool everyCellClaimed();
// Index at fraction f between a and b for a variation profile (nearest valid profile outside 0..3).
float profileIndex(float f, float a, float b, int variation);
// Rounds a stored choice to the nearest integer, held to lo..hi (lo for NaN).
int roundedChoice(float value, int lo, int hi);
// Floors a stored coordinate to an integer, held to a range safe for index arithmetic.
int flooredCell(float value);
// Rounds to the nearest integer (ties to even), held to a range safe for index arithmetic.
int roundedCell(double value);

}  // namespace kelp
