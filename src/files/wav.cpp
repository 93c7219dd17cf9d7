// The WAVE layout: "RIFF", the size, "WAVE", a 16-byte "fmt " chunk
// (format 1, channels, rate, bytes a second, bytes a frame, 16 bits), then
// "data" with its size and the little-endian samples.
#include "files/wav.h"

#include <algorithm>
#include <cmath>

namespace kelp {

// Appends a little-endian integer of n bytes.
static void putLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Returns a 16-bit value of a sample scaled to the peak.
int16_t pcmOfSample(float sample, float peak) {
  if (!(peak > 0.0f) || !std::isfinite(peak) || !std::isfinite(sample)) return 0;
  const double scaled = std::nearbyint(32767.0 * double(sample) / double(peak));
  return int16_t(std::clamp(scaled, -32767.0, 32767.0));
}

// Returns the whole WAVE file's bytes.
std::string wavBytes(const std::vector<std::vector<float>>& channels, int rate) {
  size_t frames = channels.empty() ? 0 : channels[0].size();
  for (const std::vector<float>& c : channels) frames = std::min(frames, c.size());
  const uint32_t count = uint32_t(channels.size());
  const uint32_t dataSize = uint32_t(frames * count * 2);
  std::string out;
  out.reserve(44 + dataSize);
  out += "RIFF";
  putLittle(out, 36 + dataSize, 4);
  out += "WAVEfmt ";
  putLittle(out, 16, 4);
  putLittle(out, 1, 2);
  putLittle(out, count, 2);
  putLittle(out, uint32_t(rate), 4);
  putLittle(out, uint32_t(rate) * count * 2, 4);
  putLittle(out, count * 2, 2);
  putLittle(out, 16, 2);
  out += "data";
  putLittle(out, dataSize, 4);
  std::vector<float> peaks;
  for (const std::vector<float>& c : channels) {
    float peak = 0.0f;
    for (size_t i = 0; i < frames; ++i)
      if (std::isfinite(c[i])) peak = std::max(peak, std::fabs(c[i]));
    peaks.push_back(peak);
  }
  for (size_t i = 0; i < frames; ++i)
    for (uint32_t ch = 0; ch < count; ++ch)
      putLittle(out, uint16_t(pcmOfSample(channels[ch][i], peaks[ch])), 2);
  return out;
}

}  // namespace kelp
