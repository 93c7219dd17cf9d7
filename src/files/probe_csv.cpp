// The probe's CSV file. Values are written with nine significant digits,
// enough to give back every single-precision sample exactly. A file that
// cannot be written whole is removed, and an earlier file is never replaced.
#include "files/probe_csv.h"

#include <cstdio>

#include "core/loop.h"
#include "engine/field.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "render/status.h"
#include "scene/probe_history.h"

namespace kelp {

// A field value as the CSV gives it: a cell at rest is 0.
double csvFieldValue(float value) { return value == kFieldFloor ? 0.0 : static_cast<double>(value); }

// Name of the probe file written at a step.
std::string probeCsvNameForStep(long step) {
  char name[48];
  std::snprintf(name, sizeof name, "probe%ld.csv", step);
  return name;
}

// Writes the header and every sample; false on a write error.
static bool writeSamples(int file) {
  std::string text = "step,time,value\n";
  uint64_t at = 0;
  char line[96];
  for (const ProbeSample& s : probeHistory) {
    std::snprintf(line, sizeof line, "%ld,%.9g,%.9g\n", s.step, double(s.time), csvFieldValue(s.value));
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
  // Written under a temporary name of this process; once whole it takes its
  // own name or the next free one, so an earlier file of the same step stays.
  std::string name = probeCsvNameForStep(loop.stepCount);
  const std::string temporary = temporaryPathOf(name);
  const int file = fileCreateTemporary(temporary);
  bool ok = file >= 0 && writeSamples(file);
  if (file >= 0 && !fileClose(file)) ok = false;
  if (ok) ok = fileTakeFreeName(temporary, name);
  if (!ok) {
    fileRemove(temporary);
    showMessage("The probe samples could not be written to " + name);
    return;
  }
  std::string said = "The probe's " + std::to_string(probeHistory.size()) + " samples since the last reset are in " + shownOutputName(name);
  if (probeHistoryDropped > 0) said += " (the oldest " + std::to_string(probeHistoryDropped) + " were dropped)";
  showMessage(said);
}

}  // namespace kelp
