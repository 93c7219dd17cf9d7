// The headless backend's sound device, for tests: none until a test gives
// it one; then the test pulls what the device would have played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelp {

// Gives the headless backend a sound device (true) or takes it away.
void headlessEnableAudio(bool enabled);
// Whether the device is open, and its rate (0 when closed).
int headlessAudioRate();
// Returns the next frames the device plays.
std::vector<int16_t> headlessPullAudio(size_t frames);

}  // namespace kelp
