// kelp-run's entry point: a stop signal (Ctrl+C, SIGTERM) lets the run end
// after the step in progress with its outputs complete; a second one ends
// the program at once.
#include <string>
#include <vector>

#include "run/run_batch.h"

int main(int argc, char** argv) {
  kelp::installStopHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kelp::runBatch(args);
}
