// Spectra through FFTW. Plans are made with FFTW_ESTIMATE, which measures
// nothing, so a spectrum costs only its transform; planning is not safe
// between threads, so spectra are taken on one thread at a time (the main
// thread in the window, the runner's one thread at its end).
#include "core/fourier.h"

#include <fftw3.h>

#include <cmath>
#include <numbers>

namespace kelp {

// Hann weight of sample i of n.
static double hannWeight(size_t i, size_t n) {
  return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
}

// Takes the amplitude spectrum of the samples through a Hann window.
Spectrum amplitudeSpectrum(const float* samples, size_t count) {
  Spectrum spectrum;
  if (count < 4) return spectrum;
  double* in = fftw_alloc_real(count);
  fftw_complex* out = fftw_alloc_complex(count / 2 + 1);
  if (in == nullptr || out == nullptr) {
    fftw_free(in);
    fftw_free(out);
    return spectrum;
  }
  fftw_plan plan = fftw_plan_dft_r2c_1d(int(count), in, out, FFTW_ESTIMATE);
  // The mean is taken out before the window, so that an offset does not
  // leak into the lowest bins; bin 0 gives it back as its size.
  double mean = 0.0;
  for (size_t i = 0; i < count; ++i) mean += std::isfinite(samples[i]) ? double(samples[i]) : 0.0;
  mean /= double(count);
  double weights = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double w = hannWeight(i, count);
    const double v = std::isfinite(samples[i]) ? double(samples[i]) : mean;
    in[i] = w * (v - mean);
    weights += w;
  }
  fftw_execute(plan);
  spectrum.sampleCount = count;
  spectrum.amplitude.resize(count / 2 + 1);
  spectrum.amplitude[0] = std::fabs(mean);
  for (size_t k = 1; k <= count / 2; ++k)
    spectrum.amplitude[k] = 2.0 * std::hypot(out[k][0], out[k][1]) / weights;
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
  return spectrum;
}

// Finds the highest bin above the constant one and refines it by a parabola
// through the logarithms of it and its neighbours.
SpectralPeak spectrumPeak(const Spectrum& spectrum) {
  SpectralPeak peak;
  const std::vector<double>& a = spectrum.amplitude;
  for (size_t k = 1; k < a.size(); ++k)
    if (a[k] > peak.amplitude) peak.amplitude = a[k], peak.bin = k;
  if (peak.bin == 0) return peak;
  double offset = 0.0;
  const size_t k = peak.bin;
  if (k + 1 < a.size() && a[k - 1] > 0.0 && a[k + 1] > 0.0) {
    const double l = std::log(a[k - 1]), c = std::log(a[k]), r = std::log(a[k + 1]);
    const double bend = l - 2.0 * c + r;
    if (bend < 0.0) offset = 0.5 * (l - r) / bend;
  }
  peak.frequency = (double(k) + offset) / double(spectrum.sampleCount);
  return peak;
}

// Returns the phase of the component at a frequency, Hann-weighted.
double phaseAtFrequency(const float* samples, size_t count, double frequency) {
  if (count < 2) return 0.0;
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double w = hannWeight(i, count) * double(samples[i]);
    const double angle = 2.0 * std::numbers::pi * frequency * double(i);
    re += w * std::cos(angle);
    im -= w * std::sin(angle);
  }
  return std::atan2(im, re);
}

}  // namespace kelp
