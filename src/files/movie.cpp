// The movie recorder.
#include "files/movie.h"

#include "core/loop.h"

namespace kelp {

void setMovieDefaults() {}

void recordMovieFrame() {}

// Ends the recording.
void finishMovie() { movieRecording = 0; }

}  // namespace kelp
