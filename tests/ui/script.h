// A scripted mouse step for the tests of the view, the editors and the
// toolbar: the pointer at (x, y) with buttons, and what is typed meanwhile.
#pragma once

#include <string>

#include "platform/headless.h"

namespace kelp {

inline ScriptStep at(int x, int y, int buttons, const std::string& typed = "") {
  ScriptStep s;
  s.mouse = MouseState{x, y, 0, buttons};
  s.typed = typed;
  return s;
}

}  // namespace kelp
