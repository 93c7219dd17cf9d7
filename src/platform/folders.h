// The program's folders. The shipped data (buttons, start-up pictures,
// demo projects, sample masks) is only read; the user's own files
// (projects, autosave, object files) are written in a folder of the user.
// A build keeps both beside the executable, as datas/ and imagesbmp/, the
// user's files in datas/ itself. An installed program reads PREFIX/share/kelp
// (found from the executable's PREFIX/bin) and writes $XDG_DATA_HOME/kelp,
// by default ~/.local/share/kelp. Outputs (captures, movies, probe files)
// go to the working folder; a start from the menu makes that a KELP folder
// in the user's pictures folder.
#pragma once

#include <string>

namespace kelp {

// Where the program's files are, or why they are not there.
struct FolderChoice {
  std::string shipped;    // read only: datas/ and imagesbmp/ below it
  std::string user;       // the user's saves/ and objs/ below it
  bool installed = false; // false: a build folder, everything beside the executable
  std::string problem;    // "" when the shipped data was found
};

// Chooses the folders of a program whose executable is in exeFolder: a build
// when a datas/ folder lies beside it, else the install's share/kelp. The
// user's folder follows xdgDataHome when it is an absolute path, else
// home/.local/share.
FolderChoice chooseFolders(const std::string& exeFolder, const std::string& xdgDataHome, const std::string& home);
// Makes a choice the folders that dataPath and userPath join.
void useFolders(const FolderChoice& choice);
// Returns the folders to the build layout around the executable's folder
// (setExeFolder does this too).
void followExeFolder();
// The shipped data's folder and the user's folder, without a trailing separator.
std::string shippedFolder();
std::string userFolder();
// Joins the user's folder and a relative path given with '\' or '/'.
std::string userPath(const std::string& relative);
// Joins a folder and a relative path given with '\' or '/'.
std::string joinFolder(const std::string& folder, const std::string& relative);
// Makes the user's folder with its saves/ and objs/; "" or what could not be made.
std::string makeUserFolders();

// The folder that outputs go to when started from the menu: KELP in the
// pictures folder, or in the home folder when there is none (or it is the home).
std::string menuOutputFolder(const std::string& picturesFolder, const std::string& home);
// Asks xdg-user-dir for the user's pictures folder; "" when it cannot say.
std::string picturesFolder();

// Sets the folder that the status line names with the first output written
// ("" names none, as in a build folder started from a shell).
void setOutputFolderToName(const std::string& folder);
// The name to show for an output just written: the first one of the run
// with its folder in front, later ones as they are.
std::string shownOutputName(const std::string& name);

}  // namespace kelp
