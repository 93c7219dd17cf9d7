// The program kelp from its command line to the main loop. Folders are
// chosen before anything opens: the shipped data beside the executable in a
// build, or the install's share/kelp; the user's folder is made when it is
// missing. A start from the menu works in the pictures folder's KELP, so
// that captures and movies land there; an installed program names its
// output folder with the first file it writes.
#include "app/program.h"

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/loop.h"
#include "core/version.h"
#include "engine/field.h"
#include "files/project.h"
#include "files/scene_toml.h"
#include "platform/folders.h"
#include "platform/platform.h"

namespace kelp {

const char* const kProgramUsage =
    "usage: kelp [PROJECT.sv1 | SCENE.toml | NAME]\n"
    "       kelp --version | --help\n"
    "Opens the wave simulator's window on a project: the file PROJECT.sv1 (the first of its five files),\n"
    "a text scene SCENE.toml, a saved project or demo by NAME, or the intro scene when none is given.\n"
    "  --version    print the version and stop\n"
    "  --help       print this text and stop\n"
    "  --from-menu  used by the menu entry: captures, movies and probe files go to the KELP folder in\n"
    "               the pictures folder (xdg-user-dir PICTURES, else ~/KELP) instead of the working folder\n"
    "Projects, the autosave and object files are kept in $XDG_DATA_HOME/kelp (~/.local/share/kelp) when\n"
    "installed, in datas/ beside the program in a build folder.\n";

namespace {

constexpr uint64_t kGridBytes = 4 * kPlaneCells * sizeof(float);  // the four planes
constexpr uint64_t kRoomBeyondGrid = 256ull << 20;                // pictures, threads, libraries

// Text of a byte count in GiB with one decimal.
std::string gibText(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(1ull << 30));
  return text;
}

// The value of an environment variable, "" when unset.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The home folder: $HOME, else the password database's.
std::string homeFolder() {
  std::string home = environment("HOME");
  if (home.empty()) {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
  return home;
}

// A number of bytes from a /proc/meminfo line's kB figure, 0 when missing.
uint64_t meminfoBytes(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + ":");
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + key.size() + 1, nullptr, 10) * 1024;
}

// Whether a command-line argument names a text scene: NAME.toml.
bool isTextScenePath(const std::string& project) {
  return project.size() > 5 && project.compare(project.size() - 5, 5, ".toml") == 0;
}

// Makes a project argument a path that stays right when the working folder changes; "" or the problem.
std::string resolveProject(std::string& project) {
  if (project.empty()) return "";
  const bool isPath = (project.size() > 4 && project.compare(project.size() - 4, 4, ".sv1") == 0) || isTextScenePath(project);
  if (!isPath) {
    const std::string base = savedProjectBase(project);
    if (base.empty() || !fileExists(base + ".sv1"))
      return "no project named " + project + ": looked in " + userPath("saves") + " and " + dataPath("datas/saves");
    return "";
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(project, ec)) return project + ": there is no such project file";
  project = std::filesystem::absolute(project, ec).string();
  return "";
}

// Enters the output folder of a start from the menu and has it named with the first output.
void enterMenuOutputFolder() {
  const std::string folder = menuOutputFolder(picturesFolder(), homeFolder());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::current_path(folder, ec);
  if (ec) std::fprintf(stderr, "kelp: the output folder %s cannot be made; outputs go to %s\n", folder.c_str(),
                       std::filesystem::current_path(ec).c_str());
}

}  // namespace

// Reads the command line.
std::string parseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options) {
  ProgramOptions o;
  for (const std::string& arg : args) {
    if (arg == "--version") o.version = true;
    else if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--from-menu") o.fromMenu = true;
    else if (arg.size() > 1 && arg[0] == '-') return "unknown option " + arg;
    else if (!o.project.empty()) return "a second project given: " + arg;
    else if (arg.empty()) return "an empty project name given";
    else o.project = arg;
  }
  options = o;
  return "";
}

