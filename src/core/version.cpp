// The version text, from the build's KELP_VERSION definition.
#include "core/version.h"

#ifndef KELP_VERSION
#error "KELP_VERSION comes from CMakeLists.txt"
#endif

namespace kelp {

const char* const kVersion = KELP_VERSION;

}  // namespace kelp
