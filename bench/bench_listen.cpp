// What hearing and seeing the probe cost a pass of the main loop: handing
// the sound device the newest stretch (done every step while listening),
// taking the window's spectrum of 65536 samples (done once per 4096 new
// samples at that size) and drawing it (every repaint), each against the
// full-grid step with all threads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench.h"
#include "core/loop.h"
#include "platform/headless_audio.h"
#include "scene/scene.h"
#include "scene/listening.h"
#include "scene/observer_fourier.h"
#include "scene/probe_history.h"

namespace kelp {

// Returns the steady clock in seconds.
static double listenNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns the median of a set of seconds.
static double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Times the listening feed, the spectrum and its drawing.
void benchListening(int rounds, double fullStepSeconds) {
  clearProbeHistory();
  for (long s = 1; s <= 70000; ++s) keepProbeSample(s, float(s), float(std::sin(s * 2 * M_PI / 32)));
  headlessEnableAudio(true);
  scene.observerEnabled = 1;
  toggleListening();
  std::vector<double> feed, spectrum, draw;
  long step = 70000;
  for (int r = 0; r < rounds * 20; ++r) {
    ++step;
    keepProbeSample(step, float(step), float(std::sin(step * 2 * M_PI / 32)));
    double t0 = listenNow();
    feedListening();
    feed.push_back(listenNow() - t0);
    headlessPullAudio(64);
  }
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 4096; ++k, ++step)  // enough new samples that the spectrum is taken again
      keepProbeSample(step, float(step), float(std::sin(step * 2 * M_PI / 32)));
    double t0 = listenNow();
    observerSpectrum();
    spectrum.push_back(listenNow() - t0);
    t0 = listenNow();
    drawObserverSpectrum();
    draw.push_back(listenNow() - t0);
  }
  toggleListening();
  headlessEnableAudio(false);
  scene.observerEnabled = 0;
  clearProbeHistory();
  const double f = median(feed), s = median(spectrum), d = median(draw);
  std::printf("\nthe probe heard and seen, median ms and ms / full-grid step ms (all threads)\n");
  std::printf("listening feed, every step        %8.4f  %6.4f\n", f * 1e3, f / fullStepSeconds);
  std::printf("spectrum of 65536 samples, taken  %8.4f  %6.4f   (once per 4096 steps: %.6f a step)\n", s * 1e3,
              s / fullStepSeconds, s / 4096 / fullStepSeconds);
  std::printf("spectrum drawn, every repaint     %8.4f  %6.4f\n", d * 1e3, d / fullStepSeconds);
}

}  // namespace kelp
