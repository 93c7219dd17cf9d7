// Reading the batch runner's command line. Options take their value as the
// next word or after "=" ("--steps 500", "--steps=500"); an option that
// takes one value may be given once, --set and --probe as often as wanted.
#include "run/run_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "files/movie_formats.h"

namespace kelp {

// Turns a list of words into a RunOptions in one pass from left to right. parseRunOptions splits
// each option into name and value, storeValue checks the value and puts it in its member, and
// checkTogether then judges the combination. Problems travel back as text, with "" for none, and
// the first one found ends the reading. The work is done on a local RunOptions, so the caller's
// object changes only on success. The number readers instead return a bool and leave their output
// alone on failure.
const char* const kRunUsage =
    "usage: kelp-run SCENE [--steps N] [--set SLOT.FIELD=VALUE]... [--probe X,Y]... [--probe-out FILE.csv]\n"
    "                [--capture-every M [--capture-format bmp|png]] [--movie FILE.avi|.mp4] [--field-out FILE.npy] [--threads T] [--out DIR]\n"
    "                [--probe-wav FILE.wav] [--audio-rate R] [--spectrum-out FILE.csv] [--arrival-level F]\n"
    "                [--border pml|ramp] [--quiet]\n"
    "       kelp-run --describe SCENE [--set SLOT.FIELD=VALUE]...\n"
    "       kelp-run --replay DIR/run.json\n"
    "       kelp-run --version | --help\n"
    "Runs a project without a window. SCENE is the name of a saved project or demo (your own projects\n"
    "first), the path of a project's NAME.sv1 file or of a text scene NAME.toml. FIELD is a panel label\n"
    "(Wavelength, X, Triglevel, ...; case and blanks do not matter) or a parameter number; --describe\n"
    "lists every object's fields.\n"
    "X,Y are centred grid coordinates, as the panel shows them. Output files are made in DIR (default:\n"
    "the working folder); relative names are taken inside it. With probe outputs, each probe's arrival,\n"
    "frequency, amplitude and phase, and the speeds between consecutive probes, are printed at the end.\n"
    "--border pml runs the scene with the perfectly matched layer as its border frame, --border ramp\n"
    "with the absorbing ramp.\n";

namespace {

// Reads a whole text as an integer within [low, high].
bool readInteger(const std::string& text, long low, long high, long& value) {
  long v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it can't use, so ptr must reach the end: "500x" and
  // "5.0" fail here. It takes neither a leading blank nor a "+", and a number too large for long
  // comes back as an error in ec.
  if (ec != std::errc() || ptr != end || text.empty() || v < low || v > high) return false;
  value = v;
  return true;
}

// Reads a whole text as a finite real number.
bool readReal(const std::string& text, double& value) {
  // strtod skips leading blanks by itself, so blanks are refused beforehand; "100, 50" therefore
  // fails as a probe.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan" and overflows to infinity for "1e999"; isfinite turns all
  // of these away.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Reads "SLOT.FIELD=VALUE"; the slot ends at the first point, the value starts after the last "=".
std::string readSetting(const std::string& text, FieldSetting& setting) {
  const std::string shape = "--set " + text + ": expected SLOT.FIELD=VALUE";
  const size_t dot = text.find('.');
  const size_t equals = text.rfind('=');
  // The point must come before the "=". In "3=0.5" the only point belongs to the value (equals 1,
  // dot 2), so the text is refused.
  if (dot == std::string::npos || equals == std::string::npos || equals < dot) return shape;
  long slot = 0;
  if (!readInteger(text.substr(0, dot), 1, 1022, slot)) return "--set " + text + ": the slot is no number from 1 to 1022";
  std::string field = text.substr(dot + 1, equals - dot - 1);
  const size_t first = field.find_first_not_of(' ');
  // Trims blanks at both ends of the field only. "12.Trig level = 3" gives slot 12, field "Trig
  // level" and value " 3", its blank kept. A field of nothing but blanks becomes "" and is refused
  // next.
  field = first == std::string::npos ? "" : field.substr(first, field.find_last_not_of(' ') - first + 1);
  if (field.empty()) return shape;
  setting = FieldSetting{text, int(slot), field, text.substr(equals + 1)};
  return "";
}

// Reads "X,Y".
std::string readProbe(const std::string& text, ProbePoint& probe) {
  const size_t comma = text.find(',');
  double x = 0, y = 0;
  // The split is at the first comma, so a third number stays in the second part: "1,2,3" leaves
  // "2,3", which readReal refuses.
  if (comma == std::string::npos || !readReal(text.substr(0, comma), x) || !readReal(text.substr(comma + 1), y))
    return "--probe " + text + ": expected two numbers X,Y";
  probe = ProbePoint{text, x, y};
  return "";
}

// Whether a file name ends in ".npy", in any case.
bool endsWithNpy(const std::string& name) {
  // Without this, size() - 4 would wrap around for a short name and substr would throw.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // Folds only A to Z by hand, so the result doesn't depend on the locale.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".npy";
}

// Stores one option's value; "" when it fits.
std::string storeValue(const std::string& name, const std::string& value, RunOptions& o) {
  long n = 0;
  if (name == "--steps") {
    if (!readInteger(value, 0, 1000000000000L, n)) return "--steps " + value + ": expected a whole number of steps";
    o.steps = n;
  } else if (name == "--threads") {
    if (!readInteger(value, 1, 1024, n)) return "--threads " + value + ": expected a whole number from 1 to 1024";
    o.threads = int(n);
  } else if (name == "--capture-every") {
    // The lower limit of 2 leaves 0 free to mean that no captures were asked for, which
    // checkTogether relies on.
    if (!readInteger(value, 2, 1000000000L, n)) return "--capture-every " + value + ": expected a whole number of at least 2";
    o.captureEvery = n;
  } else if (name == "--capture-format") {
    if (value != "bmp" && value != "png") return "--capture-format " + value + ": expected bmp or png";
    o.capturePng = value == "png";
  } else if (name == "--border") {
    if (value != "pml" && value != "ramp") return "--border " + value + ": expected pml or ramp";
    o.border = value;
  } else if (name == "--audio-rate") {
    if (!readInteger(value, 1000, 384000, n)) return "--audio-rate " + value + ": expected a whole number from 1000 to 384000";
    o.audioRate = int(n);
  } else if (name == "--arrival-level") {
    double level = 0;
    // Both ends are excluded: 0 and 1 are refused, 0.01 passes.
    if (!readReal(value, level) || !(level > 0.0 && level < 1.0))
      return "--arrival-level " + value + ": expected a number between 0 and 1 (0.01 is 1 % of the peak)";
    o.arrivalLevel = level;
  } else if (name == "--set") {
    // The entry is added before its text is read. If reading fails, an unfilled entry stays
    // behind, but parseRunOptions then returns without handing this object on.
    o.settings.emplace_back();
    return readSetting(value, o.settings.back());
  } else if (name == "--probe") {
    o.probes.emplace_back();
    return readProbe(value, o.probes.back());
  } else {
    // The last case, outDir, takes any name not matched above. An option added to kValueOptions
    // without a branch of its own would thus end up setting the output folder.
    std::string* text = name == "--replay"      ? &o.replay
                        : name == "--probe-out" ? &o.probeOut
                        : name == "--movie"   ? &o.movie
                        : name == "--field-out" ? &o.fieldOut
                        : name == "--probe-wav" ? &o.probeWav
                        : name == "--spectrum-out" ? &o.spectrumOut
                                                : &o.outDir;
    if (value.empty()) return name + ": expected a file or folder name";
    if (name == "--movie" && !movieFormatProblem(value).empty()) return name + " " + value + ": " + movieFormatProblem(value);
    if (name == "--field-out" && !endsWithNpy(value)) return name + " " + value + ": the field is written as a .npy file";
    *text = value;
  }
  return "";
}

// Decides which names reach storeValue, so the list and the branches there must be kept in step.
// Flags without a value are matched earlier, in parseRunOptions.
constexpr const char* kValueOptions[] = {"--steps", "--set", "--probe", "--probe-out", "--capture-every", "--capture-format",
                                         "--movie", "--field-out", "--threads", "--out",
                                         "--probe-wav", "--audio-rate", "--spectrum-out", "--arrival-level",
                                         "--border", "--replay"};

// Whether an option takes a value.
bool takesValue(const std::string& name) {
  for (const char* option : kValueOptions)
    if (name == option) return true;
  return false;
}

// Checks what only the options together can tell.
std::string checkTogether(const RunOptions& o) {
  // A replay ends the checks here: it needs no SCENE, and the rules below are not applied to it.
  if (!o.replay.empty()) return o.scene.empty() ? "" : "--replay takes the scene from its record, not " + o.scene;
  if (o.scene.empty()) return "no SCENE given";
  if (!o.probes.empty() && o.probeOut.empty() && o.probeWav.empty() && o.spectrumOut.empty())
    return "--probe needs --probe-out FILE.csv, --probe-wav FILE.wav or --spectrum-out FILE.csv";
  // captureEvery is 0 only when the option was not given, since storeValue refuses anything below
  // 2.
  if (o.capturePng && o.captureEvery == 0) return "--capture-format needs --capture-every M";
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  // Unlike the .npy test, this one heeds case: "a.WAV" is refused.
  if (!o.probeWav.empty() && !endsWith(o.probeWav, ".wav"))
    return "--probe-wav " + o.probeWav + ": the file's name must end in .wav";
  const std::string* outputs[] = {&o.probeOut, &o.movie, &o.fieldOut, &o.probeWav, &o.spectrumOut};
  // Compares each pair once, by the text as typed. Unset names are passed over, as two of them
  // would otherwise count as the same file. The limit 5 must follow the size of outputs.
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      if (!outputs[i]->empty() && *outputs[i] == *outputs[j]) return "two outputs share the file " + *outputs[i];
  return "";
}

}  // namespace

// Reads a command line into options.
std::string parseRunOptions(const std::vector<std::string>& args, RunOptions& options) {
  RunOptions o;
  std::vector<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Flags must match the whole word. "--quiet=1" falls through to the branch for valued options
    // and is refused there as unknown.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--describe") {
      o.describe = true;
    } else if (arg.rfind("--", 0) == 0) {
      // The first "=" ends the name, so "--set=3.X=5" gives the value "3.X=5", which readSetting
      // splits again. With no "=", equals is npos and substr returns the whole word.
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      if (!takesValue(name)) return "unknown option " + name;
      // A following word that starts with "--" is not taken as the value, so "--steps --quiet"
      // reports a missing one. A single dash is fine: "--probe -5,3" works. ++i keeps the loop
      // from reading the value again as a SCENE.
      std::string value;
      if (equals != std::string::npos) value = arg.substr(equals + 1);
      else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) value = args[++i];
      else return name + " needs a value";
      // The repeatable options add to a list; a second value for any other would silently replace
      // the first, so it is refused.
      if (name != "--set" && name != "--probe") {
        for (const std::string& s : seen)
          if (s == name) return name + " given twice";
        seen.push_back(name);
      }
      const std::string problem = storeValue(name, value, o);
      if (!problem.empty()) return problem;
    } else if (o.scene.empty()) {
      o.scene = arg;
    } else {
      return "a second SCENE given: " + arg;
    }
  }
  // Help and version need no SCENE, so the combined checks are left out for them. A malformed
  // option beside them has already been refused in the loop.
  if (!o.help && !o.version) {
    const std::string problem = checkTogether(o);
    if (!problem.empty()) return problem;
  }
  options = o;
  return "";
}

}  // namespace kelp
