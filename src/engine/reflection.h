// Measures the echo of the border frame: a wave packet sent at the left
// side of the frame, against the same packet sent in a region far from every
// border. The rule is the same at every cell of a plain medium, so the two
// runs agree bit for bit until the first one's packet meets the frame; what
// differs inside the frame's inner edge afterwards is the echo.
#pragma once

namespace kelp {

struct ReflectionCase {
  int wavelengthCells;  // the packet's carrier, in cells (a wavelength of twice as many steps)
  double angleDegrees;  // from the normal of the frame's left side
};

// Returns the echo's energy over the packet's, in decibels, for the border
// kind now set. Leaves the grid dirty: the caller resets it.
double measureReflection(const ReflectionCase& c);

}  // namespace kelp
