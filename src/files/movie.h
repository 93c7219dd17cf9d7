// Recording the view as uncompressed AVI movies: one 24-bit frame of the
// view rectangle per time step while recording. Owns the recorder's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelp {

extern std::string movieFileName;  // "v" + step + ".avi" in the working folder
extern int movieX, movieY;         // top-left of the recorded screen region: 0, 53
extern int movieWidth, movieHeight;  // region size: 1280 x 720
extern int movieFrameBytes;        // pixel bytes per frame: width x height x 3
extern int movieFrameCount;        // frames written to the open file
extern int movieOutOfScreen;       // 1 = the region does not fit the screen; frames skipped
extern uint64_t movieByteLimit;    // largest size of one file, 2^31 - 1 bytes
extern std::vector<std::string> movieFilesNamed;  // complete files of the recording, by the names they took

// Name of the movie started at a step: "v" + step + ".avi".
std::string movieNameForStep(long step);
// Name of a later file of a recording that went on at the step it started.
std::string movieNameForPart(long step, int part);
// Sets the recorded region and the file-size limit to their defaults.
void setMovieDefaults();
// Opens movieFileName, or the next free name of its step when that one is
// taken (v5_2.avi, ...), and reserves its header.
void startMovie();
// Adds the visible view as a frame; before a frame that would not fit,
// completes the file and goes on in a new one named for the current step.
void recordMovieFrame();
// Completes the movie file with its header and index and closes it; false
// when it could not be completed.
bool finishMovie();
// Ends the recording without completing its open file, which is removed.
void abandonMovie();
// Completes an AVI movie that a stopped program left under a temporary name
// and gives it the name (or the next free one); false when it could not be.
bool completeLeftoverMovie(const std::string& temporary, std::string name);

}  // namespace kelp
