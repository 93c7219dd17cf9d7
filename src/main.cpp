// KELP's entry point: reads the command line, chooses the folders, starts
// the program and runs the main loop, which ends only through exitProgram.
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kelp::runProgram(args);
}
