// Listening. The device is opened when listening starts and closed when it
// stops, when the observer is switched off, or at exit; a machine with no
// sound says so and nothing else changes. Feeding the device costs one copy
// of a few thousand samples a pass, nothing next to a step.
#include "scene/listening.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/loop.h"
#include "platform/audio_loop.h"
#include "render/status.h"
#include "scene/scene.h"

namespace kelp {

int listening = 0;
int audioRate = kDefaultAudioRate;  // frames a second

namespace {

long gFedStep = -1;         // step of the newest sample handed to the device
size_t gPeakScanned = 0;    // record samples looked at for the peak
float gPeak = 0.0f;         // loudest sample since the last reset

// The rate asked for by KELP_AUDIO_RATE, else the default.
int rateAsked() {
  const char* text = std::getenv("KELP_AUDIO_RATE");
  if (text == nullptr || *text == '\0') return kDefaultAudioRate;
  char* end = nullptr;
  const long rate = std::strtol(text, &end, 10);
  if (*end != '\0' || rate < kMinAudioRate || rate > kMaxAudioRate) return kDefaultAudioRate;
  return int(rate);
}

// Brings the loudest sample up to date with the record.
void updatePeak() {
  if (probeHistory.size() < gPeakScanned) gPeakScanned = 0, gPeak = 0.0f;  // a new run or a drop
  for (; gPeakScanned < probeHistory.size(); ++gPeakScanned) {
    const float v = std::fabs(probeHistory[gPeakScanned].value);
    if (std::isfinite(v)) gPeak = std::max(gPeak, v);
  }
}

// Stops the sound with a message.
void stopListening(const std::string& message) {
  closeAudio();
  listening = 0;
  showMessage(message);
}

}  // namespace

// The stretch to play from a record.
std::vector<float> listeningStretch(const std::vector<ProbeSample>& record, size_t length, float peak) {
  const size_t n = std::min(length, record.size());
  const size_t first = record.size() - n;
  size_t begin = 0, end = n;
  auto rising = [&](size_t i) { return record[first + i - 1].value < 0.0f && record[first + i].value >= 0.0f; };
  // The last rising crossing ends the stretch; going back, each earlier
  // crossing is taken while its period stays within a quarter of the one
  // after it, so a start-up transient is left out.
  std::vector<size_t> ups;
  for (size_t i = n; i-- > 1;)
    if (rising(i)) {
      if (ups.size() >= 2) {
        const double later = double(ups[ups.size() - 2] - ups.back()), here = double(ups.back() - i);
        if (std::fabs(here - later) > 0.25 * later) break;
      }
      ups.push_back(i);
    }
  if (ups.size() >= 2 && ups.front() - ups.back() >= kAudioMinStretch) begin = ups.back(), end = ups.front();
  std::vector<float> stretch;
  stretch.reserve(end - begin);
  const float scale = peak > 0.0f && std::isfinite(peak) ? 0.8f / peak : 0.0f;
  for (size_t i = begin; i < end; ++i) {
    const float v = record[first + i].value * scale;
    stretch.push_back(std::isfinite(v) ? std::clamp(v, -0.8f, 0.8f) : 0.0f);
  }
  return stretch;
}

// Switches listening on or off.
void toggleListening() {
  if (listening == 1) {
    stopListening("Sound off");
    return;
  }
  if (scene.observerEnabled != 1) {
    showMessage("Listening needs the observer: switch it on with the eye button, then press L");
    return;
  }
  audioRate = rateAsked();
  const std::string problem = openAudio(audioRate);
  if (!problem.empty()) {
    showMessage("No sound: " + problem);
    return;
  }
  listening = 1;
  gFedStep = -1;
  gPeakScanned = 0;
  gPeak = 0.0f;
  showMessage("Listening to the observer, " + std::to_string(audioRate) + " samples a second (L stops)");
  feedListening();
}

// Hands the device the newest stretch.
void feedListening() {
  if (listening != 1) return;
  if (scene.observerEnabled != 1) {
    stopListening("Sound off: the observer is off");
    return;
  }
  if (probeHistory.empty() || probeHistory.back().step == gFedStep) return;
  gFedStep = probeHistory.back().step;
  updatePeak();
  playAudioStretch(listeningStretch(probeHistory, kListenStretch, gPeak));
}

}  // namespace kelp
