// Captures of the whole grid as uncompressed 32-bit BMP files, coloured
// with the current colour mode: "c" + step + letters + ".BMP" in the
// working folder. Owns the letter count of captures at the same step.
#pragma once

#include <cstdint>
#include <string>

namespace kelp {

extern int captureLetter;  // 0 for the first capture at a step count, +1 for each further one

// Writes the whole grid as a picture and records the step.
void captureView();
// Name of a capture: "c" + step + letters + ".BMP".
std::string captureFileName(long step, int letter);
// Colour of one grid cell in the capture at the current mode and zoom level.
uint32_t captureColour(int row, int col);

}  // namespace kelp
