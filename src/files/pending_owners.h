// Settings of the palettes and the observer that the project record holds,
// declared here until their own modules define them.
#pragma once

namespace kelp {

extern int multicolourVariant;  // channel order of the multicolour palette, 0..2
extern int observerSlot;        // slot of the observer object, 0 = none

}  // namespace kelp