// Why memory of these bounds cannot hold the grid, or "".
std::string gridMemoryProblem(const MemoryBounds& b) {
  const uint64_t needed = kGridBytes + kRoomBeyondGrid;
  const std::string start = "not enough memory for the grid: it takes " + gibText(needed);
  if (b.addressLimit != 0 && b.addressLimit < needed)
    return start + ", the address space is limited to " + gibText(b.addressLimit) + " (ulimit -v)";
  if (b.groupLimit != 0 && b.groupLimit < needed)
    return start + ", the memory is limited to " + gibText(b.groupLimit) + " (" + b.groupFile + ")";
  if (b.machine != 0 && b.machine < needed)
    return start + ", the machine has " + gibText(b.machine) + " of memory and swap (/proc/meminfo)";
  return "";
}

// Reads the address-space limit, the machine's memory and the control group's limit.
MemoryBounds readMemoryBounds() {
  MemoryBounds b;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) b.addressLimit = limit.rlim_cur;
  std::stringstream meminfo;
  meminfo << std::ifstream("/proc/meminfo").rdbuf();
  b.machine = meminfoBytes(meminfo.str(), "MemTotal") + meminfoBytes(meminfo.str(), "SwapTotal");
  // The unified hierarchy names the group as "0::/PATH".
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    if (line.rfind("0::", 0) != 0) continue;
    const std::string file = "/sys/fs/cgroup" + line.substr(3) + "/memory.max";
    std::string value;
    if (std::ifstream(file) >> value && value != "max") {
      b.groupLimit = std::strtoull(value.c_str(), nullptr, 10);
      b.groupFile = file;
    }
  }
  return b;
}

// Chooses and makes the folders in use; a folder that cannot be made is told on stderr.
FolderChoice setUpProgramFolders(const char* program) {
  const FolderChoice folders = chooseFolders(exeFolder(), environment("XDG_DATA_HOME"), homeFolder());
  if (!folders.problem.empty()) return folders;
  useFolders(folders);
  if (folders.installed) {
    const std::string unmade = makeUserFolders();
    if (!unmade.empty()) std::fprintf(stderr, "%s: the folder %s cannot be made\n", program, unmade.c_str());
  }
  return folders;
}

// Tells a start-up failure on stderr and in the window, then ends with status 1.
void failStartUp(const std::string& problem, bool windowCanOpen) {
  std::fprintf(stderr, "kelp: %s\n", problem.c_str());
  std::fflush(stderr);
  if (windowCanOpen && openScreen(kScreenWidth, kScreenHeight, kPageCount, windowTitle()).empty()) {
    setCloseHandler([] { exitProcess(1); });
    clearPage(0x230000);
    setTextColours(0xFFFFFF, 0x230000);
    printAt(2, 2, windowTitle());
    printAt(10, 3, "KELP cannot start:");
    for (size_t at = 0, row = 12; at < problem.size(); at += 150, ++row) printAt(int(row), 3, problem.substr(at, 150));
    printAt(20, 3, "Press a key or click to leave.");
    unlockScreen();
    presentScreen();
    for (;;) {
      const MouseState mouse = queryMouse();
      if (mouse.buttons > 0 || !typedKey().empty()) break;
      waitMilliseconds(20);
    }
  }
  exitProcess(1);
}

// Runs the program for a command line.
int runProgram(const std::vector<std::string>& args) {
  ProgramOptions options;
  const std::string wrong = parseProgramOptions(args, options);
  if (!wrong.empty()) {
    std::fprintf(stderr, "kelp: %s (kelp --help shows the usage)\n", wrong.c_str());
    return 2;
  }
  if (options.version || options.help) {
    if (options.version) std::printf("kelp %s\n", kVersion);
    else std::fputs(kProgramUsage, stdout);
    return 0;
  }
  const FolderChoice folders = setUpProgramFolders("kelp");
  if (!folders.problem.empty()) failStartUp(folders.problem, true);
  const std::string missing = resolveProject(options.project);
  if (!missing.empty()) failStartUp(missing, true);
  if (options.fromMenu) enterMenuOutputFolder();
  std::error_code ec;
  if (options.fromMenu || folders.installed) setOutputFolderToName(std::filesystem::current_path(ec).string());
  const std::string memory = gridMemoryProblem(readMemoryBounds());
  if (!memory.empty()) failStartUp(memory, true);
  const bool textScene = isTextScenePath(options.project);  // opened over the intro; a refused one leaves it
  const std::string noWindow = startUp(0, textScene ? "" : options.project);
  if (!noWindow.empty()) failStartUp(noWindow, false);
  if (textScene) loadTextSceneAt(options.project);
  runMainLoop();
}

}  // namespace kelp
