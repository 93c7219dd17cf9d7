// The toolbar. Until the buttons exist it draws nothing.
#include "ui/toolbar.h"

namespace kelp {

// Loads the button bitmaps and draws the toolbar.
void loadToolbar() {}

// Runs the toolbar's hover, press and command handling.
void dispatchToolbar() {}

}  // namespace kelp
