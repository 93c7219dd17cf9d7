// The amplitude spectrum of a sampled signal, one sample a step: a Hann
// window, a real FFT (FFTW) and amplitudes scaled so that a steady sine of
// amplitude A shows a peak of about A; bin 0 holds the size of the mean,
// which is taken out first. Frequencies are in cycles per step;
// bin k of n samples lies at k / n. Also the phase of one frequency in a
// stretch of samples, for comparing two probes.
#pragma once

#include <cstddef>
#include <vector>

namespace kelp {

struct Spectrum {
  size_t sampleCount = 0;          // samples the spectrum was taken from
  std::vector<double> amplitude;   // bin k at k / sampleCount cycles per step, k = 0..n/2
};

struct SpectralPeak {
  double frequency = 0.0;  // cycles per step, 0 when the signal has no peak
  double amplitude = 0.0;  // field units
  size_t bin = 0;          // the highest bin, 0 when none
};

// Takes the amplitude spectrum of count samples (none for fewer than 4).
Spectrum amplitudeSpectrum(const float* samples, size_t count);
// Finds the highest bin above the constant one, refined between its
// neighbours; a zero peak when every bin above 0 is empty.
SpectralPeak spectrumPeak(const Spectrum& spectrum);
// Returns the phase in radians (-pi..pi) of the component at a frequency
// in count samples, the first sample at phase 0 of a cosine.
double phaseAtFrequency(const float* samples, size_t count, double frequency);

}  // namespace kelp
