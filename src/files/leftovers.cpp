// Tidying at start-up. Only names the program itself makes are touched,
// exactly as it makes them, letter case included, and only those that no
// running program holds: a temporary carries its writer's process id
// (NAME.PID.tmp) and is removed once that process has ended; a lock file
// is removed only when its lock can be had. In the user's saves/: marked saves
// (NAME.commit) are finished, then the temporaries of NAME.svN and of
// NAME.commit and the locks NAME.lock go; in the user's objs/ the temporaries of
// NAME.obj; in the working folder an AVI movie that a killed program left
// is completed with its whole frames and named, then the temporaries go of
// captures (c + step + letters + ".BMP", up to 293 MB each), movies (v +
// step [+ _N] + ".avi" or ".mp4") and probe records (probe + step [+ _N] +
// ".csv").
#include "files/leftovers.h"

#include <filesystem>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/movie.h"
#include "files/project.h"
#include "platform/folders.h"
#include "platform/platform.h"

namespace kelp {

// Names of the entries of a folder, in no order.
static std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// Whether text from a position holds one or more digits up to end; the position moves past them.
static bool skipDigits(const std::string& text, size_t& at, size_t end) {
  const size_t start = at;
  while (at < end && text[at] >= '0' && text[at] <= '9') ++at;
  return at > start;
}

// Whether a name ends with a tail; the stem before it is left in stem.
static bool splitTail(const std::string& name, const std::string& tail, std::string& stem) {
  if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
  stem = name.substr(0, name.size() - tail.size());
  return true;
}

// Whether a name is a capture's: "c" + step + letters + ".BMP".
static bool isCaptureName(const std::string& name) {
  std::string stem;
  if (!splitTail(name, ".BMP", stem) || stem.empty() || stem[0] != 'c') return false;
  size_t at = 1;
  if (at < stem.size() && stem[at] == '-') ++at;
  if (!skipDigits(stem, at, stem.size()) || at == stem.size()) return false;
  for (; at < stem.size(); ++at)
    if (stem[at] < 'a' || stem[at] > 'z') return false;
  return true;
}

// Whether a stem is prefix + step [+ "_" + part], the step perhaps negative.
static bool isStepStem(const std::string& stem, const std::string& prefix) {
  if (stem.rfind(prefix, 0) != 0) return false;
  size_t at = prefix.size();
  if (at < stem.size() && stem[at] == '-') ++at;
  if (!skipDigits(stem, at, stem.size())) return false;
  if (at < stem.size() && stem[at] == '_') {
    ++at;
    if (!skipDigits(stem, at, stem.size())) return false;
  }
  return at == stem.size();
}

// Whether a name is a movie's: "v" + step [+ "_" + part] + ".avi" or ".mp4".
static bool isMovieName(const std::string& name) {
  std::string stem;
  if (!splitTail(name, ".avi", stem) && !splitTail(name, ".mp4", stem)) return false;
  return isStepStem(stem, "v");
}

// Whether a name is a project file or a save's mark: NAME.sv1 .. NAME.sv5, NAME.commit.
static bool isSaveName(const std::string& name) {
  std::string stem;
  if (splitTail(name, ".commit", stem)) return isSafeFileName(stem);
  for (const char* tail : {".sv1", ".sv2", ".sv3", ".sv4", ".sv5"})
    if (splitTail(name, tail, stem)) return isSafeFileName(stem);
  return false;
}

// Whether a name is a mask's object file: NAME.obj.
static bool isObjectName(const std::string& name) {
  std::string stem;
  return splitTail(name, ".obj", stem) && isSafeFileName(stem);
}

// Whether a name is a probe record's: "probe" + step [+ "_" + part] + ".csv".
static bool isProbeRecordName(const std::string& name) {
  std::string stem;
  return splitTail(name, ".csv", stem) && isStepStem(stem, "probe");
}

// Whether a name is a capture's, a movie's or a probe record's.
static bool isPictureOrMovieName(const std::string& name) {
  return isCaptureName(name) || isMovieName(name) || isProbeRecordName(name);
}

// Removes the temporaries in a folder whose file's name passes a test and
// whose writer no longer runs.
static void removeDeadTemporaries(const std::string& folder, bool (*isOwnName)(const std::string&)) {
  for (const std::string& name : namesIn(folder)) {
    std::string stands;
    const long writer = temporaryOwner(name, stands);
    if (writer > 0 && isOwnName(stands) && !processRuns(writer)) fileRemove(folder + "/" + name);
  }
}

// Finishes the marked saves, removes the temporaries of ended saves (those
// of a marked save that could not be finished stay for the next try), then
// the locks no save holds; what could not be finished, or "".
static std::string tidySaves(const std::string& saves) {
  std::string stem, problem;
  std::vector<std::string> unfinished;  // projects whose new files must stay
  for (const std::string& name : namesIn(saves)) {
    if (!splitTail(name, ".commit", stem) || !isSafeFileName(stem) || finishInterruptedSave(stem)) continue;
    unfinished.push_back(stem);
    problem = unfinishedSaveMessage(stem);
  }
  for (const std::string& name : namesIn(saves)) {
    std::string stands;
    const long writer = temporaryOwner(name, stands);
    if (writer <= 0 || !isSaveName(stands) || processRuns(writer)) continue;
    bool kept = false;
    for (const std::string& project : unfinished) kept |= stands.rfind(project + ".sv", 0) == 0 && stands.size() == project.size() + 4;
    if (!kept) fileRemove(saves + "/" + name);
  }
  for (const std::string& name : namesIn(saves)) {
    if (!splitTail(name, ".lock", stem) || !isSafeFileName(stem)) continue;
    const int lock = fileLock(saves + "/" + name, false);
    if (lock >= 0) fileUnlock(lock, saves + "/" + name);
  }
  return problem;
}

// Completes the AVI movies that stopped programs left with their whole
// frames; what cannot be completed is removed with the other leftovers.
static void completeLeftoverMovies() {
  std::string stem;
  for (const std::string& name : namesIn(".")) {
    std::string stands;
    const long writer = temporaryOwner(name, stands);
    if (writer > 0 && name.compare(name.size() - 5, 5, "b.tmp") != 0 && isMovieName(stands) &&
        splitTail(stands, ".avi", stem) && !processRuns(writer))
      completeLeftoverMovie(name, stands);
  }
}

// Finishes the marked saves and removes the program's leftover temporaries;
// returns what could not be done, or "".
std::string tidyLeftoverFiles() {
  const std::string problem = tidySaves(userPath("saves"));
  removeDeadTemporaries(userPath("objs"), isObjectName);
  completeLeftoverMovies();
  removeDeadTemporaries(".", isPictureOrMovieName);
  return problem;
}

}  // namespace kelp
