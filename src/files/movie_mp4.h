// Recording the view as H.264 in MP4 through FFmpeg's libraries: yuv420p,
// even dimensions, a constant frame rate, one frame per recorded step. The
// recorded region, the file name and the frame count are the recorder's
// (files/movie.h); this module owns the encoder, the muxer and their file.
#pragma once

#include <string>

namespace kelp {

extern int mp4FramesPerSecond;  // frame rate of MP4 movies, 25 (1..240)
extern int mp4Quality;          // constant rate factor of the encoder, 20 (0 best .. 51 smallest)
extern int mp4PlainAtStop;      // 1 = a movie stopped cleanly is rewritten as a plain MP4, 0 = left in fragments

// Name of the MP4 movie started at a step: "v" + step + ".mp4".
std::string mp4NameForStep(long step);
// Opens movieFileName, or the next free name of its step when that one is
// taken (v5_2.mp4, ...), starts the encoder and writes the file's header;
// false, said on the status line, when it cannot be created.
bool startMp4Movie();
// Encodes the visible view as the next frame. A write or encoder error cuts
// the file back to its whole fragments, ends the recording and says so.
void recordMp4Frame();
// Encodes the frames still held, completes the file and closes it, then
// rewrites it as a plain MP4 when there is room; false (said on the status
// line) when only its whole fragments could be kept.
bool finishMp4Movie();
// Ends the recording without completing its file, which is removed.
void abandonMp4Movie();

}  // namespace kelp
