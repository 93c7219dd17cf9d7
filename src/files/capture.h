// Captures of the whole grid as 32-bit BMP files.
#pragma once

namespace kelp {

// Writes the whole grid as a picture and records the step.
void captureView();

}  // namespace kelp
