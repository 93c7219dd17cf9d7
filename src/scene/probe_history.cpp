// The probe's record. At 16 bytes a sample the limit holds about 32 MiB,
// some hours of stepping; past it the oldest half of the run is dropped at
// once, so keeping a sample stays cheap on average.
#include "scene/probe_history.h"

namespace kelp {

std::vector<ProbeSample> probeHistory;  // samples of the current run
size_t probeHistoryLimit = size_t(1) << 21;  // samples
long probeHistoryDropped = 0;  // samples

// Keeps one sample of the current run.
void keepProbeSample(long step, float time, float value) {
  if (!probeHistory.empty() && !(time > probeHistory.back().time)) clearProbeHistory();
  if (probeHistory.size() >= probeHistoryLimit && probeHistoryLimit > 0) {
    const size_t half = (probeHistory.size() + 1) / 2;
    probeHistory.erase(probeHistory.begin(), probeHistory.begin() + long(half));
    probeHistoryDropped += long(half);
  }
  probeHistory.push_back(ProbeSample{step, time, value});
}

// Forgets every sample.
void clearProbeHistory() {
  probeHistory.clear();
  probeHistoryDropped = 0;
}

}  // namespace kelp
