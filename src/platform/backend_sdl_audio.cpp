// The window's sound device: SDL's audio, one channel of 16-bit samples,
// whose callback pulls from the shared loop. The loop is changed only with
// the device locked, so the callback never sees half a stretch.
#include "platform/audio_loop.h"

#include <SDL.h>

namespace kelp {

namespace {

SDL_AudioDeviceID gDevice = 0;  // 0 while closed
AudioLoop gLoop;

// Fills SDL's buffer from the loop.
void pullSound(void*, Uint8* stream, int bytes) {
  mixAudioLoop(gLoop, reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
}

}  // namespace

// Opens SDL's sound device at a rate.
std::string openAudio(int rate) {
  if (gDevice != 0) return "";
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return std::string("no sound device (") + SDL_GetError() + ")";
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = pullSound;
  gLoop = AudioLoop{};
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (gDevice == 0) return std::string("no sound device (") + SDL_GetError() + ")";
  SDL_PauseAudioDevice(gDevice, 0);
  return "";
}

// Closes the sound device.
void closeAudio() {
  if (gDevice == 0) return;
  SDL_CloseAudioDevice(gDevice);
  gDevice = 0;
}

// Hands the device a newer stretch.
void playAudioStretch(std::vector<float> stretch) {
  if (gDevice == 0) return;
  SDL_LockAudioDevice(gDevice);
  offerAudioStretch(gLoop, std::move(stretch));
  SDL_UnlockAudioDevice(gDevice);
}

}  // namespace kelp
