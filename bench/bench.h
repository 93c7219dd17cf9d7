// Pieces of the benchmark program kept in their own files.
#pragma once

namespace kelp {

// Times the repaint of every colour mode at every zoom level with the given
// thread counts, and prints each against the full-grid step of the same threads.
void benchRepaint(int rounds, const int threadCounts[3], const double fullStepSeconds[3]);
// Times the medium rebuild of the largest surfaces, one at a time with each
// thread count and a full table of them with the first (or, with tableOnly,
// only the full table, with each thread count).
void benchRebuild(int rounds, const int threadCounts[3], bool tableOnly = false);
// Times what listening to the probe and its spectrum add to a pass, against
// the full-grid step with all threads.
void benchListening(int rounds, double fullStepSeconds);

// Times passes of 2, 4 and 8 fused steps over the full grid, per step,
// against oneBand (the sweep as one band) with all threads and with 2.
void benchFused(int rounds, int allThreads, void (*oneBand)());
// Times kelp-run on four_corners with one step a pass and with fused steps,
// against oneBand on the run's field, with all threads and with 2.
void benchFusedRun(int rounds, int allThreads, void (*oneBand)());

// Measures the echo of the ramp and of the matched layer for wavelengths of
// 8 to 128 cells at 0, 45 and 60 degrees and prints the table.
void benchEcho();

}  // namespace kelp
