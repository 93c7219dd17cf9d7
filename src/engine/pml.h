// The two kinds of border frame: the damping ramp, which lives in the
// DampingMap alone, and the perfectly matched layer, which stretches the
// coordinate across the frame's 128 cells so that a wave of any length or
// angle enters it without an echo and dies away inside. The layer holds its
// memory fields for the frame's cells only, and its step replaces the rule
// on the frame's cells only: every cell inside the frame is swept by the
// kernels exactly as with the ramp.
#pragma once

namespace kelp {

enum : int { kBorderRamp = 0, kBorderPml = 1 };

extern int borderKind;  // kBorderRamp or kBorderPml; the ramp by default

// The cells inside the frame: the layer's step leaves them to the kernels.
constexpr int kInnerColMin = 130;
constexpr int kInnerColMax = 10109;
constexpr int kInnerRowMin = 130;
constexpr int kInnerRowMax = 7037;

// The layer's absorption at its outer edge, per step, and the power of depth it grows with.
constexpr double kLayerSigmaMax = 0.09;
constexpr double kLayerPower = 2.0;

// Sets the border kind; the layer starts with empty memory whenever it is turned on.
void setBorderKind(int kind);
// Names a border kind as kelp-run and the status line spell it: "pml" or "ramp".
const char* borderKindName(int kind);

// Steps the frame's cells of rows [row, row + rows), columns [col0, col0 + count),
// with the layer's rule: reads the current plane cur and the old values in dst,
// writes the new ones into dst and advances the layer's memory.
void sweepLayer(const float* cur, float* dst, int row, int rows, int col0, int count);
// The same in three calls, so that the threads which sweep the band's other
// cells can take the frame's as well: prepareLayerBand lays out the frame's
// cells of the band as pieces, stepLayerPieces (on any thread, at the same
// time on several) claims and steps pieces until none is left, and
// finishLayerBand steps on the worker pool what no thread has taken.
void prepareLayerBand(const float* cur, float* dst, int row, int rows, int col0, int count);
void stepLayerPieces();
void finishLayerBand();

// Empties the layer's memory over an inclusive rectangle of cells, as the
// field is cleared there.
void clearLayerMemory(int rowMin, int rowMax, int colMin, int colMax);

}  // namespace kelp
