// Probe measures. The arrival is the first step whose value exceeds the
// level (1 % by default) of that probe's own peak, so probes nearer and
// farther from a source are timed at the same point of the front's rise.
// Phases are taken at the first probe's frequency over the steps after
// every probe that the wave reached has arrived and two more periods have
// passed (a probe it never reached has no phase); the phase
// difference between two probes is unwrapped to the turn nearest to what
// the arrivals predict, and gives the phase velocity 2 pi f d / dphi.
#include "run/run_probes.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "core/loop.h"
#include "core/fourier.h"
#include "engine/field.h"
#include "files/probe_csv.h"
#include "files/wav.h"
#include "run/provenance.h"
#include "scene/observer.h"

namespace kelp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Wraps an angle into -pi..pi.
double wrapAngle(double a) { return a - kTwoPi * std::floor((a + std::numbers::pi) / kTwoPi); }

// "%.*g" of a number, "unknown" for NaN.
std::string numberText(double v, int digits = 4) {
  if (!std::isfinite(v)) return "unknown";
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

}  // namespace

// Keeps the newest value of every probe cell, a cell at rest as 0 as the CSV gives it.
void recordProbes(const std::vector<ProbeCell>& cells, ProbeRecord& record) {
  const float* plane = newestPlane();
  std::vector<std::pair<int, int>> where;
  probeCellsNow(cells, where);
  std::vector<float> values;
  for (const auto& [col, row] : where) values.push_back(plane[cellIndex(row, col)]);
  recordProbeValues(where, values, record);
}

// Keeps given field values of the probes, read at the given cells.
void recordProbeValues(const std::vector<std::pair<int, int>>& where, const std::vector<float>& values,
                       ProbeRecord& record) {
  const bool first = record.values.size() != values.size();
  if (first) {
    record.values.assign(values.size(), {});
    record.startCells = where;
    record.firstStep = loop.stepCount;
  }
  for (size_t i = 0; i < values.size(); ++i) record.values[i].push_back(float(csvFieldValue(values[i])));
}

// Measures every probe.
std::vector<ProbeMeasure> measureProbes(const std::vector<ProbeCell>& cells, const ProbeRecord& record,
                                        double arrivalLevel) {
  std::vector<ProbeMeasure> out;
  long lastArrival = -1;
  for (size_t i = 0; i < cells.size() && i < record.values.size(); ++i) {
    const std::vector<float>& v = record.values[i];
    ProbeMeasure m;
    m.name = cells[i].name;
    if (i < record.startCells.size()) m.col = record.startCells[i].first, m.row = record.startCells[i].second;
    float peak = 0.0f;
    for (float x : v)
      if (std::isfinite(x)) peak = std::fmax(peak, std::fabs(x));
    for (size_t j = 0; j < v.size() && peak > 0.0f; ++j)
      if (std::fabs(v[j]) > arrivalLevel * peak) {
        m.arrivalStep = record.firstStep + long(j);
        break;
      }
    const SpectralPeak p = spectrumPeak(amplitudeSpectrum(v.data(), v.size()));
    m.frequency = p.frequency;
    m.amplitude = p.amplitude;
    lastArrival = std::max(lastArrival, m.arrivalStep);
    out.push_back(m);
  }
  if (out.empty()) return out;
  const double f = out[0].frequency;
  const bool timed = f > 0.0 && out[0].arrivalStep >= 0;
  const long start = timed ? lastArrival - record.firstStep + long(std::ceil(2.0 / f)) : 0;
  const long length = timed ? long(record.values[0].size()) - start : 0;
  double reference = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (!timed || out[i].arrivalStep < 0 || length < std::max(64L, long(std::ceil(4.0 / f)))) {
      out[i].phase = kNaN;
      continue;
    }
    const double phase = phaseAtFrequency(record.values[i].data() + start, size_t(length), f);
    if (i == 0) reference = phase;
    out[i].phase = wrapAngle(phase - reference);
  }
  return out;
}

// Measures every consecutive pair of probes.
std::vector<PairMeasure> measurePairs(const std::vector<ProbeMeasure>& probes) {
  std::vector<PairMeasure> out;
  for (size_t i = 1; i < probes.size(); ++i) {
    const ProbeMeasure &a = probes[i - 1], &b = probes[i];
    PairMeasure m;
    m.distance = std::hypot(b.col - a.col, b.row - a.row);
    m.speed = m.phaseVelocity = kNaN;
    const bool arrived = a.arrivalStep >= 0 && b.arrivalStep >= 0;
    m.arrivalGap = arrived ? b.arrivalStep - a.arrivalStep : 0;
    if (arrived && m.arrivalGap != 0) m.speed = m.distance / std::fabs(double(m.arrivalGap));
    const double f = probes[0].frequency;
    if (std::isfinite(a.phase) && std::isfinite(b.phase) && f > 0.0 && m.distance > 0.0) {
      double lag = wrapAngle(a.phase - b.phase);  // how far b's phase trails a's
      if (std::isfinite(m.speed)) {
        const double expected = (m.arrivalGap > 0 ? 1.0 : -1.0) * kTwoPi * f * m.distance / m.speed;
        lag += kTwoPi * std::nearbyint((expected - lag) / kTwoPi);
      } else if (lag <= 0.0) {
        lag += kTwoPi;
      }
      if (lag != 0.0) m.phaseVelocity = std::fabs(kTwoPi * f * m.distance / lag);
    }
    out.push_back(m);
  }
  return out;
}

