// Looping with a cross-fade: the last kAudioFadeFrames of the stretch
// playing are mixed with the last ones of the next (the newest, or the same
// stretch again), weights rising linearly, then the next plays from its
// start. Stretches are cut to whole periods, so each one's end leads into
// its own start without a jump, and the two ends mixed are in phase: the
// tone keeps its pitch exactly and no seam is heard.
#include "platform/audio_loop.h"

#include <algorithm>
#include <cmath>

namespace kelp {

// Offers a newer stretch.
void offerAudioStretch(AudioLoop& loop, std::vector<float> stretch) {
  if (stretch.size() < kAudioMinStretch) return;
  if (loop.playing.empty()) {
    loop.playing = std::move(stretch);
    loop.position = 0;
    return;
  }
  loop.waiting = std::move(stretch);
  loop.hasWaiting = true;
}

// Returns a 16-bit sample of a value -1..1.
static int16_t pcmOf(float value) {
  if (!std::isfinite(value)) return 0;
  return int16_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// Fills frames from the loop.
void mixAudioLoop(AudioLoop& loop, int16_t* out, size_t frames) {
  for (size_t f = 0; f < frames; ++f) {
    const size_t length = loop.playing.size();
    if (length < kAudioMinStretch) {
      out[f] = 0;
      continue;
    }
    const size_t fadeStart = length - kAudioFadeFrames;
    if (loop.position < fadeStart) {
      out[f] = pcmOf(loop.playing[loop.position++]);
      continue;
    }
    const std::vector<float>& next = loop.hasWaiting ? loop.waiting : loop.playing;
    const size_t i = loop.position - fadeStart;
    const float w = (float(i) + 0.5f) / float(kAudioFadeFrames);
    out[f] = pcmOf(loop.playing[loop.position] * (1.0f - w) + next[next.size() - kAudioFadeFrames + i] * w);
    if (++loop.position < length) continue;
    if (loop.hasWaiting) {
      loop.playing.swap(loop.waiting);
      loop.waiting.clear();
      loop.hasWaiting = false;
    }
    loop.position = 0;
  }
}

}  // namespace kelp
