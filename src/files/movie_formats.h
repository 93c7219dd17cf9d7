// The choice of movie writer by the file's extension. Every recording made
// from a file name goes through here: ".avi" is the uncompressed recorder,
// ".mp4" the H.264 one; the recording indicator, the repaint switch and the
// messages are the same for both.
#pragma once

#include <string>

namespace kelp {

// Why no movie can be written under a file name, or "" when a writer takes its extension.
std::string movieFormatProblem(const std::string& fileName);
// Starts recording into a file with the writer its extension chooses; false
// when the file could not be created (movieRecording stays 0).
bool startMovieFile(const std::string& fileName);
// Adds the visible view as the next frame of the open recording.
void addMovieFrame();
// Completes the open recording and closes its file; false when it could not be completed.
bool endMovieFile();
// Ends the open recording without completing it; its file is removed.
void dropMovieFile();

}  // namespace kelp
