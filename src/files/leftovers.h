// Tidying at start-up: saves cut off by a crash after their new files were
// complete are finished, and the temporary files that the program's own
// saves, mask conversions and captures leave behind when they are cut off
// are removed.
#pragma once

#include <string>

namespace kelp {

// Finishes the marked saves and removes the program's leftover temporaries;
// a save that cannot be finished keeps its files. Returns what could not be
// done, or "".
std::string tidyLeftoverFiles();

}  // namespace kelp
