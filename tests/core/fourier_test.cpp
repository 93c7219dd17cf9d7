// The amplitude spectrum on signals whose answer is known: steady sines
// between bins, an offset that must not leak into the peak, and phases.
#include "core/fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelp {
namespace {

std::vector<float> sine(size_t n, double frequency, double amplitude, double phase = 0.0, double offset = 0.0) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = float(offset + amplitude * std::cos(2 * M_PI * frequency * double(i) + phase));
  return s;
}

TEST(Spectrum, PeakFindsFrequenciesBetweenBinsAndTheirAmplitude) {
  struct Case {
    size_t n;
    double frequency, amplitude, offset;
  };
  const Case cases[] = {
      {1000, 1.0 / 32, 0.5, 0.0}, {1024, 0.1234, 2.0, 0.0}, {4096, 1.0 / 250, 0.01, 0.0},
      {777, 0.3, 1.0, 0.0},       {2000, 1.0 / 24, 0.1, 5.0},  // a large offset stays out of the peak
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const std::vector<float> s = sine(c.n, c.frequency, c.amplitude, 0.3, c.offset);
    const Spectrum spectrum = amplitudeSpectrum(s.data(), s.size());
    ASSERT_EQ(spectrum.amplitude.size(), c.n / 2 + 1);
    // Bin 0 is the mean: the offset, and what a part period of the sine adds to it.
    EXPECT_NEAR(spectrum.amplitude[0], c.offset, c.amplitude / (M_PI * c.frequency * double(c.n)));
    const SpectralPeak peak = spectrumPeak(spectrum);
    EXPECT_NEAR(peak.frequency, c.frequency, 0.1 / double(c.n));  // a tenth of a bin
    EXPECT_NEAR(peak.amplitude, c.amplitude, 0.16 * c.amplitude);  // the window loses at most 1.4 dB between bins
  }
  // Silence and too few samples have no peak.
  const std::vector<float> quiet(64, 0.0f);
  EXPECT_EQ(spectrumPeak(amplitudeSpectrum(quiet.data(), quiet.size())).frequency, 0.0);
  EXPECT_TRUE(amplitudeSpectrum(quiet.data(), 3).amplitude.empty());
}

TEST(Spectrum, PhaseAtAFrequencyIsTheCosinesPhase) {
  for (double phase : {0.0, 1.0, -2.5, 3.0}) {
    const std::vector<float> s = sine(900, 0.037, 1.0, phase);
    EXPECT_NEAR(phaseAtFrequency(s.data(), s.size(), 0.037), phase, 0.01) << phase;
  }
}

}  // namespace
}  // namespace kelp
