// The cell update of the sweep, one row segment at a time. Each kernel also
// converts the row two below into its slot of the strip's ring, so every
// cell of the current plane is read and converted once, in the same pass
// that uses it. There are two kernels per processor kind: one for plain
// tiles (D = 1, one K) that reads only the field planes, and one that reads
// K and D per cell. The AVX-512, AVX2 and portable kernels give the same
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

// The rows a pair of rows r and r + 1 reads, each pointing at the segment's
// first cell: rows r − 2 to r + 1 converted (r and r + 1 with margins), rows
// r + 2 and r + 3 as floats in the current plane, and their ring slots.
struct PairRows {
  const double* r2m;  // row r − 2
  const double* r1m;  // row r − 1
  const double* r0;   // row r
  const double* r1;   // row r + 1
  const float* in2;   // row r + 2 of the current plane
  const float* in3;   // row r + 3 of the current plane
  double* ring2;      // its ring slot
  double* ring3;
};

// K and D of a pair of rows.
struct MapRows {
  const float* k0;
  const float* d0;
  const float* k1;
  const float* d1;
};

// Updates count cells of a plain tile, whose K is k, in place over the old
// values in out. Returns whether a new value lies outside plus or minus
// kFieldLimit or is not a number.
using PlainKernel = bool (*)(const SegmentRows& q, float* out, double k, int count);
// Updates count cells with K and D from the maps; returns as PlainKernel does.
using FullKernel = bool (*)(const SegmentRows& q, float* out, const float* kk, const float* dd, int count);

// The same for two rows of one tile row at once, r into out0 and r + 1 into out1.
using PlainPairKernel = bool (*)(const PairRows& q, float* out0, float* out1, double k, int count);
using FullPairKernel = bool (*)(const PairRows& q, float* out0, float* out1, const MapRows& maps, int count);

struct SweepKernels {
  PlainKernel plain;
  FullKernel full;
  PlainPairKernel plainPair;
  FullPairKernel fullPair;
};

// The kernels for this processor: pairs of rows in AVX-512 where it has it,
// AVX2 with FMA for the rest where it has them, else the portable ones.
SweepKernels fastestKernels();
// The AVX2 kernels where the processor has AVX2 and FMA, else the portable ones.
SweepKernels avx2Kernels();
// Names the kernels fastestKernels chooses on this processor, for the benchmark's report.
const char* fastestKernelsName();
// Names a set of kernels: "AVX-512 for pairs of rows, AVX2 for single rows", "AVX2" or "portable".
const char* kernelsName(const SweepKernels& k);
// The portable kernels, for any processor.
SweepKernels portableKernels();

}  // namespace kelp
