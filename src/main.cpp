// KELP's entry point: starts the program and runs the main loop, which
// ends only through finishAndExit.
#include "app/loop.h"

int main() {
  kelp::startUp();
  kelp::runMainLoop();
  return 0;
}
