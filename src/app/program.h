// The program kelp from its command line to the main loop: the arguments,
// the folders it reads and writes, the output folder of a start from the
// menu, and the start-up failures (no data folder, no display, not enough
// memory for the grid), each told in one line on stderr and in the window
// when it can open, with exit status 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace kelp {

// What the command line asks for.
struct ProgramOptions {
  bool version = false;   // --version: print it and stop
  bool help = false;      // --help: print the usage and stop
  bool fromMenu = false;  // --from-menu: outputs go to the pictures folder's KELP
  std::string project;    // a path ending in ".sv1" or a saved project's name; "" for intro
};

// The usage text printed by --help.
extern const char* const kProgramUsage;

// Reads a command line; "" or what is wrong with it.
std::string parseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options);

// The memory figures that bound the grid (0 where there is no bound).
struct MemoryBounds {
  uint64_t addressLimit = 0;   // bytes of address space the process may take (ulimit -v)
  uint64_t machine = 0;        // bytes of memory and swap of the machine
  uint64_t groupLimit = 0;     // bytes the process's control group may use
  std::string groupFile;       // where groupLimit was read
};
// Why memory of these bounds cannot hold the grid, or "".
std::string gridMemoryProblem(const MemoryBounds& bounds);
// Reads the bounds of this process from the system.
MemoryBounds readMemoryBounds();

// Chooses the folders for the executable's place and the environment
// (XDG_DATA_HOME, HOME), makes them the ones in use and, in an install, makes
// the user's folder when it is missing. Returns the choice; its problem is
// "" when the shipped data was found.
FolderChoice setUpProgramFolders(const char* program);

// Tells a start-up failure in one line on stderr and, when the window can
// open, in the window until a key, a click or its close; exit status 1.
[[noreturn]] void failStartUp(const std::string& problem, bool windowCanOpen);

// Runs the program for a command line: prints the version or the usage, or
// starts and runs the main loop, which never returns. Returns the exit status
// of a command line that ends at once (0 done, 2 not well formed).
int runProgram(const std::vector<std::string>& args);

}  // namespace kelp