// The measures as lines.
std::string measuresText(const std::vector<ProbeMeasure>& probes, const std::vector<PairMeasure>& pairs) {
  std::string text;
  for (const ProbeMeasure& p : probes) {
    text += "kelp-run: probe " + p.name + ": arrival " +
            (p.arrivalStep < 0 ? std::string("never") : "at step " + std::to_string(p.arrivalStep));
    if (p.frequency > 0.0)
      text += ", frequency " + numberText(p.frequency, 6) + " cycles/step (wavelength " +
              numberText(1.0 / p.frequency) + " steps), amplitude " + numberText(p.amplitude);
    else
      text += ", no frequency";
    text += ", phase " + numberText(p.phase) + " rad\n";
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const PairMeasure& m = pairs[i];
    text += "kelp-run: " + probes[i].name + " to " + probes[i + 1].name + ": " + numberText(m.distance, 6) +
            " cells, arrivals " + std::to_string(m.arrivalGap) + " steps apart, speed " + numberText(m.speed) +
            " cells/step, phase velocity " + numberText(m.phaseVelocity) + " cells/step\n";
  }
  return text;
}

// A number for JSON: nine significant digits, null when unknown.
static std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The measures as a JSON object.
std::string measuresJson(const std::vector<ProbeMeasure>& probes, const std::vector<PairMeasure>& pairs) {
  std::string out = "{\n    \"probes\": [";
  for (size_t i = 0; i < probes.size(); ++i) {
    const ProbeMeasure& p = probes[i];
    out += std::string(i > 0 ? "," : "") + "\n      {\"name\": " + jsonString(p.name) + ", \"column\": " +
           jsonNumber(p.col) + ", \"row\": " + jsonNumber(p.row) + ", \"arrivalStep\": " +
           (p.arrivalStep < 0 ? std::string("null") : std::to_string(p.arrivalStep)) + ", \"frequency\": " +
           jsonNumber(p.frequency > 0.0 ? p.frequency : kNaN) + ", \"wavelength\": " +
           jsonNumber(p.frequency > 0.0 ? 1.0 / p.frequency : kNaN) + ", \"amplitude\": " + jsonNumber(p.amplitude) +
           ", \"phase\": " + jsonNumber(p.phase) + "}";
  }
  out += "\n    ],\n    \"pairs\": [";
  for (size_t i = 0; i < pairs.size(); ++i) {
    const PairMeasure& m = pairs[i];
    out += std::string(i > 0 ? "," : "") + "\n      {\"from\": " + jsonString(probes[i].name) + ", \"to\": " +
           jsonString(probes[i + 1].name) + ", \"distance\": " + jsonNumber(m.distance) + ", \"arrivalGap\": " +
           std::to_string(m.arrivalGap) + ", \"speed\": " + jsonNumber(m.speed) + ", \"phaseVelocity\": " +
           jsonNumber(m.phaseVelocity) + "}";
  }
  return out + "\n    ]\n  }";
}

// The spectra as CSV.
std::string spectrumCsv(const std::vector<ProbeCell>& cells, const ProbeRecord& record) {
  std::vector<Spectrum> spectra;
  for (const std::vector<float>& v : record.values) spectra.push_back(amplitudeSpectrum(v.data(), v.size()));
  std::string text = "frequency";
  for (const ProbeCell& c : cells) text += "," + c.name;
  text += "\n";
  const size_t bins = spectra.empty() ? 0 : spectra[0].amplitude.size();
  char number[40];
  for (size_t k = 0; k < bins; ++k) {
    std::snprintf(number, sizeof number, "%.9g", double(k) / double(spectra[0].sampleCount));
    text += number;
    for (const Spectrum& s : spectra) {
      std::snprintf(number, sizeof number, ",%.9g", s.amplitude[k]);
      text += number;
    }
    text += "\n";
  }
  return text;
}

// The first probes' sound.
std::string probeWavBytes(const ProbeRecord& record, int rate) {
  std::vector<std::vector<float>> channels(record.values.begin(),
                                           record.values.begin() + long(std::min<size_t>(record.values.size(), kMaxWavChannels)));
  return wavBytes(channels, rate);
}

}  // namespace kelp
