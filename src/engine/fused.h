// Several time steps in one pass over the active region. The region is cut
// into bands of rows and strips of columns; each strip is swept by a
// wavefront of rows in which step s follows step s - 1 a few rows behind,
// so the rows a strip's steps share stay in the processor's cache and each
// cell of the planes comes from memory about once per pass instead of once
// per step. Every cell is
// updated by the sweep's own kernels from the same inputs, so the planes
// end bit for bit as after the same steps swept one by one.
#pragma once

namespace kelp {

constexpr int kMaxFusedSteps = 8;

// Whether steps may be fused: the border is the damping ramp, so every cell
// of the region takes the kernels' rule (the matched layer steps its frame
// with its own memory, one step at a time).
bool canFuseSteps();

// What the pass hands on as rows of a step are done: called on a worker
// thread for rows [row0, row1] of step s (0 = the pass's first step),
// columns [col0, col0 + count), once plane holds step s there and before any
// later step reads those cells, so the hook may read them and change them;
// every cell of every step is handed on by exactly one call.
using FusedRowHook = void (*)(int step, float* plane, int row0, int row1, int col0, int count);

// Advances the field steps times (1 to kMaxFusedSteps), toggling the parity
// before each step as a step of the main loop does. The planes end as after
// steps times {parity toggled, advanceField} with no change between them;
// the pass polls nothing. Without canFuseSteps the steps are swept one by
// one. hook, when given, is called as described above.
void advanceFieldSteps(int steps, FusedRowHook hook = nullptr);

// Strips of columns and bands of rows the last pass was cut into (for the
// tests and the benchmark).
int fusedStripCount();
int fusedBandCount();

// The widest strip a pass makes, in columns, 0 for the default (for the
// tests and the benchmark, which try other widths).
extern int fusedStripLimit;

}  // namespace kelp
