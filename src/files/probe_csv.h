// Writing the observer's samples since the last reset of the run as a CSV
// file, "probe" + step + ".csv" in the working folder: a header line
// "step,time,value", then one line a sample, oldest first.
#pragma once

#include <string>

namespace kelp {

// The number a probe file writes for a field value: 0 for a cell at rest,
// which holds the tiny floor the resets leave, the value itself otherwise.
double csvFieldValue(float value);
// Name of the probe file written at a step: "probe" + step + ".csv".
std::string probeCsvNameForStep(long step);
// Writes the samples under the name of the current step, or the next free
// name of that step when it is taken (probe5_2.csv, ...), and says so on
// the status line; nothing is written when the probe has no samples.
void writeProbeCsv();

}  // namespace kelp
