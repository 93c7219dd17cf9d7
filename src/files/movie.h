// Recording the view as an uncompressed AVI movie.
#pragma once

namespace kelp {

// Sets the movie frame rectangle's defaults.
void setMovieDefaults();
// Adds the current view as a frame.
void recordMovieFrame();
// Completes the movie file with its header and index.
void finishMovie();

}  // namespace kelp
