// The probe's CSV file. Values are written with nine significant digits,
// enough to give back every single-precision sample exactly. A file that
// cannot be written whole is removed, and an earlier file is never replaced.
#include "files/probe_csv.h"

#include <cstdio>

#include "core/loop.h"
#include "platform/platform.h"
#include "render/status.h"
#include "scene/probe_history.h"

namespace kelp {

// Name of the probe file written at a step.
std::string probeCsvNameForStep(long step) {
  char name[48];
  std::snprintf(name, sizeof name, "probe%ld.csv", step);
  return name;
}

// Creates the file under the step's name or its next free one; the handle, or -1.
static int createFreeCsv(long step, std::string& name) {
  for (int part = 1; part <= 100000; ++part) {
    name = probeCsvNameForStep(step);
    if (part > 1) name = name.substr(0, name.size() - 4) + "_" + std::to_string(part) + ".csv";
    const int file = fileCreateNew(name);
    if (file >= 0 || !fileExists(name)) return file;
  }
  return -1;
}

// Writes the header and every sample; false on a write error.
static bool writeSamples(int file) {
  std::string text = "step,time,value\n";
  uint64_t at = 0;
  char line[96];
  for (const ProbeSample& s : probeHistory) {
    std::snprintf(line, sizeof line, "%ld,%.9g,%.9g\n", s.step, double(s.time), double(s.value));
    text += line;
    if (text.size() < (1 << 16)) continue;
    if (!fileWrite(file, at, text.data(), text.size())) return false;
    at += text.size();
    text.clear();
  }
  return fileWrite(file, at, text.data(), text.size());
}

// Writes the probe's samples since the last reset and says where.
void writeProbeCsv() {
  if (probeHistory.empty()) {
    showMessage("The probe has no samples since the last reset: switch the observer on and run");
    return;
  }
  std::string name;
  const int file = createFreeCsv(stepCount, name);
  bool ok = file >= 0 && writeSamples(file);
  if (file >= 0 && !fileClose(file)) ok = false;
  if (!ok) {
    if (file >= 0) fileRemove(name);
    showMessage("The probe samples could not be written to " + name);
    return;
  }
  std::string said = "The probe's " + std::to_string(probeHistory.size()) + " samples since the last reset are in " + name;
  if (probeHistoryDropped > 0) said += " (the oldest " + std::to_string(probeHistoryDropped) + " were dropped)";
  showMessage(said);
}

}  // namespace kelp
