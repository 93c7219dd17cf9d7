// The palettes of the colour modes.
#include "render/palette.h"

namespace kelp {

// Builds the palette of the current colour mode; the palettes come with the colour modes.
void buildPalette() {}

}  // namespace kelp
