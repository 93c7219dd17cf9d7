// Repaint timings; filled in with the colour modes.
#include "bench.h"

namespace kelp {

void benchRepaint(int, const int[3], const double[3]) {}

}  // namespace kelp
