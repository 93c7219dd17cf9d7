// The constant tables: the damping ramp, the deposit kernel, the
// apodisation curve and the gain by wavelength. The settings' start-up
// values are given in app/defaults.cpp, which reaches every module.
#include "core/defaults.h"

#include <cmath>

namespace kelp {

float dampingRamp[128];
float depositKernel[5][5];
float apodisationTable[201];
float wavelengthGain[513];
const float wavelengthGainPoints[23] = {1,       0.8255,  0.6996,  0.60895, 0.5434,  0.4908,
                                        0.44953, 0.4149,  0.3862,  0.3614,  0.3401,  0.3214,
                                        0.305,   0.2902,  0.2771,  0.2652,  0.2544,  0.24457,
                                        0.23556, 0.22725, 0.21956, 0.21247, 0.20543};

constexpr double kSqrtTwoPi = 2.506628274631;

// Builds the damping ramp of the border.
void buildDampingRamp() {
  const double halfPi = 3.14159265358979323846 / 2;
  for (int i = 0; i < 128; ++i) dampingRamp[i] = static_cast<float>(std::sqrt(std::sin(i * halfPi / 127)));
}

// Builds the deposit kernel and the apodisation curve.
void buildKernelAndApodisation() {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      float r = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      double r2 = static_cast<double>(r) * r;
      depositKernel[dy + 2][dx + 2] = static_cast<float>(2.228 * std::exp(-r2) / kSqrtTwoPi);
    }
  for (int i = 0; i <= 200; ++i) {
    double q = i / 120.0;
    apodisationTable[i] = static_cast<float>(3.342 * std::exp(-q * q) / kSqrtTwoPi);
  }
}

// Builds the gain table by linear steps between the 23 gain points.
void buildWavelengthGain() {
  for (float& g : wavelengthGain) g = 0.0f;
  for (int k = 0; k < 23; ++k) wavelengthGain[16 + 8 * k] = wavelengthGainPoints[k];
  for (int x = 16; x <= 192; x += 8)
    for (int k = 1; k <= 7; ++k)
      wavelengthGain[x + k] = wavelengthGain[x] + (wavelengthGain[x + 8] - wavelengthGain[x]) * k / 8;
}

// Builds the four constant tables.
void buildTables() {
  buildDampingRamp();
  buildKernelAndApodisation();
  buildWavelengthGain();
}

}  // namespace kelp
