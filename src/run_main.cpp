// kelp-run's entry point: a stop signal (Ctrl+C, SIGTERM) lets the run end
// after the step in progress with its outputs complete; a second one ends
// the program at once.
#include <csignal>
#include <string>
#include <vector>

#include "run/run_batch.h"

// Records the signal; the handler then falls back to the default.
static void requestStop(int signal) { kelp::runStopSignal = signal; }

int main(int argc, char** argv) {
  struct sigaction action = {};
  action.sa_handler = requestStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kelp::runBatch(args);
}
