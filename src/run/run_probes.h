// What the batch runner makes of its probes' whole records: the sound of
// them (a WAVE file, one channel a probe), their amplitude spectra (a CSV
// file) and the measures printed at the end of a run: for each probe its
// arrival, dominant frequency, amplitude and phase against the first probe,
// and between consecutive probes the speed of the front and the phase
// velocity.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "run/run_outputs.h"

namespace kelp {

constexpr long kMaxRecordedSteps = 1L << 26;  // steps a probe record may hold (256 MiB a probe)

// Every probe's value at every step of the run.
struct ProbeRecord {
  std::vector<std::vector<float>> values;  // one series a probe, one value a step
  long firstStep = 0;                      // stepCount of the first value
  std::vector<std::pair<int, int>> startCells;  // column and row of every probe at the first value
};

struct ProbeMeasure {
  std::string name;
  double col = 0.0, row = 0.0;  // the probe's cell (the observer's at the start)
  long arrivalStep = -1;        // first step with |value| above the level, -1 never
  double frequency = 0.0;       // spectrum peak, cycles per step, 0 none
  double amplitude = 0.0;       // at the peak
  double phase = 0.0;           // radians against the first probe at its frequency, NaN unknown
};

struct PairMeasure {
  double distance = 0.0;       // cells between the two probes
  long arrivalGap = 0;         // steps from the first probe's arrival to the second's
  double speed = 0.0;          // cells per step from the arrivals, NaN unknown
  double phaseVelocity = 0.0;  // cells per step from the phases, NaN unknown
};

// Keeps the newest value of every probe cell, as the CSV row reads it.
void recordProbes(const std::vector<ProbeCell>& cells, ProbeRecord& record);
// Keeps the probes' field values read at the given cells (column, row), as recordProbes does.
void recordProbeValues(const std::vector<std::pair<int, int>>& where, const std::vector<float>& values,
                       ProbeRecord& record);
// Measures every probe and every consecutive pair.
std::vector<ProbeMeasure> measureProbes(const std::vector<ProbeCell>& cells, const ProbeRecord& record,
                                        double arrivalLevel);
std::vector<PairMeasure> measurePairs(const std::vector<ProbeMeasure>& probes);
// The measures as lines for the end of a run.
std::string measuresText(const std::vector<ProbeMeasure>& probes, const std::vector<PairMeasure>& pairs);
// The measures as a JSON object: "probes" (name, column, row, arrivalStep,
// frequency, wavelength, amplitude, phase) and "pairs" (from, to, distance,
// arrivalGap, speed, phaseVelocity); what is unknown is null.
std::string measuresJson(const std::vector<ProbeMeasure>& probes, const std::vector<PairMeasure>& pairs);
// The spectra as CSV: "frequency" and one amplitude column per probe, a row per bin.
std::string spectrumCsv(const std::vector<ProbeCell>& cells, const ProbeRecord& record);
// The first kMaxWavChannels probes' sound.
std::string probeWavBytes(const ProbeRecord& record, int rate);

}  // namespace kelp
