// Movie writers by extension, letter case ignored. The writer chosen when a
// recording starts stays the writer of that recording until it ends; a
// recording started straight through the AVI recorder counts as an AVI one.
#include "files/movie_formats.h"

#include "core/loop.h"
#include "files/movie.h"
#include "files/movie_mp4.h"
#include "platform/folders.h"
#include "render/status.h"

namespace kelp {

enum MovieWriter { kNoWriter, kAviWriter, kMp4Writer };

static MovieWriter gWriter = kAviWriter;  // writer of the open or next recording

// Whether a name ends with an extension, letter case ignored.
static bool hasExtension(const std::string& name, const char* extension) {
  const std::string ext = extension;
  if (name.size() <= ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = name[name.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// The writer that takes a file name.
static MovieWriter writerFor(const std::string& fileName) {
  if (hasExtension(fileName, ".avi")) return kAviWriter;
  if (hasExtension(fileName, ".mp4")) return kMp4Writer;
  return kNoWriter;
}

// Why no movie can be written under a file name, or "".
std::string movieFormatProblem(const std::string& fileName) {
  if (writerFor(fileName) == kNoWriter) return "movies are written as .avi or .mp4 files";
  return "";
}

// Starts recording into a file with the writer its extension chooses.
bool startMovieFile(const std::string& fileName) {
  const MovieWriter writer = writerFor(fileName);
  if (writer == kNoWriter) return false;
  gWriter = writer;
  movieFileName = fileName;
  const bool started = writer == kMp4Writer ? startMp4Movie() : (startMovie(), loop.movieRecording == 1);
  // The first output of an installed program names its folder.
  const std::string shown = started ? shownOutputName(movieFileName) : movieFileName;
  if (shown != movieFileName) showMessage("The movie is recorded in " + shown);
  return started;
}

// Adds the visible view as the next frame.
void addMovieFrame() {
  if (gWriter == kMp4Writer) recordMp4Frame();
  else recordMovieFrame();
}

// Completes the open recording.
bool endMovieFile() {
  bool complete = true;
  if (loop.movieRecording == 1) complete = gWriter == kMp4Writer ? finishMp4Movie() : finishMovie();
  gWriter = kAviWriter;
  return complete;
}

// Ends the open recording without completing it.
void dropMovieFile() {
  if (loop.movieRecording == 1) {
    if (gWriter == kMp4Writer) abandonMp4Movie();
    else abandonMovie();
  }
  gWriter = kAviWriter;
}

}  // namespace kelp
