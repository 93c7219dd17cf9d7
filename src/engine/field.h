// The simulation grid and the time step: two field planes that alternate by
// parity, the index map K and the damping map D, and the sweep that advances
// the field over the active region, yielding to the input poll every
// rowsPerPoll + 1 rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelp {

constexpr int kGridRows = 7168;     // rows, y, top to bottom
constexpr int kGridCols = 10240;    // columns, x, left to right
constexpr size_t kPlaneCells = static_cast<size_t>(kGridRows) * kGridCols;
constexpr float kFieldFloor = 1e-26f;  // what resets write; marks an armed trigger
constexpr double kFieldLimit = 1e30;   // the sweep holds every value within +-1e30

extern float* fieldA;      // FieldPlane A (current when parity is 0)
extern float* fieldB;      // FieldPlane B (current when parity is 1)
extern float* indexMap;    // K, multiplier of the spatial operator (1/48 plain)
extern float* dampingMap;  // D, multiplier of the change per step (1 lossless, 0 frozen)

// Which kernels the sweep runs (for the tests): this processor's fastest, the
// AVX2 ones (the portable ones where it lacks AVX2), or the portable ones.
enum { kFastestKernels = 0, kAvx2Kernels = 1, kPortableKernels = 2 };

// The state of the sweep between and within steps.
struct SweepState {
  int parity = 0;                        // 0 or 1, toggled at the start of every step
  int rowsPerPoll = 255;                 // rows between two polls, minus one
  int rowPollCounter = 0;                // rows swept since the last poll; persists across steps
  void (*sweepPoll)() = nullptr;         // the input poll, run on the main thread between bands; handed over at start-up
  bool (*sweepPollIdle)() = nullptr;     // whether the poll would find nothing new now; handed over with it
  long sweepPollCount = 0;               // polls made by the sweep since start (for the tests)
  int sweepKernelChoice = kFastestKernels;  // the kernels the sweep runs (for the tests)
};

extern SweepState sweep;
extern int gridWidthTitle;   // 10000, shown in the window title only
extern int gridHeightTitle;  // 7000, shown in the window title only

// Allocates the four planes once (aligned, huge pages requested). Safe to call again.
void allocatePlanes();
// Returns the cell index of (row, column).
inline size_t cellIndex(int row, int col) { return static_cast<size_t>(row) * kGridCols + col; }
// The plane the stencil reads and sources write: A when parity is 0, B when 1.
float* currentPlane();
// The plane that holds the previous field and receives the new one.
float* destinationPlane();
// The plane holding the newest field after a step (the destination plane).
float* newestPlane();

// Sweeps the active region once, polling the input between bands of rows.
// Polls that would find nothing new (no poll, or sweepPollIdle says so) are
// counted without stopping the threads, so the bands between them are swept
// as one, up to rowsPerPoll + 1 rows per thread between two real polls.
void advanceField();
// Names the kernels the sweep runs now (see kernelsName).
const char* sweepKernelsName();

}  // namespace kelp
