// Stand-ins for two values that the observer and the attenuation areas own,
// so that the editing commands link before those modules carry them. They
// are weak: the owners' definitions take their place once they are linked
// in, and this file can then go.
#include "scene/editing.h"

namespace kelp {

[[gnu::weak]] int observerSlot = 0;     // slot of the observer, 0 = none yet
[[gnu::weak]] int skipBorderFrame = 0;  // 1 = the damping rebuild leaves the border frame alone

}  // namespace kelp
