// The palette setting that the project record holds,
// declared here until its own module defines it.
#pragma once

namespace kelp {

extern int multicolourVariant;  // channel order of the multicolour palette, 0..2

}  // namespace kelp
