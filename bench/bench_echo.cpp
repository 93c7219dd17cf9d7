// The physics of the border: how much of a wave packet each kind of border
// frame sends back, by wavelength and angle, measured against the same
// packet far from the border.
#include <cstdio>
#include <initializer_list>

#include "bench.h"
#include "engine/pml.h"
#include "engine/reflection.h"
#include "engine/region.h"
#include "scene/resets.h"

namespace kelp {

void benchEcho() {
  const int wavelengths[] = {8, 16, 32, 64, 128};
  const double angles[] = {0, 45, 60};
  std::printf("echo of the border frame in dB (energy of the echo over the packet's), by wavelength in cells\n");
  std::printf("%-6s %6s", "border", "angle");
  for (int w : wavelengths) std::printf(" %8d", w);
  std::printf("\n");
  for (int kind : {kBorderRamp, kBorderPml}) {
    for (double a : angles) {
      std::printf("%-6s %6.0f", borderKindName(kind), a);
      for (int w : wavelengths) {
        resetDampingMap();
        applyAbsorbingBorder(kind, 1.0f);
        std::printf(" %8.1f", measureReflection(ReflectionCase{w, a}));
        std::fflush(stdout);
      }
      std::printf("\n");
    }
  }
  resetDampingMap();
  applyAbsorbingBorder(kBorderRamp, 1.0f);
}

}  // namespace kelp
