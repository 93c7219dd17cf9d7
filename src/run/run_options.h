// The batch runner's command line: the scene, the number of steps, the
// values to change before the run, the probes and every output asked for.
// Reading it checks only its form; whether a slot, a field or a value fits
// the scene is known once the scene is loaded.
#pragma once

#include <string>
#include <vector>

namespace kelp {

// One "--set SLOT.FIELD=VALUE": FIELD is a panel label (case and blanks
// left aside) or a parameter number.
struct FieldSetting {
  std::string given;  // the option's text as typed, for messages
  int slot = 0;       // 1..1022
  std::string field;  // label without its blanks, or digits
  std::string value;  // text handed to the panel's field check
};

// One "--probe X,Y" in the user's centred coordinates.
struct ProbePoint {
  std::string given;  // the option's text as typed, for the CSV header and messages
  double x = 0.0;     // X = column - 5119.5
  double y = 0.0;     // Y = row - 3583.5
};

struct RunOptions {
  std::string scene;                   // a saved project's or demo's name, or a path to NAME.sv1 or NAME.toml
  long steps = 1000;                   // steps to run, >= 0
  std::vector<FieldSetting> settings;  // in command-line order
  std::vector<ProbePoint> probes;      // in command-line order
  std::string probeOut;                // CSV of the probes, "" = none
  long captureEvery = 0;               // steps between captures, 0 = none, else >= 2
  bool capturePng = false;             // captures as PNG instead of BMP
  std::string movie;                   // movie file, "" = none
  std::string fieldOut;                // .npy of the newest field at the end, "" = none
  std::string probeWav;                // WAVE sound of the probes, one channel each, "" = none
  std::string spectrumOut;             // CSV of the probes' amplitude spectra, "" = none
  int audioRate = 8000;                // WAVE frames a second, one step a frame
  double arrivalLevel = 0.01;          // arrival: |value| above this part of the probe's peak
  int threads = 0;                     // workers, 0 = one per usable core
  std::string border;                  // "pml" or "ramp" for the border frame, "" = as the scene has it
  std::string outDir;                  // folder of every output, "" = the working folder
  bool quiet = false;                  // no progress line
  bool describe = false;               // print the scene's objects and fields and stop
  std::string replay;                  // run.json of a run to run again and compare, "" = none
  bool help = false;                   // print the usage and stop
  bool version = false;                // print the version and stop
};

// The usage text printed by --help.
extern const char* const kRunUsage;

// Reads a command line (without the program's name); "" when it is well
// formed, else a one-line reason.
std::string parseRunOptions(const std::vector<std::string>& args, RunOptions& options);

}  // namespace kelp
