// The palettes of the colour modes and their brightness.
#pragma once

namespace kelp {

// Builds the palette of the current colour mode.
void buildPalette();

}  // namespace kelp
