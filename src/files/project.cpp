// Projects. A save writes the five files to temporary names first, marks
// the set complete and only then renames them over the old ones, so a
// failed save leaves the earlier project whole and a save cut off by a
// crash is finished by the next load or start: a load never sees files of
// two saves. Each read takes at most what its table holds. A load starts from the
// defaults, copies each file's payload over its table, keeps every value
// it read within its valid range, and rebuilds the medium and the view.
#include "files/project.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/region.h"
#include "files/autosave.h"
#include "files/file_names.h"
#include "files/project_settings.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/bitmap.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "ui/defaults.h"
#include "ui/prompt.h"

namespace kelp {

static_assert(std::endian::native == std::endian::little, "project files are little-endian");

float projectSettings[kSettingsCount] = {};  // singles; integers stored as singles

constexpr uint32_t kSv1Bytes = kParamCount * kSlotCount * 4 + 4;  // 131076
constexpr uint32_t kNameTableBytes = kSlotCount * kNameBytes;      // 33792
constexpr uint32_t kSv4Bytes = kSlotCount * 4 + 4;                 // 4100
constexpr uint32_t kSv5Bytes = kSettingsCount * 4 + 4;             // 516

// Path of one file of a project whose files share a path before the extension.
static std::string filePathOf(const std::string& base, int file) { return base + ".sv" + std::to_string(file); }

// Path of one project file of the user's.
std::string projectPath(const std::string& name, int file) {
  return filePathOf(userPath("saves/" + name), file);
}

// Builds the payload of one of the five files.
static std::vector<uint8_t> payloadOf(int file) {
  std::vector<uint8_t> out;
  auto put = [&out](const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    out.insert(out.end(), b, b + size);
  };
  if (file == 1) {
    put(scene.objectParams, sizeof scene.objectParams);
    put(&scene.reactionBase, 4);
  } else if (file == 2 || file == 3) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const char* name = file == 2 ? scene.objectTypeName[slot] : scene.objectKind[slot];
      char field[kNameBytes] = {};
      std::memcpy(field, name, strnlen(name, kNameBytes - 1));
      put(field, kNameBytes);
    }
  } else if (file == 4) {
    put(scene.objectLastParam, sizeof scene.objectLastParam);
    const int32_t selectedZero = 0;
    put(&selectedZero, 4);
  } else {
    put(projectSettings, sizeof projectSettings);
    const uint32_t unused = 0;
    put(&unused, 4);
  }
  return out;
}

// Path of a project file's temporary written by the process of an id:
// its own name + "." + id + ".tmp".
static std::string temporaryPath(const std::string& name, int file, long writer) {
  return projectPath(name, file) + "." + std::to_string(writer) + ".tmp";
}

// Path of the mark that a project's five temporaries are complete.
std::string saveMarkPath(const std::string& name) { return userPath("saves/" + name + ".commit"); }

// Path of the lock that one save or load of a project at a time holds.
static std::string lockPathOf(const std::string& base) { return base + ".lock"; }

// Whether a project's files are among the shipped demos, which no save
// writes and whose folder is never written (not even a lock), when the
// demos lie apart from the user's projects.
static bool isShippedBase(const std::string& base) {
  const std::string demos = dataPath("datas/saves") + "/";
  return demos != userPath("saves") + "/" && base.rfind(demos, 0) == 0;
}

// Takes the lock of a project's files for a read; -1 for a shipped demo.
static int lockUnlessShipped(const std::string& base) {
  return isShippedBase(base) ? -1 : fileLock(lockPathOf(base));
}

// Lets the lock of a read go.
static void unlockUnlessShipped(int lock, const std::string& base) {
  if (!isShippedBase(base)) fileUnlock(lock, lockPathOf(base));
}

// Removes this process's temporaries of a project and of its mark.
static void removeTemporaries(const std::string& name) {
  for (int file = 1; file <= 5; ++file) fileRemove(temporaryPath(name, file, long(processId())));
  fileRemove(temporaryPathOf(saveMarkPath(name)));
}

// Renames the five temporaries of a writer over the project's files; false when one could not be.
static bool renameTemporaries(const std::string& name, long writer) {
  bool ok = true;
  for (int file = 1; file <= 5; ++file)
    if (fileExists(temporaryPath(name, file, writer)) &&
        !fileRename(temporaryPath(name, file, writer), projectPath(name, file)))
      ok = false;
  return ok;
}

