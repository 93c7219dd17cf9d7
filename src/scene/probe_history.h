// The observer's samples since the run was last reset, for taking out of
// the program as data: the step, the simulation time and the field value
// of every sample. A sample whose time does not follow the last one kept
// (a Reset, a new project or a load took the time back) starts a new run.
#pragma once

#include <cstddef>
#include <vector>

namespace kelp {

struct ProbeSample {
  long step;    // stepCount of the sample
  float time;   // simTime of the sample
  float value;  // field value at the probe cell
};

extern std::vector<ProbeSample> probeHistory;  // oldest first
extern size_t probeHistoryLimit;  // most samples kept, 2^21; when full the oldest half goes
extern long probeHistoryDropped;  // samples of this run dropped for the limit

// Keeps one sample, starting a new run when its time does not follow the last one.
void keepProbeSample(long step, float time, float value);
// Forgets every sample (a restart of the probe's record).
void clearProbeHistory();

}  // namespace kelp
