// Probe records as sound: a RIFF WAVE file of 16-bit PCM, one channel per
// probe, each scaled to its own peak so that a weak probe is heard as well
// as a strong one. One step is one sample frame at the chosen rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_loop.h"

namespace kelp {

constexpr int kMaxWavChannels = 8;

// Returns a 16-bit value of a sample scaled so that peak gives 32767.
int16_t pcmOfSample(float sample, float peak);
// Returns the whole file's bytes: header, then the channels interleaved
// frame by frame; channels of unequal length are cut to the shortest.
std::string wavBytes(const std::vector<std::vector<float>>& channels, int rate);

}  // namespace kelp
