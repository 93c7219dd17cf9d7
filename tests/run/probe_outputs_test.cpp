// The batch runner's probe outputs through its command line: the WAVE
// sound of the probes, their spectra as CSV, and the measures printed at
// the end: the wave front's speed and the phase velocity between two
// probes, on the plain medium and across a graded layer against its index.
#include "run/run_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/temp_folder.h"
#include "../support.h"
#include "core/fourier.h"
#include "core/workers.h"
#include "engine/field.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/editors.h"

namespace kelp {
namespace {

// Types a value into a field of a slot's panel, found by its label.
void setField(int slot, const std::string& label, const std::string& value) {
  const int k = panelParamOfLabel(slot, label);
  ASSERT_GE(k, 0) << label;
  ASSERT_EQ(applyFieldText(k, slot, value), "") << label << "=" << value;
}

class ProbeOutputs : public ::testing::Test {
 protected:
  testing::TempFolder folder{std::string("probes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path savedCwd;
  std::string out;  // what the run printed on stdout

  void SetUp() override {
    freshProgram();
    savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
  }
  void TearDown() override {
    std::filesystem::current_path(savedCwd);
    startWorkers(0);
  }
  // Saves the scene made so far as NAME outside the program's folder; returns its first file.
  std::string save(const std::string& name) {
    std::filesystem::create_directories(folder.path / "scenes/datas/saves");
    setExeFolder((folder.path / "scenes").string());
    fillProjectSettings(scene);
    const std::string problem = writeProject(name);
    setExeFolder(KELP_RUNTIME_DIR);
    EXPECT_EQ(problem, "");
    return (folder.path / "scenes/datas/saves" / (name + ".sv1")).string();
  }
  // Runs kelp-run quietly on three workers, keeping what it prints.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--quiet", "--threads", "3"});
    ::testing::internal::CaptureStdout();
    const int status = runBatch(args);
    out = ::testing::internal::GetCapturedStdout();
    return status;
  }
  // The line printed that starts with a text, from there on ("" when none).
  std::string lineFrom(const std::string& start) const {
    const size_t at = out.find(start);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
  }
  // The number printed after a label in a line, NaN when it is not there.
  static double numberAfter(const std::string& line, const std::string& label) {
    const size_t at = line.find(label);
    return at == std::string::npos ? std::nan("") : std::strtod(line.c_str() + at + label.size(), nullptr);
  }
  // The speed and phase velocity printed for the pair of probes named.
  std::pair<double, double> pairSpeeds(const std::string& from, const std::string& to) {
    const std::string line = lineFrom("kelp-run: " + from + " to " + to + ": ");
    if (line.empty()) ADD_FAILURE() << "no measures of " << from << " to " << to << " in:\n" << out;
    return {numberAfter(line, " speed "), numberAfter(line, " phase velocity ")};
  }
};

// A point source of a wavelength at the grid's centre.
void pointSource(const char* wavelength) {
  addPointSource();
  setField(scene.objectCount, "X", "0");
  setField(scene.objectCount, "Y", "0");
  setField(scene.objectCount, "Wavelength", wavelength);
}

// Reads a whole file.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A little-endian integer of a file's bytes.
uint32_t little(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
  return v;
}

TEST_F(ProbeOutputs, FrontAndPhasesMoveAtHalfACellAStepOnThePlainMedium) {
  pointSource("16");
  setField(scene.objectCount, "Amplitude", "0.001");  // arrivals are timed against each probe's own peak
  const std::string scene = save("plain");
  ASSERT_EQ(run({scene, "--steps", "1100", "--probe", "100,0", "--probe", "400,0", "--probe", "3000,0", "--spectrum-out",
                 "s.csv"}),
            0);
  const auto [speed, phaseVelocity] = pairSpeeds("X=100 Y=0", "X=400 Y=0");
  EXPECT_NEAR(speed, 0.5, 0.01);
  EXPECT_NEAR(phaseVelocity, 0.5, 0.01);
  // Each probe: arrival near distance / 0.5, the source's frequency, a phase against the first.
  const std::string far = lineFrom("kelp-run: probe X=400 Y=0: ");
  ASSERT_NE(far, "") << out;
  EXPECT_NEAR(numberAfter(far, "arrival at step "), 800.0, 32.0);
  // The wave never reaches the third probe: a cell at rest counts as 0, not as a signal.
  EXPECT_NE(out.find("probe X=3000 Y=0: arrival never, no frequency, phase unknown rad"), std::string::npos) << out;  // the 1 % level is reached a little ahead of the crest
  EXPECT_NEAR(numberAfter(far, "frequency "), 1.0 / 16, 1.0 / 1100);
  // The spectrum file: a header, a row per bin, the peak at the source's frequency.
  std::ifstream csv("s.csv");
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "frequency,X=100 Y=0,X=400 Y=0,X=3000 Y=0");
  double bestF = 0, best = -1;
  int rows = 0;
  while (std::getline(csv, line)) {
    ++rows;
    double f, a, b, c;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &f, &a, &b, &c), 4) << line;
    if (b > best) best = b, bestF = f;
  }
  EXPECT_EQ(rows, 1100 / 2 + 1);
  EXPECT_NEAR(bestF, 1.0 / 16, 1.0 / 1100);
  EXPECT_FALSE(std::filesystem::exists("s.csv.tmp"));
  // run.json holds the same measures, and a replay of it reads them past.
  const std::string record = bytesOf("run.json");
  const size_t pairs = record.find("\"pairs\": [");
  ASSERT_NE(pairs, std::string::npos) << record;
  EXPECT_NEAR(numberAfter(record.substr(pairs), "\"speed\": "), speed, 1e-4);
  EXPECT_NEAR(numberAfter(record.substr(pairs), "\"phaseVelocity\": "), phaseVelocity, 1e-4);
  EXPECT_NE(record.find("\"arrivalStep\": null"), std::string::npos);  // the probe the wave never reached
  EXPECT_EQ(run({"--replay", "run.json"}), 0) << out;
}

