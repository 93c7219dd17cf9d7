// The observer heard and its spectrum, as the window shows them: a scene
// built through the add commands and the panel's fields, stepped by the
// main loop's own pass; the L key through the input poll; the sound the
// device would play pulled from the headless backend.
#include "scene/observer_fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support.h"
#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "core/fourier.h"
#include "platform/audio_loop.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "render/status.h"
#include "scene/listening.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/probe_history.h"
#include "scene/scene.h"
#include "scene/sources.h"
#include "ui/editors.h"

namespace kelp {
namespace {

// Types a value into a field of a slot's panel, found by its label.
void setField(int slot, const std::string& label, const std::string& value) {
  const int k = panelParamOfLabel(slot, label);
  ASSERT_GE(k, 0) << label;
  ASSERT_EQ(applyFieldText(k, slot, value), "") << label << "=" << value;
}

struct Field {
  const char* label;
  const char* value;
};

// Adds a source with the add command, sets its fields, puts it at the grid's
// centre and the observer at (dx, dy) from it, switched on.
void sceneOf(void (*add)(), const std::vector<Field>& fields, int dx, int dy) {
  freshProgram();
  headlessReset();
  headlessSetClock(0.0);  // a message holds the line for its seconds on this clock
  headlessSetClockTick(0.0);
  add();
  const int source = scene.objectCount;
  setField(source, "X", "0");
  setField(source, "Y", "0");
  for (const Field& f : fields) setField(source, f.label, f.value);
  ASSERT_TRUE(addObserver());
  setField(scene.observerSlot, "X", std::to_string(dx));
  setField(scene.observerSlot, "Y", std::to_string(dy));
  scene.observerEnabled = 1;
}

// Runs passes of the main loop with nobody at the window.
void runPasses(int n) {
  for (int i = 0; i < n; ++i) mainLoopPass();
}

// Largest amplitude of the window's spectrum within a frequency band.
double bandPeak(const Spectrum& s, double low, double high) {
  double a = 0.0;
  for (size_t k = 1; k < s.amplitude.size(); ++k) {
    const double f = double(k) / double(s.sampleCount);
    if (f >= low && f <= high) a = std::fmax(a, s.amplitude[k]);
  }
  return a;
}

TEST(ObserverSpectrum, PeakLiesWithinOneBinOfEverySourceTypesWavelength) {
  struct Case {
    const char* name;
    void (*add)();
    std::vector<Field> fields;  // the wavelength, and what keeps the source still and near
    double wavelength;
  };
  const std::vector<Case> cases = {
      {"point", addPointSource, {{"Wavelength", "24"}}, 24},
      {"line", addLineSource, {{"Wavelength", "20"}, {"Width", "40"}}, 20},
      {"rotating", addRotatingSource, {{"WaveLength", "28"}, {"X radius", "0"}, {"Y radius", "0"}}, 28},
      {"translating", addTranslatingSource, {{"WaveLength", "36"}, {"X speed", "0"}}, 36},
      {"circular", addCircularSource, {{"WaveLength", "30"}, {"X radius", "12"}, {"Y radius", "12"}, {"Sources Nb", "8"}, {"Rot.phase", "0"}}, 30},
      {"AM", addAmSource, {{"WaveLength", "16"}, {"Modul WavL", "256"}}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sceneOf(c.add, c.fields, 0, 30);
    runPasses(1024);
    const Spectrum& s = observerSpectrum();
    ASSERT_GE(s.sampleCount, probeHistory.size() * 15 / 16);  // taken again after a sixteenth more
    const SpectralPeak peak = spectrumPeak(s);
    EXPECT_NEAR(peak.frequency, 1.0 / c.wavelength, 1.0 / double(s.sampleCount));
    char wavelength[32];
    std::snprintf(wavelength, sizeof wavelength, "Pk WaveL %.4g", 1.0 / peak.frequency);
    EXPECT_EQ(spectrumWavelengthText(), wavelength);
  }
}

TEST(ObserverSpectrum, BothLimitsOfAFrequencyModulatedSourceShow) {
  sceneOf(addFmSource, {{"Min WaveL", "8"}, {"Max WaveL", "16"}, {"Modul WavL", "256"}}, 0, 20);
  runPasses(2048);
  const Spectrum& s = observerSpectrum();
  const double peak = spectrumPeak(s).amplitude;
  ASSERT_GT(peak, 0.0);
  // The instantaneous frequency lingers at both ends of its swing.
  EXPECT_GT(bandPeak(s, 0.95 / 16, 1.05 / 16), 0.25 * peak);
  EXPECT_GT(bandPeak(s, 0.95 / 8, 1.05 / 8), 0.25 * peak);
  // Outside the swing there is little.
  EXPECT_LT(bandPeak(s, 1.0 / 6.5, 0.5), 0.1 * peak);
  EXPECT_LT(bandPeak(s, 0.005, 1.0 / 20), 0.1 * peak);
}

// The dominant frequency of 16-bit sound, Hz.
double soundFrequency(const std::vector<int16_t>& sound, int rate) {
  std::vector<float> values(sound.begin(), sound.end());
  return spectrumPeak(amplitudeSpectrum(values.data(), values.size())).frequency * rate;
}

// A step of the script with the pointer in the view and a key tapped.
ScriptStep tapInView(int scanCode) {
  ScriptStep step = at(640, 400, 0);
  step.keysTapped = {scanCode};
  return step;
}

class Listening : public ::testing::Test {
 protected:
  void TearDown() override {
    if (listening == 1) toggleListening();
    headlessEnableAudio(false);
    headlessReset();
  }
};

TEST_F(Listening, TheLKeyPlaysTheObserverAtTheAudioRate) {
  headlessEnableAudio(true);
  sceneOf(addPointSource, {{"Wavelength", "32"}}, 10, 0);
  runPasses(300);
  headlessScript({tapInView(38)});
  mainLoopPass();
  ASSERT_EQ(listening, 1);
  EXPECT_EQ(headlessAudioRate(), kDefaultAudioRate);
  EXPECT_EQ(statusShown, "Listening to the observer, 8000 samples a second (L stops)");
  headlessReset();
  runPasses(200);
  const std::vector<int16_t> sound = headlessPullAudio(16384);
  // A wavelength of 32 steps at 8000 samples a second: 250 Hz, within two
  // bins (the first, shorter stretch gives way to a longer one meanwhile).
  EXPECT_NEAR(soundFrequency(sound, kDefaultAudioRate), 250.0, 2 * 8000.0 / 16384);
  int loudest = 0;
  for (int16_t v : sound) loudest = std::max(loudest, std::abs(int(v)));
  EXPECT_GT(loudest, 16000);  // scaled to the record's peak, not a whisper
  // A second press stops it and closes the device.
  headlessScript({tapInView(38)});
  mainLoopPass();
  EXPECT_EQ(listening, 0);
  EXPECT_EQ(headlessAudioRate(), 0);
}

TEST_F(Listening, WithoutADeviceOrObserverNothingElseChanges) {
  sceneOf(addPointSource, {}, 10, 0);
  runPasses(50);
  headlessScript({tapInView(38)});
  mainLoopPass();
  EXPECT_EQ(listening, 0);
  EXPECT_EQ(statusShown, "No sound: no sound device");
  EXPECT_TRUE(messageHeld());
  const long before = loop.stepCount;
  runPasses(5);
  EXPECT_EQ(loop.stepCount, before + 5);
  // With a device but the observer off: told how to switch it on.
  headlessEnableAudio(true);
  scene.observerEnabled = 0;
  headlessScript({tapInView(38)});
  mainLoopPass();
  EXPECT_EQ(listening, 0);
  EXPECT_EQ(statusShown, "Listening needs the observer: switch it on with the eye button, then press L");
  // Switching the observer off while listening stops the sound.
  scene.observerEnabled = 1;
  headlessScript({tapInView(38)});
  mainLoopPass();
  ASSERT_EQ(listening, 1);
  scene.observerEnabled = 0;
  headlessReset();
  mainLoopPass();
  EXPECT_EQ(listening, 0);
  EXPECT_EQ(headlessAudioRate(), 0);
}

TEST(AudioLoop, StretchesFollowEachOtherWithoutAClick) {
  // Two stretches of one tone in opposite phase: a bare switch would jump
  // by twice the amplitude; the cross-fade keeps every change small.
  const auto tone = [](size_t n, double phase) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = float(0.8 * std::sin(2 * M_PI * double(i) / 40.0 + phase));
    return s;
  };
  AudioLoop loop;
  offerAudioStretch(loop, tone(1000, 0.0));
  std::vector<int16_t> out(3000);
  mixAudioLoop(loop, out.data(), 700);
  offerAudioStretch(loop, tone(1000, M_PI));
  mixAudioLoop(loop, out.data() + 700, 2300);
  const double steepest = 0.8 * 32767 * 2 * M_PI / 40.0;  // the tone's own largest change a frame
  double worst = 0.0;
  for (size_t i = 1; i < out.size(); ++i) worst = std::fmax(worst, std::fabs(double(out[i]) - out[i - 1]));
  EXPECT_LT(worst, 1.5 * steepest);
  // The newer stretch has taken over at the seam: frame 1000 + j plays its frame j.
  EXPECT_NEAR(out[1000 + 100], 0.8 * 32767 * std::sin(2 * M_PI * 100 / 40.0 + M_PI), 40.0);
  // A stretch too short to loop is not taken; silence before any stretch.
  AudioLoop empty;
  offerAudioStretch(empty, tone(kAudioMinStretch - 1, 0.0));
  std::vector<int16_t> quiet(64, 1);
  mixAudioLoop(empty, quiet.data(), quiet.size());
  EXPECT_EQ(quiet, std::vector<int16_t>(64, 0));
}

}  // namespace
}  // namespace kelp
