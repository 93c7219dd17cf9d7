// The batch runner's steps, several to a pass of the sweep where nothing
// needs the whole field between them: the border is the damping ramp, the
// region's growth cannot change anything after any of the pass's steps, the
// observer is off, and no source's trigger has to look at the field. The
// sources' writes of the later steps are worked out before the pass and
// made as the pass's wavefront reaches their cells, and the probes are read
// there, so every step gives the same bits as the main loop's own step.
#pragma once

#include <utility>
#include <vector>

#include "engine/fused.h"
#include "engine/region.h"
#include "run/run_outputs.h"

namespace kelp {

// Steps the runner fuses into one pass at most (kMaxFusedSteps; 1 sweeps
// every step alone, as the benchmark does to compare).
extern int runStepsPerPass;
// Fewest threads with which the runner fuses steps (2: on one thread the
// pass was not measured; the tests lower it).
extern int runFuseFromThreads;
// Passes of more than one step the runner has made since start, and the
// steps they made (for the tests and the benchmark).
extern long runFusedPasses;
extern long runFusedStepsDone;
// Whether a pass may follow the region's growth inside it (true; the tests
// turn it off to try the passes that stop short of any growth).
extern bool runGrowthInPass;
// When set, the runner adds the region as it stands after every step's
// growth, fused or not (for the tests).
extern std::vector<ActiveRegion>* runRegionTrace;

// What one step of a fused pass leaves for the runner's outputs.
struct FusedStepReads {
  long stepCount = 0;
  float simTime = 0.0f;
  std::vector<std::pair<int, int>> where;  // every probe's column and row at the step
  std::vector<float> values;               // the newest field there after the step
};

// Advances up to steps steps (at most runStepsPerPass) as the main loop's
// step does, count, parity, time, drift, sources and sweep, in one pass, and
// fills reads with every step's probe values; returns the steps done, fewer
// where a trigger would look at the field, or 0, having changed nothing,
// when steps cannot be fused now (or fewer than two are asked for).
int advanceStepsFused(int steps, const std::vector<ProbeCell>& probes, std::vector<FusedStepReads>& reads);

}  // namespace kelp