// Completes a marked save, the project's lock held: the mark holds the id
// of the process whose temporaries are complete.
static bool finishMarkedSave(const std::string& name) {
  std::vector<uint8_t> writer;
  if (!readBlockFile(saveMarkPath(name), writer, 4) || writer.size() != 4) {
    fileRemove(saveMarkPath(name));  // no mark of ours: nothing it names is complete
    return true;
  }
  int32_t id = 0;
  std::memcpy(&id, writer.data(), 4);
  if (!renameTemporaries(name, id)) return false;
  syncFolderOf(saveMarkPath(name));
  fileRemove(saveMarkPath(name));
  return true;
}

// Completes a save that was cut off after its five temporaries were marked
// complete, so that a project never holds files of two saves.
bool finishInterruptedSave(const std::string& name) {
  if (!isSafeFileName(name) || !fileExists(saveMarkPath(name))) return true;
  const std::string lockPath = lockPathOf(userPath("saves/" + name));
  const int lock = fileLock(lockPath);
  if (lock < 0) return false;
  const bool done = !fileExists(saveMarkPath(name)) || finishMarkedSave(name);
  fileUnlock(lock, lockPath);
  return done;
}

// What the status line says when a marked save could not be finished.
std::string unfinishedSaveMessage(const std::string& name) {
  return "The last save of " + name + " could not be completed: its files could not be renamed";
}

// Writes the five files of a project, its lock held; "" when written, else why not.
static std::string writeProjectLocked(const std::string& name) {
  if (fileExists(saveMarkPath(name)) && !finishMarkedSave(name)) return "an earlier save could not be completed";
  const long self = long(processId());
  bool ok = true;
  for (int file = 1; file <= 5 && ok; ++file) {
    const std::vector<uint8_t> payload = payloadOf(file);
    ok = writeBlockFile(temporaryPath(name, file, self), payload.data(), uint32_t(payload.size()));
  }
  const std::string mark = saveMarkPath(name);
  const int32_t writer = int32_t(self);
  ok = ok && writeBlockFile(temporaryPathOf(mark), &writer, 4);
  if (ok) syncFolderOf(mark);
  ok = ok && fileRename(temporaryPathOf(mark), mark);
  if (!ok) {
    const std::string why = lastFileError();
    removeTemporaries(name);
    return "the files could not be written (" + why + ")";
  }
  syncFolderOf(mark);
  if (!finishMarkedSave(name)) return "the files could not be renamed";
  return "";
}

// Writes the five files of a project; "" when written, else why not. One
// save of a name at a time holds its lock. The new files are written beside
// the old ones under names of this process, a mark made (by a rename) says
// that all five are complete and whose they are, and only then are they
// renamed over the old ones; a load or the next start finishes the renames
// of a marked set.
std::string writeProject(const std::string& name) {
  const std::string problem = fileNameProblem(name);
  if (!problem.empty()) return problem;
  const std::string lockPath = lockPathOf(userPath("saves/" + name));
  const int lock = fileLock(lockPath);
  if (lock < 0) {
    return lastFileError() == std::strerror(EWOULDBLOCK) ? "another save of this name did not end"
                                                          : "the files could not be written (" + lastFileError() + ")";
  }
  const std::string written = writeProjectLocked(name);
  fileUnlock(lock, lockPath);
  return written;
}

// Prints the names of the saved projects over the view.
static void printSavedProjects() {
  setTextColours(0xFFFFFF, 0x230000);
  locateText(10, 3);
  printText("Existants files:", true);
  printText("", true);
  std::string name = listFirst(userPath("saves/*.sv1"));
  if (name.empty()) printText("", true);
  for (; !name.empty(); name = listNext())
    printText("    " + name.substr(0, name.size() - 4), true);
  markScreenDirty();
}

// Saves the project under a name the user types.
void saveProject() {
  loop.saveRequested = 0;
  printSavedProjects();
  statusText = "Enter a file name without the extension, and press ENTER";
  if (!promptLine()) {
    showMessage("Save cancelled");
    return;
  }
  const std::string name = statusText;
  if (isAutosaveName(name)) {
    showMessage("Save refused for \"" + name + "\": the name is kept for the scene saved on leaving");
    return;
  }
  fillProjectSettings(scene);
  statusText = "Save....";
  printStatus();
  presentScreen();
  const std::string problem = writeProject(name);
  if (problem.empty()) showMessage("Saved as " + name);
  else showMessage("Save refused for \"" + name + "\": " + problem);
  panelObject = -1;
  showProperties();
}

