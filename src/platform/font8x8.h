// The 8 x 8 screen font, embedded at build time by kelp_fontgen from a
// Debian console font: 256 glyphs indexed by character code (32..126
// ASCII, 160..255 Latin-1, 18 the up-down arrow), 8 rows each, bit 7 the
// leftmost pixel. Codes without a glyph are blank.
#pragma once

#include <cstdint>

namespace kelp {

extern const uint8_t kFont8x8[256][8];

}  // namespace kelp
