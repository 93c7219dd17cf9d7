// The property panel of the current object at the bottom of the window.
#pragma once

namespace kelp {

extern int panelObject;  // slot whose panel is drawn; -1 = none yet

// Draws the panel of the current object unless it is already shown.
void showProperties();

}  // namespace kelp