TEST_F(ProbeOutputs, SpeedAcrossAGradedLayerFollowsItsIndex) {
  // A layer above the source whose index falls from plain at its face to
  // 0.3 of it 800 rows up; the probes are on the layer's axis.
  pointSource("16");
  addPlaneSurface();
  const int layer = scene.objectCount;
  for (const auto& [label, value] : std::vector<std::pair<const char*, const char*>>{
           {"X", "0"}, {"Y", "20"}, {"Width", "3000"}, {"Lenght", "800"}, {"Inclin", "0"},
           {"Int index", "1"}, {"Ext index", "0.3"}, {"Variation", "Linear"}})
    setField(layer, label, value);
  const std::string scene = save("graded");
  ASSERT_EQ(run({scene, "--steps", "1500", "--probe", "0,-100", "--probe", "0,-400", "--spectrum-out", "s.csv"}), 0);
  // What the index says: the time to cross each row is 1 / (0.5 sqrt(48 K)).
  double time = 0.0;
  for (int row = 3583 - 400; row < 3583 - 100; ++row) {
    const double k = indexMap[cellIndex(row, 5119)];
    ASSERT_GT(k, 0.0);
    time += 1.0 / (0.5 * std::sqrt(48.0 * k));
  }
  const double expected = 300.0 / time;
  EXPECT_LT(expected, 0.45);  // the layer really slows the waves
  EXPECT_NEAR(pairSpeeds("X=0 Y=-100", "X=0 Y=-400").first, expected, 0.02 * expected);
}

TEST_F(ProbeOutputs, SoundHasAChannelPerProbeEachScaledToItsPeak) {
  pointSource("32");
  const std::string scene = save("tone");
  ASSERT_EQ(run({scene, "--steps", "600", "--probe", "20,0", "--probe", "200,0", "--probe-wav", "p.wav",
                 "--audio-rate", "11025"}),
            0);
  const std::string wav = bytesOf("p.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(little(wav, 22, 2), 2u);      // channels
  EXPECT_EQ(little(wav, 24, 4), 11025u);  // rate
  EXPECT_EQ(little(wav, 34, 2), 16u);     // bits
  EXPECT_EQ(little(wav, 40, 4), 600u * 2 * 2);
  ASSERT_EQ(wav.size(), 44u + 600 * 4);
  // The far probe is much weaker in the field, as loud in the file.
  for (int channel = 0; channel < 2; ++channel) {
    int loudest = 0;
    std::vector<float> values;
    for (size_t frame = 0; frame < 600; ++frame) {
      const int16_t v = int16_t(little(wav, 44 + frame * 4 + channel * 2, 2));
      loudest = std::max(loudest, std::abs(int(v)));
      values.push_back(v);
    }
    EXPECT_EQ(loudest, 32767) << channel;
    const double f = spectrumPeak(amplitudeSpectrum(values.data() + 450, 150)).frequency;
    EXPECT_NEAR(f * 11025, 11025.0 / 32, 11025.0 / 150) << channel;
  }
}

TEST_F(ProbeOutputs, ProbeOutputsAreCheckedBeforeTheRun) {
  pointSource("32");
  const std::string scene = save("checks");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // the start of what the run says
  };
  const std::vector<Case> cases = {
      {{"--probe", "0,0"}, 2, "--probe needs --probe-out FILE.csv, --probe-wav FILE.wav or --spectrum-out FILE.csv"},
      {{"--probe", "0,0", "--probe-wav", "p.mp3"}, 2, "--probe-wav p.mp3: the file's name must end in .wav"},
      {{"--probe", "0,0", "--probe-wav", "p.wav", "--audio-rate", "20"}, 2, "--audio-rate 20: expected"},
      {{"--probe", "0,0", "--spectrum-out", "s.csv", "--arrival-level", "1.5"}, 2, "--arrival-level 1.5: expected"},
      {{"--probe-wav", "p.wav"}, 1, "--probe-wav p.wav: the run has no probe"},
      {{"--probe", "0,0", "--spectrum-out", "s.csv", "--steps", "100000000"}, 1, "--spectrum-out: a run of more than"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{scene};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--steps") == args.end()) args.insert(args.end(), {"--steps", "5"});
    SCOPED_TRACE(args.back());
    ::testing::internal::CaptureStderr();
    const int status = run(args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_NE(said.find(std::string("kelp-run: ") + c.message), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists("p.wav"));
    EXPECT_FALSE(std::filesystem::exists("s.csv"));
  }
}

}  // namespace
}  // namespace kelp
