// The batch runner: loads a project as the window loads it, changes the
// values asked for, runs it for a number of steps with no window and no
// input, and writes the probes, captures, movie and final field asked for.
// Owns the stop request that the program's signal handlers set.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace kelp {

extern volatile std::sig_atomic_t runStopSignal;  // signal that asked the run to stop; 0 = none
extern double lastRunStepSeconds;                  // time the last run spent stepping (for the benchmark)

// Runs a command line (without the program's name) and returns the exit
// status: 0 done, 2 a command line that is not well formed, 1 any other
// failure, 128 + the signal when a signal stopped the run (its outputs
// then end at the last step done).
int runBatch(const std::vector<std::string>& args);
// Makes Ctrl+C (SIGINT) and SIGTERM ask the run to stop after the step in
// progress; a second one ends the program at once.
void installStopHandlers();

}  // namespace kelp
