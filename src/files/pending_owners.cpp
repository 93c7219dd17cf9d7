// Stand-in definition of a setting whose module defines it; the module's
// own definition takes its place when linked.
#include "files/pending_owners.h"

namespace kelp {

__attribute__((weak)) int multicolourVariant = 0;  // 0..2

}  // namespace kelp
