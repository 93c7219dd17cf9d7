// The spectrum panel. Taking a spectrum of 65536 samples costs about a
// millisecond; it is taken again only after the record grows by a
// sixteenth (at least 16 samples), so a repaint costs a draw, not a transform.
#include "scene/observer_fourier.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "scene/listening.h"
#include "scene/probe_history.h"

namespace kelp {

Image spectrumBackdrop;

namespace {

constexpr int kLeft = 259, kTop = 675;     // backdrop corner on the screen, beside the trace's
constexpr int kPlotX = 264, kPlotBase = 765, kPlotHeight = 56;  // bars: 128 columns, rising from the base
constexpr int kPlotColumns = 128;
constexpr double kPlotTop = 0.25;          // cycles per step at the right end
constexpr double kPlotDecibels = 60.0;     // bars span 60 dB below the peak

Spectrum gSpectrum;
long gTakenStep = -1;     // step of the newest sample in gSpectrum
size_t gTakenSize = 0;    // record size when it was taken

}  // namespace

// The spectrum of the record as drawn.
const Spectrum& observerSpectrum() {
  const size_t size = probeHistory.size();
  if (size == 0) {
    gSpectrum = Spectrum{};
    gTakenSize = 0, gTakenStep = -1;
    return gSpectrum;
  }
  const bool newRun = size < gTakenSize || probeHistory.back().step < gTakenStep;
  const size_t grown = size - std::min(size, gTakenSize);
  if (!newRun && gTakenStep >= 0 && grown < std::max<size_t>(16, std::min(size, kSpectrumSamples) / 16))
    return gSpectrum;
  const size_t n = std::min(size, kSpectrumSamples);
  std::vector<float> values(n);
  for (size_t i = 0; i < n; ++i) values[i] = probeHistory[size - n + i].value;
  gSpectrum = amplitudeSpectrum(values.data(), n);
  gTakenSize = size;
  gTakenStep = probeHistory.back().step;
  return gSpectrum;
}

// "Pk " and the peak's frequency in cycles per step.
std::string spectrumPeakText() {
  const SpectralPeak peak = spectrumPeak(observerSpectrum());
  if (!(peak.frequency > 0.0)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "Pk %.4g/step", peak.frequency);
  return text;
}

// "Pk WaveL " and the peak's wavelength in steps.
std::string spectrumWavelengthText() {
  const SpectralPeak peak = spectrumPeak(observerSpectrum());
  if (!(peak.frequency > 0.0)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "Pk WaveL %.4g", 1.0 / peak.frequency);
  return text;
}

// Draws the plot and its texts.
void drawObserverSpectrum() {
  drawImage(spectrumBackdrop, kLeft, kTop);
  const Spectrum& s = observerSpectrum();
  const SpectralPeak peak = spectrumPeak(s);
  if (peak.amplitude > 0.0 && s.sampleCount > 0) {
    const double binsPerColumn = kPlotTop * double(s.sampleCount) / kPlotColumns;
    for (int c = 0; c < kPlotColumns; ++c) {
      const size_t k0 = std::max<size_t>(1, size_t(c * binsPerColumn));
      const size_t k1 = std::min(s.amplitude.size(), std::max(k0 + 1, size_t((c + 1) * binsPerColumn)));
      double a = 0.0;
      for (size_t k = k0; k < k1; ++k) a = std::max(a, s.amplitude[k]);
      const double db = a > 0.0 ? 20.0 * std::log10(a / peak.amplitude) : -kPlotDecibels;
      const int h = int((1.0 + db / kPlotDecibels) * kPlotHeight + 0.5);
      if (h > 0) drawLine(kPlotX + c, kPlotBase, kPlotX + c, kPlotBase - std::min(h, kPlotHeight), 0x40C0FF);
    }
  }
  setTextColours(0xFFFFFF, 0x0C2519);
  const std::string frequency = spectrumPeakText();
  if (!frequency.empty()) printAt(86, 34, frequency);
  const std::string wavelength = spectrumWavelengthText();
  if (!wavelength.empty()) printAt(87, 34, wavelength);
  if (listening == 1) printAt(88, 34, "Sound on (L)");
}

}  // namespace kelp
