// Stand-in definitions of two settings whose modules define them; the
// modules' own definitions take their place when linked.
#include "files/pending_owners.h"

namespace kelp {

__attribute__((weak)) int multicolourVariant = 0;  // 0..2
__attribute__((weak)) int observerSlot = 0;        // 0..objectCount

}  // namespace kelp
