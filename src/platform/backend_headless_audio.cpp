// The headless sound device: the shared loop, pulled by the test instead
// of a sound card. Without headlessEnableAudio there is no device, as on a
// machine with no sound.
#include "platform/headless_audio.h"

#include "platform/audio_loop.h"

namespace kelp {

namespace {

bool gAvailable = false;  // a test gave the backend a device
int gRate = 0;            // rate of the open device, 0 while closed
AudioLoop gLoop;

}  // namespace

// Gives the backend a device or takes it away.
void headlessEnableAudio(bool enabled) {
  gAvailable = enabled;
  if (!enabled) gRate = 0;
}

// Rate of the open device.
int headlessAudioRate() { return gRate; }

// Returns the next frames the device plays.
std::vector<int16_t> headlessPullAudio(size_t frames) {
  std::vector<int16_t> out(frames, 0);
  if (gRate != 0) mixAudioLoop(gLoop, out.data(), frames);
  return out;
}

// Opens the device when the test gave one.
std::string openAudio(int rate) {
  if (!gAvailable) return "no sound device";
  gRate = rate;
  gLoop = AudioLoop{};
  return "";
}

// Closes the device.
void closeAudio() { gRate = 0; }

// Hands the device a newer stretch.
void playAudioStretch(std::vector<float> stretch) {
  if (gRate != 0) offerAudioStretch(gLoop, std::move(stretch));
}

}  // namespace kelp
