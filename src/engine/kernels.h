// The cell update of the sweep, one row segment at a time. Each kernel also
// converts the row two below into its slot of the strip's ring, so every
// cell of the current plane is read and converted once, in the same pass
// that uses it. There are two kernels per processor kind: one for plain
// tiles (D = 1, one K) that reads only the field planes, and one that reads
// K and D per cell. The AVX2 kernels and the portable ones give the same
// bits: every operation is the same double operation in the same order.
#pragma once

namespace kelp {

// The rows one segment's update reads, each pointing at the segment's first
// cell: four converted rows of the ring (two above, one above, the row
// itself with two cells of margin on both sides, one below), the row two
// below as floats in the current plane, and the ring slot it is converted into.
struct SegmentRows {
  const double* nn;
  const double* n;
  const double* m;
  const double* s;
  const float* ssIn;
  double* ssOut;
};

// Updates count cells of a plain tile, whose K is k, in place over the old
// values in out. Returns whether a new value lies outside plus or minus
// kFieldLimit or is not a number.
using PlainKernel = bool (*)(const SegmentRows& q, float* out, double k, int count);
// Updates count cells with K and D from the maps; returns as PlainKernel does.
using FullKernel = bool (*)(const SegmentRows& q, float* out, const float* kk, const float* dd, int count);

struct SweepKernels {
  PlainKernel plain;
  FullKernel full;
};

// The kernels for this processor: AVX2 with FMA where it has them, else the portable ones.
SweepKernels fastestKernels();
// The portable kernels, for any processor.
SweepKernels portableKernels();

}  // namespace kelp