// Copies the first bytes of data into a table, at most its size; an empty
// block (a count of 0) copies nothing.
static void copyPrefix(void* table, const std::vector<uint8_t>& data, size_t tableBytes) {
  if (!data.empty()) std::memcpy(table, data.data(), std::min(data.size(), tableBytes));
}

// The five payloads of a project, each at most as long as its table.
struct ProjectBlocks {
  std::vector<uint8_t> data[5];
};

// Reads the five files that share a path before the extension, each whole
// and of the size its header gives. "" when all five were read; "missing"
// when none of them is there; else the file and what is wrong with it.
static std::string readProjectBlocks(const std::string& base, ProjectBlocks& blocks) {
  const uint64_t tableBytes[5] = {kSv1Bytes, kNameTableBytes, kNameTableBytes, kSv4Bytes, kSettingsCount * 4};
  std::string problem;
  int missing = 0;
  for (int file = 1; file <= 5; ++file) {
    const std::string path = filePathOf(base, file);
    const std::string wrong = readExactBlockFile(path, blocks.data[file - 1], tableBytes[file - 1]);
    if (wrong == "is missing") ++missing;
    if (!wrong.empty() && problem.empty()) problem = path.substr(path.find_last_of('/') + 1) + " " + wrong;
  }
  return missing == 5 ? "missing" : problem;
}

// Copies the five payloads over their tables.
static void applyProjectBlocks(const ProjectBlocks& blocks) {
  const std::vector<uint8_t>& sv1 = blocks.data[0];
  copyPrefix(scene.objectParams, sv1, sizeof scene.objectParams);
  if (sv1.size() >= sizeof scene.objectParams + 4)
    std::memcpy(&scene.reactionBase, sv1.data() + sizeof scene.objectParams, 4);
  copyPrefix(scene.objectTypeName, blocks.data[1], sizeof scene.objectTypeName);
  copyPrefix(scene.objectKind, blocks.data[2], sizeof scene.objectKind);
  const std::vector<uint8_t>& sv4 = blocks.data[3];
  copyPrefix(scene.objectLastParam, sv4, sizeof scene.objectLastParam);
  if (sv4.size() >= sizeof scene.objectLastParam + 4)
    std::memcpy(&scene.objectSelected[0], sv4.data() + sizeof scene.objectLastParam, 4);
  copyPrefix(projectSettings, blocks.data[4], sizeof projectSettings);
}

// Rebuilds the grid, medium, region, palette and view from the loaded scene.
static void rebuildLoadedScene() {
  resetAll();
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  convertBitmapMasks();
  rebuildMedium();
  rebuildDamping();
  resetRegion();
  buildPalette();
  renderView();
}

// Base path of a saved project's files: the user's own, else the demo of
// that name; "" for a name that is no safe file name.
std::string savedProjectBase(const std::string& name) {
  if (!isSafeFileName(name)) return "";
  const std::string own = userPath("saves/" + name);
  const std::string demo = dataPath("datas/saves/" + name);
  const bool ownHasIt = fileExists(filePathOf(own, 1)) || fileExists(saveMarkPath(name));
  return ownHasIt || !fileExists(filePathOf(demo, 1)) ? own : demo;
}

// The load list: the user's projects by name, then the demos (listed once
// when they share the user's folder, as in a build).
std::vector<SavedEntry> savedEntries() {
  std::vector<SavedEntry> entries;
  std::vector<std::string> folders = {userPath("saves")};
  if (dataPath("datas/saves") != folders[0]) folders.push_back(dataPath("datas/saves"));
  for (const std::string& folder : folders)
    for (std::string name = listFirst(folder + "/*.sv1"); !name.empty(); name = listNext())
      if (name.size() > 4) entries.push_back({name.substr(0, name.size() - 4), folder + "/" + name.substr(0, name.size() - 4)});
  return entries;
}

// Reads a project's five files into the table and the settings, every value
// held to its range; false when they could not all be read whole, and then
// nothing was changed.
bool readProjectState(const std::string& name) {
  if (!finishInterruptedSave(name)) return false;
  ProjectBlocks blocks;
  const std::string base = savedProjectBase(name);
  if (base.empty()) return false;
  const int lock = lockUnlessShipped(base);  // no save of it runs meanwhile
  const std::string problem = readProjectBlocks(base, blocks);
  unlockUnlessShipped(lock, base);
  if (!problem.empty()) return false;
  applyProjectBlocks(blocks);
  sanitiseObjectTable(scene);
  applyProjectSettings(scene);
  return true;
}

