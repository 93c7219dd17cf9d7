// The toolbar of 52 bitmap buttons and its commands.
#pragma once

namespace kelp {

// Loads the button bitmaps and draws the toolbar.
void loadToolbar();
// Runs the toolbar's hover, press and command handling.
void dispatchToolbar();

}  // namespace kelp
