// The loop state: the step counter and simulation time, the pause and
// repaint switches, the deferred save, load and capture requests, and the
// status text every module sets.
#include "core/loop.h"

namespace kelp {

LoopState loop;
std::string statusText;

}  // namespace kelp
