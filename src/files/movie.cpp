// The movie recorder. Frames are appended at 2048 + i (F + 8) as "00db"
// chunks; the header (hdrl, avih, strl, strh, strf, JUNK up to 2036, then
// the "movi" list) and the "idx1" index are written when the recording
// stops, so a file is complete only then; until then it has a temporary
// name of this process (NAME.PID.tmp), and only a complete file takes its
// own name, or the next free one. A file never grows past
// movieByteLimit: the recording goes on in a new file before the frame that
// would not fit. A write error (a full disk) cuts the file back to its
// whole frames, completes it with those and ends the recording. A movie
// never replaces an earlier file: a taken name moves on to the next free one.
#include "files/movie.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/loop.h"
#include "platform/platform.h"
#include "render/status.h"

namespace kelp {

std::string movieFileName;              // "v" + step + ".avi"
int movieX = 0, movieY = 53;            // pixels
int movieWidth = 1280, movieHeight = 720;  // pixels
int movieFrameBytes = 1280 * 720 * 3;   // bytes, 2,764,800
int movieFrameCount = 0;                // frames in the open file
int movieOutOfScreen = 0;               // 0 or 1
uint64_t movieByteLimit = 0x7FFFFFFF;   // bytes per file

std::vector<std::string> movieFilesNamed;  // files of the recording that got their names

static int gMovieFile = -1;             // handle of the open file, -1 when none
static std::string gMovieTemporary;     // name of the open file until it is complete
static bool gMovieWriteFailed = false;  // a write to the open file failed

constexpr uint32_t kMovieListOffset = 2044;  // the "movi" code the index counts from
constexpr uint64_t kFramesOffset = 2048;     // first frame chunk

// Name of the movie started at a step.
std::string movieNameForStep(long step) { return movieNameForPart(step, 1); }

// Name of the part-th file of a recording at a step; parts after the first get "_" + part.
std::string movieNameForPart(long step, int part) {
  char name[48];
  if (part <= 1) std::snprintf(name, sizeof name, "v%ld.avi", step);
  else std::snprintf(name, sizeof name, "v%ld_%d.avi", step, part);
  return name;
}

// Sets the recorded region and the file-size limit to their defaults.
void setMovieDefaults() {
  movieX = 0;
  movieY = 53;
  movieWidth = 1280;
  movieHeight = 720;
  movieByteLimit = 0x7FFFFFFF;
}

// Erases the recording indicator: its disc in the panel colour.
static void eraseRecordingIndicator() {
  fillCircle(1227, 35, 8, 0xD4D0C8);
  markScreenDirty();
}

// Writes a four-character code at an offset.
static void writeCode(uint64_t at, const char* code) {
  if (!fileWrite(gMovieFile, at, code, 4)) gMovieWriteFailed = true;
}

// Writes a 32-bit value at an offset.
static void writeU32(uint64_t at, uint32_t value) {
  if (!fileWriteU32(gMovieFile, at, value)) gMovieWriteFailed = true;
}

// Writes a 16-bit value at an offset.
static void writeU16(uint64_t at, uint16_t value) {
  if (!fileWriteU16(gMovieFile, at, value)) gMovieWriteFailed = true;
}

// Opens a movie file under its temporary name and reserves its header;
// false when it cannot be created.
static bool openMovieFile() {
  gMovieTemporary = temporaryPathOf(movieFileName);
  gMovieFile = fileCreateTemporary(gMovieTemporary);
  gMovieWriteFailed = gMovieFile < 0;
  movieFrameCount = 0;
  if (gMovieFile < 0) return false;
  const std::string zeros(kFramesOffset + 9, '\0');
  if (!fileWrite(gMovieFile, 0, zeros.data(), zeros.size()) || !fileFlush(gMovieFile)) gMovieWriteFailed = true;
  if (gMovieWriteFailed) {  // nothing of it is worth keeping
    fileClose(gMovieFile);
    fileRemove(gMovieTemporary);
    gMovieFile = -1;
  }
  return !gMovieWriteFailed;
}

// Opens movieFileName (or the next free name of its step) and reserves its header.
void startMovie() {
  loop.movieRecording = 1;
  movieFilesNamed.clear();
  movieX = std::abs(movieX);
  movieY = std::abs(movieY);
  movieWidth = std::abs(movieWidth);
  movieHeight = std::abs(movieHeight);
  movieOutOfScreen = movieX + movieWidth > screenWidth() || movieY + movieHeight > screenHeight() ? 1 : 0;
  movieFrameBytes = movieHeight * movieWidth * 3;
  if (!openMovieFile()) {
    loop.movieRecording = 0;
    eraseRecordingIndicator();
    showMessage("The movie " + movieFileName + " could not be created");
  }
}

// Writes the header from offset 0 to 219 and the movie list head at 2032.
static void writeMovieHeader(uint32_t n) {
  const uint32_t f = uint32_t(movieFrameBytes), w = uint32_t(movieWidth), h = uint32_t(movieHeight);
  writeCode(0, "RIFF"); writeU32(4, 2048 + n * (f + 24)); writeCode(8, "AVI ");
  writeCode(12, "LIST"); writeU32(16, 192); writeCode(20, "hdrl");
  writeCode(24, "avih"); writeU32(28, 56);
  const uint32_t avih[14] = {0, 0, 0, 0x810, n, 0, 1, f, w, h, 0, 0, 0, 0};
  for (int i = 0; i < 14; ++i) writeU32(32 + 4 * uint64_t(i), avih[i]);
  writeCode(88, "LIST"); writeU32(92, 116); writeCode(96, "strl");
  writeCode(100, "strh"); writeU32(104, 56); writeCode(108, "vids");
  const uint32_t strh[9] = {0, 0, 0, 0, 200, 8168, 0, n, f};  // handler .. buffer size
  for (int i = 0; i < 9; ++i) writeU32(112 + 4 * uint64_t(i), strh[i]);
  writeU32(148, 0); writeU32(152, 0);
  writeU16(156, 0); writeU16(158, 0); writeU16(160, uint16_t(w)); writeU16(162, uint16_t(h));
  writeCode(164, "strf"); writeU32(168, 40);
  const uint32_t strf[10] = {40, w, h, 0, 0, f, 2834, 2834, 0, 0};
  for (int i = 0; i < 10; ++i) writeU32(172 + 4 * uint64_t(i), strf[i]);
  writeU16(184, 1); writeU16(186, 24);
  writeCode(212, "JUNK"); writeU32(216, 1816);
  writeU32(2032, 0); writeCode(2036, "LIST"); writeU32(2040, n * (f + 8) + 4); writeCode(2044, "movi");
}

// Writes the header and the index of n frames and sends them out; false on a write error.
static bool writeHeaderAndIndex(uint32_t n) {
  const uint32_t f = uint32_t(movieFrameBytes);
  writeMovieHeader(n);
  const uint64_t index = kFramesOffset + uint64_t(n) * (f + 8);
  writeCode(index, "idx1");
  writeU32(index + 4, 16 * n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = index + 8 + 16 * uint64_t(i);
    writeCode(at, "00db");
    writeU32(at + 4, 0x10);
    writeU32(at + 8, i * (f + 8) + 4);
    writeU32(at + 12, f);
  }
  if (!fileFlush(gMovieFile)) gMovieWriteFailed = true;
  return !gMovieWriteFailed;
}

// Completes the open file with header and index and closes it; false on a
// write error. After an error (a full disk) the file is cut back to its
// whole frames and completed with those; when even the index finds no
// room, the last frames give theirs up, so the file always plays.
static bool completeMovieFile() {
  if (gMovieFile < 0) return false;
  const bool clean = !gMovieWriteFailed;
  uint32_t n = uint32_t(movieFrameCount);
  bool done = clean && writeHeaderAndIndex(n);
  while (!done) {
    gMovieWriteFailed = false;
    const uint64_t frames = kFramesOffset + uint64_t(n) * (uint64_t(movieFrameBytes) + 8);
    if (!fileTruncate(gMovieFile, std::max(frames, kFramesOffset + 9))) break;  // as long as an empty movie
    done = writeHeaderAndIndex(n);
    if (!done && n == 0) break;
    if (!done) --n;
  }
  movieFrameCount = int(n);
  if (!fileClose(gMovieFile)) done = false;
  gMovieFile = -1;
  // Complete: it takes the first free name of its own (never replacing a file).
  if (done && fileTakeFreeName(gMovieTemporary, movieFileName)) movieFilesNamed.push_back(movieFileName);
  else done = false;
  fileRemove(gMovieTemporary);
  return clean && done;
}

// Size of the open file once completed with one more frame.
static uint64_t sizeWithNextFrame() {
  const uint64_t n = uint64_t(movieFrameCount) + 1, f = uint64_t(movieFrameBytes);
  return kFramesOffset + n * (f + 8) + 8 + 16 * n;
}

// Completes the open file and continues the recording in a new one.
static bool continueInNewFile() {
  if (!completeMovieFile()) return false;
  movieFileName = movieNameForStep(loop.stepCount);
  return openMovieFile();
}

// Ends the recording after a write error, keeping the whole frames, and says so.
static void stopAfterWriteError() {
  if (gMovieFile >= 0) completeMovieFile();
  const std::string name = movieFileName;  // the name it took
  gMovieFile = -1;
  loop.movieRecording = 0;
  eraseRecordingIndicator();
  showMessage("The movie was stopped: " + name + " could not be written; it keeps " +
              std::to_string(movieFrameCount) + " whole frames");
}

// Adds the visible view as a frame.
void recordMovieFrame() {
  if (loop.movieRecording != 1 || movieOutOfScreen == 1 || gMovieFile < 0) return;
  if (movieFrameCount > 0 && sizeWithNextFrame() > movieByteLimit && !continueInNewFile()) {
    stopAfterWriteError();
    return;
  }
  const uint64_t f = uint64_t(movieFrameBytes);
  uint64_t at = kFramesOffset + uint64_t(movieFrameCount) * (f + 8);
  writeCode(at, "00db");
  writeU32(at + 4, uint32_t(f));
  at += 8;
  const uint32_t* page = pagePixelsOf(visiblePage());
  std::string row(size_t(movieWidth) * 3, '\0');
  for (int y = movieY + movieHeight - 1; y >= movieY && !gMovieWriteFailed; --y) {
    const uint32_t* p = page + size_t(y) * size_t(screenWidth()) + size_t(movieX);
    for (int x = 0; x < movieWidth; ++x) {
      row[3 * size_t(x)] = char(p[x] & 0xFF);
      row[3 * size_t(x) + 1] = char((p[x] >> 8) & 0xFF);
      row[3 * size_t(x) + 2] = char((p[x] >> 16) & 0xFF);
    }
    if (!fileWrite(gMovieFile, at, row.data(), row.size())) gMovieWriteFailed = true;
    at += row.size();
  }
  if (gMovieWriteFailed) {
    stopAfterWriteError();
    return;
  }
  ++movieFrameCount;
}

// Completes an AVI movie that a stopped program left under a temporary
// name: its whole frames get the header and the index, and it takes its own
// name (or the next free one). False (the file stays as it was) when it
// holds no whole frame of the recorded size or a recording is open.
bool completeLeftoverMovie(const std::string& temporary, std::string name) {
  std::vector<uint8_t> head;
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(temporary, ec);
  if (ec || gMovieFile >= 0 || !readFilePrefix(temporary, kFramesOffset + 8, head) || head.size() < kFramesOffset + 8)
    return false;
  const uint32_t f = uint32_t(head[2052]) | uint32_t(head[2053]) << 8 | uint32_t(head[2054]) << 16 |
                     uint32_t(head[2055]) << 24;
  const uint32_t expected = uint32_t(std::abs(movieWidth)) * uint32_t(std::abs(movieHeight)) * 3;
  if (std::memcmp(head.data() + kFramesOffset, "00db", 4) != 0 || f != expected) return false;
  const uint64_t n = (size - kFramesOffset) / (uint64_t(f) + 8);
  if (n == 0 || (gMovieFile = fileOpenExisting(temporary)) < 0) return false;
  movieFrameBytes = int(f);
  gMovieWriteFailed = false;
  bool done = fileTruncate(gMovieFile, kFramesOffset + n * (uint64_t(f) + 8)) && writeHeaderAndIndex(uint32_t(n));
  if (!fileClose(gMovieFile)) done = false;
  gMovieFile = -1;
  return done && fileTakeFreeName(temporary, name);
}

// Closes the open recording and removes its file, which never got its name.
void abandonMovie() {
  if (gMovieFile >= 0) {
    fileClose(gMovieFile);
    fileRemove(gMovieTemporary);
  }
  gMovieFile = -1;
  loop.movieRecording = 0;
  eraseRecordingIndicator();
}

// Completes the movie file with its header and index and closes it; false when it could not be completed.
bool finishMovie() {
  presentScreen();
  const bool complete = gMovieFile >= 0 && completeMovieFile();
  gMovieFile = -1;
  loop.movieRecording = 0;
  eraseRecordingIndicator();
  if (!complete) showMessage("The movie " + movieFileName + " could not be completed");
  return complete;
}

}  // namespace kelp
