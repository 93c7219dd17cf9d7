// Projects: the object table and the display and medium settings, stored
// as five block files name + ".sv1" .. ".sv5" in the user's saves/ folder;
// the demos are read from the shipped datas/saves/ and never written. Owns the settings record that a save fills and a load reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelp {

constexpr int kSettingsCount = 128;       // singles of the settings record
extern float projectSettings[kSettingsCount];  // the record of the last save or load

// Saves the project under a name the user types.
void saveProject();
// One entry of the load list: the name shown and the base path of its files.
struct SavedEntry {
  std::string name;
  std::string base;  // without ".svN"
};
// The load list: the user's projects, then the demos (listed once when they
// share the user's folder, as in a build).
std::vector<SavedEntry> savedEntries();
// Loads a saved project picked by the user: from the defaults once its files
// were read whole; a refused project leaves the scene as it was.
void loadPickedProject(const SavedEntry& entry);
// Loads the project saved under a name; false when it was not found or
// refused (a file missing, cut short or padded), which leaves the scene as
// it was and holds a message saying why.
bool loadNamedProject(const std::string& name);
// Loads a saved project by name as loadNamedProject does; "" when loaded,
// "missing" when none of its files is there, else the file and what is
// wrong with it ("demo.sv2 is cut short: ...").
std::string loadSavedProject(const std::string& name);
// Loads the project whose first file is at a path ending in ".sv1", from any
// folder, as a saved project loads; false when not found or refused.
bool loadProjectAt(const std::string& sv1Path);
// Loads a project file at a path as loadProjectAt does; "" when loaded, else
// why not, as loadSavedProject says it.
std::string loadProjectFileAt(const std::string& sv1Path);

// Loads a scene as a saved project loads: from the defaults, store() puts
// it into the scene and projectSettings, then every value is held to its
// range, the grid rebuilt and the run restarted.
void loadStoredScene(const std::function<void()>& store);
// Reads the five files of a project at a path ending in ".sv1" into the
// scene's table and projectSettings as they are stored, no value held to its
// range; "" when all five were read whole, else what is wrong.
std::string readProjectFilesAt(const std::string& sv1Path);
// Reads a project's five files into the object table and the settings, each
// value held to its range, without rebuilding the grid; false when they
// could not all be read whole (nothing is changed then).
bool readProjectState(const std::string& name);
// Writes the five files of a project named name; "" when written, else why not.
std::string writeProject(const std::string& name);
// Path of one project file of the user's: saves/ + name + ".sv" + digit.
std::string projectPath(const std::string& name, int file);
// Base path (without ".svN") of the project a name loads: the user's own,
// else the demo of that name; "" for a name that is no safe file name.
std::string savedProjectBase(const std::string& name);
// Path of the mark that a save's five new files are complete: name + ".commit".
std::string saveMarkPath(const std::string& name);
// Finishes the renames of a save that was cut off after its new files were
// marked complete; false when they could not be finished.
bool finishInterruptedSave(const std::string& name);
// What the status line says when a marked save could not be finished.
std::string unfinishedSaveMessage(const std::string& name);

}  // namespace kelp
