// The observer's spectrum beside its trace: the amplitude spectrum of the
// newest samples of the record since the last reset (at most 65536 of
// them), drawn as bars from 0 to 0.25 cycles per step on a scale of 60 dB
// below the peak, with the peak's
// frequency in cycles per step and as a wavelength in steps, and the sound
// indicator while listening.
#pragma once

#include "core/fourier.h"
#include "platform/platform.h"

namespace kelp {

constexpr size_t kSpectrumSamples = 65536;  // newest samples the window's spectrum takes
extern Image spectrumBackdrop;             // 141 x 96 backdrop of the plot

// The spectrum of the record as drawn, taken again when the record has
// grown by a sixteenth or a new run began.
const Spectrum& observerSpectrum();
// Draws the plot, the peak and the sound indicator over the backdrop.
void drawObserverSpectrum();
// The peak's texts: "Pk 0.03125/step" and "Pk WaveL 32" ("" before there is a peak).
std::string spectrumPeakText();
std::string spectrumWavelengthText();

}  // namespace kelp
