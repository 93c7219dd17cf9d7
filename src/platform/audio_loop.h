// The sound of a probe: a stretch of samples played over and over until a
// newer one arrives, which takes over at the end of the one playing through
// a short cross-fade, so the tone goes on without a click. Shared by both
// backends: the window's sound device pulls from it, and so does a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelp {

constexpr int kDefaultAudioRate = 8000;  // sample frames a second: one step a frame
constexpr int kMinAudioRate = 1000;
constexpr int kMaxAudioRate = 384000;
constexpr size_t kAudioFadeFrames = 64;                        // cross-fade between stretches
constexpr size_t kAudioMinStretch = 4 * kAudioFadeFrames;      // shorter stretches are not played

struct AudioLoop {
  std::vector<float> playing;  // the stretch being looped, values -1..1
  std::vector<float> waiting;  // the newest stretch, taken at the next seam
  size_t position = 0;         // next frame of playing
  bool hasWaiting = false;
};

// Offers a newer stretch; one shorter than kAudioMinStretch is ignored.
void offerAudioStretch(AudioLoop& loop, std::vector<float> stretch);
// Fills frames of 16-bit sound, silence while there is nothing to play.
void mixAudioLoop(AudioLoop& loop, int16_t* out, size_t frames);

// ---- the sound device, supplied by each backend -------------------------

// Opens the sound device for one channel at a rate; "" when it plays, else why not.
std::string openAudio(int rate);
// Closes the sound device (nothing when none is open).
void closeAudio();
// Hands the device a newer stretch to loop.
void playAudioStretch(std::vector<float> stretch);

}  // namespace kelp
