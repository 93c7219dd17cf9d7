// Hearing the observer: while listening is on, the sound device loops the
// newest stretch of the observer's record, one step a sample at the audio
// rate, so a source of wavelength 32 steps sounds at 8000 / 32 = 250 Hz.
// The stretch is refreshed as steps arrive and scaled by the loudest
// sample since the last reset, so a node is heard as near silence.
#pragma once

#include <cstddef>
#include <vector>

#include "scene/probe_history.h"

namespace kelp {

constexpr size_t kListenStretch = 4096;  // newest samples played

extern int listening;  // 1 while the observer is heard
extern int audioRate;  // sample frames a second, 8000 unless KELP_AUDIO_RATE says otherwise

// Switches listening on or off (the L key) and says so on the status line.
void toggleListening();
// Hands the sound device the newest stretch when the record has grown.
void feedListening();
// The stretch to play from a record: its newest samples (at most length),
// cut to start and end at a rising zero crossing when two lie far enough
// apart, each divided by peak and scaled to 0.8 at most.
std::vector<float> listeningStretch(const std::vector<ProbeSample>& record, size_t length, float peak);

}  // namespace kelp
