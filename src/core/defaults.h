// Every setting's start-up value and the four constant tables: the damping
// ramp of the absorbing border, the deposit kernel of the sources, the
// apodisation curve of line sources and the gain by wavelength.
#pragma once

namespace kelp {

extern float dampingRamp[128];           // sqrt(sin(i * pi/2 / 127)): 0 at 0, 1 at 127
extern float depositKernel[5][5];        // [dy + 2][dx + 2], Gaussian weights of the patch
extern float apodisationTable[201];      // 3.342 e^-(i/120)^2 / sqrt(2 pi)
extern float wavelengthGain[513];        // gain by rounded wavelength, 16..192 used
extern const float wavelengthGainPoints[23];  // gains at wavelengths 16, 24, ..., 192

// Builds the four constant tables (part of resetDefaults).
void buildTables();
// Builds the damping ramp of the absorbing border.
void buildDampingRamp();
// Builds the deposit kernel and the apodisation curve.
void buildKernelAndApodisation();
// Builds the gain table by wavelength.
void buildWavelengthGain();

}  // namespace kelp
