// The probe's samples taken out with the P key while the program runs:
// the CSV read back gives the period of a point source, holds only the
// samples since the last Reset, and is written once a press.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "files_fixture.h"
#include "render/status.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/probe_history.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/history.h"

namespace kelp {
namespace {

using testing::FilesTest;

struct CsvRow {
  long step;
  double time, value;
};

// Reads a probe file back: its header line and its rows.
std::vector<CsvRow> readCsv(const std::string& path, std::string& header) {
  std::ifstream in(path);
  std::vector<CsvRow> rows;
  std::getline(in, header);
  std::string line;
  while (std::getline(in, line)) {
    CsvRow r{};
    char c1 = 0, c2 = 0;
    std::istringstream(line) >> r.step >> c1 >> r.time >> c2 >> r.value;
    if (c1 == ',' && c2 == ',') rows.push_back(r);
  }
  return rows;
}

// Mean time between the rising zero crossings (interpolated) of the rows
// after a time, when the wave has long arrived.
double periodOf(const std::vector<CsvRow>& rows, double after) {
  std::vector<double> rises;
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i - 1].time > after && rows[i - 1].value < 0 && rows[i].value >= 0)
      rises.push_back(rows[i - 1].time + (rows[i].time - rows[i - 1].time) * -rows[i - 1].value /
                                             (rows[i].value - rows[i - 1].value));
  if (rises.size() < 2) return 0;
  return (rises.back() - rises.front()) / double(rises.size() - 1);
}

// A point source of wavelength 32 with the observer switched on 40 cells to its right.
void sourceAndProbe() {
  addPointSource();
  const int source = scene.objectCount;
  toggleObserver();
  objectParam(0, scene.observerSlot) = objectParam(0, source) + 40;
  objectParam(1, scene.observerSlot) = objectParam(1, source);
  headlessReset();
  headlessScript({kelp::at(-1, -1, 0)});  // the pointer rests outside the window
}

// Runs passes of the main loop, the pointer outside the window, then one
// with the pointer in the view and one with P pressed there.
void runThenPressP(int passes) {
  headlessReset();
  headlessScript({kelp::at(-1, -1, 0)});
  for (int i = 0; i + 2 < passes; ++i) mainLoopPass();
  ScriptStep press = kelp::at(640, 400, 0);
  press.keysHeld = {25};
  headlessReset();
  headlessScript({kelp::at(640, 400, 0)});
  mainLoopPass();
  headlessReset();
  headlessScript({press});
  mainLoopPass();
}

TEST_F(FilesTest, ProbeCsvGivesThePeriodOfAPointSource) {
  sourceAndProbe();
  runThenPressP(400);
  EXPECT_EQ(statusShown, "The probe's 400 samples since the last reset are in probe400.csv");
  std::string header;
  const std::vector<CsvRow> rows = readCsv(at("probe400.csv"), header);
  EXPECT_EQ(header, "step,time,value");
  ASSERT_EQ(rows.size(), 400u);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].step, long(i) + 1);
    ASSERT_EQ(rows[i].time, double(i) + 1);
  }
  EXPECT_NEAR(periodOf(rows, 150), 32.0, 0.1);
  EXPECT_EQ(observerPeriodText(), "32");
  EXPECT_EQ(observerFrequencyText(), "0.03125");
}

TEST_F(FilesTest, ProbeCsvHoldsTheRunSinceTheLastResetOncePerPress) {
  // Nothing sampled since the program started: no file, and the line says why.
  clearProbeHistory();
  loop.paused = 1;
  runThenPressP(2);
  loop.paused = 0;
  EXPECT_EQ(statusShown, "The probe has no samples since the last reset: switch the observer on and run");
  EXPECT_EQ(sizeOf("probe0.csv"), -1);
  // A Reset starts a new run; P held over several passes writes once.
  sourceAndProbe();
  runThenPressP(50);
  resetToTimeZero();
  runThenPressP(30);
  for (int i = 0; i < 5; ++i) mainLoopPass();  // still held
  std::string header;
  const std::vector<CsvRow> rows = readCsv(at("probe30.csv"), header);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.front().step, 1);
  EXPECT_EQ(rows.back().step, 30);
  EXPECT_EQ(sizeOf("probe31.csv"), -1);
  EXPECT_EQ(sizeOf("probe35.csv"), -1);
  // An earlier file of the name is kept: the next free name is taken.
  resetToTimeZero();
  runThenPressP(30);
  EXPECT_EQ(statusShown, "The probe's 30 samples since the last reset are in probe30_2.csv");
  EXPECT_EQ(readCsv(at("probe30.csv"), header).size(), 30u);
  EXPECT_EQ(readCsv(at("probe30_2.csv"), header).size(), 30u);
}

TEST_F(FilesTest, ProbeCsvAfterAnUndoThatRestartsTheRunHoldsOnlyTheNewRun) {
  // Ctrl+Z of New project puts the scene back and starts a new run: P
  // writes no sample of the run before under the new run's step.
  sourceAndProbe();
  runThenPressP(50);
  ASSERT_GT(sizeOf("probe50.csv"), 0);
  clearHistory();
  runCommand(newProject);
  loop.paused = 1;
  headlessReset();
  headlessScript({kelp::at(640, 400, 0, "\x1A")});
  mainLoopPass();
  ASSERT_EQ(statusShown, "Undo: new project");
  ASSERT_EQ(loop.stepCount, 0);
  runThenPressP(2);
  EXPECT_EQ(statusShown, "The probe has no samples since the last reset: switch the observer on and run");
  EXPECT_EQ(sizeOf("probe0.csv"), -1);
  loop.paused = 0;
  runThenPressP(20);
  std::string header;
  const std::vector<CsvRow> rows = readCsv(at("probe20.csv"), header);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front().step, 1);
  EXPECT_EQ(rows.back().step, 20);
}

TEST_F(FilesTest, ProbeCsvLongerThanAWriteKeepsEveryRowAndGivesEveryFloatBack) {
  // A record of samples whose text is several times the size of one write,
  // with values from all over the floats: tiny, subnormal, huge, negative.
  clearProbeHistory();
  std::vector<float> values;
  uint32_t bits = 12345;
  for (int i = 0; i < 6000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float v;
    const uint32_t finite = (bits & 0x807FFFFFu) | ((bits >> 8) % 255u) << 23;  // any exponent but Inf/NaN's
    std::memcpy(&v, &finite, 4);
    values.push_back(v);
    keepProbeSample(i + 1, float(i + 1), v);
  }
  loop.paused = 1;
  loop.stepCount = 6000;
  runThenPressP(2);
  loop.paused = 0;
  ASSERT_EQ(statusShown, "The probe's 6000 samples since the last reset are in probe6000.csv");
  ASSERT_GT(sizeOf("probe6000.csv"), 2 << 16);  // more than two writes of 64 KiB
  std::ifstream in(at("probe6000.csv"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "step,time,value");
  size_t n = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(n, values.size()) << "more rows than samples";
    const size_t second = line.rfind(',');
    ASSERT_EQ(line.substr(0, line.find(',')), std::to_string(n + 1));
    const float got = std::strtof(line.c_str() + second + 1, nullptr);
    ASSERT_EQ(std::memcmp(&got, &values[n], 4), 0) << "row " << n + 1 << ": " << line;
    ++n;
  }
  EXPECT_EQ(n, values.size());
}

}  // namespace
}  // namespace kelp
