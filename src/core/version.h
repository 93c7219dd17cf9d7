// The program's version: one number, set in CMakeLists.txt (project VERSION)
// and compiled in, shown by --version, in the window title and in the about
// picture.
#pragma once

namespace kelp {

extern const char* const kVersion;  // "3.4"

}  // namespace kelp