// The message of a project that could not be loaded.
static std::string refusalText(const std::string& name, const std::string& problem) {
  if (problem == "missing")
    return name == "intro" ? "No intro project was found" : "No project named \"" + name + "\" was found";
  return "The project " + name + " was refused: " + problem;
}

// Says that a project whose files are of two saves (a marked save whose
// renames fail) is not loaded, and returns the message; the scene stays.
static std::string refuseUnfinishedSave(const std::string& name) {
  const std::string message = unfinishedSaveMessage(name);
  showMessage(message);
  return message;
}

// Holds every value of the scene just read to its range, rebuilds the grid
// and the view from it and restarts the run.
static void finishLoad() {
  sanitiseObjectTable(scene);
  applyProjectSettings(scene);
  rebuildLoadedScene();
  applyLastCurrentObject(scene);
  showProperties();
  loop.simTime = 0.0f;
  loop.runStartTime = float(clockSeconds());
}

// Loads the files at a base path under a name, rebuilds the grid and the
// view and restarts the run; "" when loaded, "missing" when none of its
// files is there, else the file and what is wrong with it. A
// project whose five files are not all there and whole is refused, and the
// scene, the grid and the run stay as they were. A load from the list starts
// from the defaults (fromDefaults), once the files are known to be whole.
static std::string loadProjectFrom(const std::string& name, const std::string& base, bool fromDefaults) {
  statusText = "Download the file " + name + ".svx";
  printStatus();
  presentScreen();
  ProjectBlocks blocks;
  const int lock = base.empty() ? -1 : lockUnlessShipped(base);  // no save of it runs meanwhile
  const std::string problem = base.empty() ? "missing" : readProjectBlocks(base, blocks);
  if (!base.empty()) unlockUnlessShipped(lock, base);
  if (!problem.empty()) {
    showMessage(refusalText(name, problem));
    return problem;
  }
  if (fromDefaults) resetDefaults();
  applyProjectBlocks(blocks);
  finishLoad();
  return "";
}

// Loads a scene that store() puts into the scene and projectSettings.
void loadStoredScene(const std::function<void()>& store) {
  resetDefaults();
  store();
  finishLoad();
}

// Reads the five files of a project at a path ending in ".sv1" as they are stored.
std::string readProjectFilesAt(const std::string& sv1Path) {
  if (sv1Path.size() < 4 || sv1Path.compare(sv1Path.size() - 4, 4, ".sv1") != 0) return "the name does not end in .sv1";
  ProjectBlocks blocks;
  const std::string problem = readProjectBlocks(sv1Path.substr(0, sv1Path.size() - 4), blocks);
  if (!problem.empty()) return problem;
  applyProjectBlocks(blocks);
  return "";
}

// Loads the project saved under a name.
bool loadNamedProject(const std::string& name) { return loadSavedProject(name).empty(); }

// Loads a saved project by name; "" when loaded, else the message shown.
std::string loadSavedProject(const std::string& name) {
  if (name == "intro") view.aboutShown = 1;
  if (!finishInterruptedSave(name)) return refuseUnfinishedSave(name);
  return loadProjectFrom(name, savedProjectBase(name), false);
}

// Loads the project whose first file is at a path ending in ".sv1".
std::string loadProjectFileAt(const std::string& sv1Path) {
  if (sv1Path.size() < 4 || sv1Path.compare(sv1Path.size() - 4, 4, ".sv1") != 0) return "the name does not end in .sv1";
  const std::string base = sv1Path.substr(0, sv1Path.size() - 4);
  const size_t slash = base.find_last_of('/');
  return loadProjectFrom(slash == std::string::npos ? base : base.substr(slash + 1), base, false);
}

// Loads the project whose first file is at a path ending in ".sv1".
bool loadProjectAt(const std::string& sv1Path) { return loadProjectFileAt(sv1Path).empty(); }

// Loads a saved project of the load list over the scene as the load command does.
void loadPickedProject(const SavedEntry& entry) {
  if (!finishInterruptedSave(entry.name)) {
    refuseUnfinishedSave(entry.name);
    renderView();
    return;
  }
  if (!loadProjectFrom(entry.name, entry.base, true).empty()) renderView();
}

}  // namespace kelp
