// The sweep's row work, shared by the one-step sweep and the pass of several
// steps: a strip of rows is read through a ring of rows converted to double,
// and each tile's segment is updated by the kernel its tile allows.
#pragma once

#include "engine/field.h"
#include "engine/kernels.h"

namespace kelp {

constexpr int kRingRows = 6;  // rows r-2 .. r+3 of the plane a step reads
constexpr int kRingLead = 4;  // a strip's first cell sits this far into its ring row

// The kernels the sweep runs: this processor's fastest, chosen once, unless a test asks for others.
SweepKernels sweepKernels();

// Converts cells [c0 + from, c0 + to) of a row of a plane to doubles, into
// the ring row whose strip starts at out.
inline void convertCells(const float* plane, int row, int c0, int from, int to, double* out) {
  const float* src = plane + cellIndex(row, c0);
  for (int i = from; i < to; ++i) out[i] = src[i];
}

// Updates n rows (1, or 2 in one tile row) of a strip from row on, tile by
// tile, each with the kernel its tile allows, reading cur and writing dst;
// the kernels also convert the strip's cells of the n rows two below into
// the ring. rows[i] is the ring row of row - 2 + i, at the strip's first cell.
void updateRows(const SweepKernels& kernels, double* const rows[kRingRows], int row, int n, int c0, int count,
                const float* cur, float* dst);

}  // namespace kelp
