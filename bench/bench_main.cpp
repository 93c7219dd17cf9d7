// The benchmark: seconds per full-grid step of the sweep with all threads,
// 2 threads and 1 thread, against a plain single-threaded reference loop of
// the same cell rule and against the memory roofline (a loop that streams
// the sweep's 20 bytes per cell: reads C, P, K, D and writes P), and the
// floor (the field planes alone, 12 bytes per cell), and against the sweep
// itself run as one band (no polls, so no hand-offs between bands). For each thread count
// the loops take turns round by round and medians are printed, since the
// machine is shared and noisy. The plain medium is timed with each kind of
// border frame. Then the repaint, and the medium rebuild of the largest
// surfaces ("kelp_bench N rebuild" times the rebuild alone, "kelp_bench N
// table" the full table alone with each thread count, "kelp_bench N step"
// the plain-medium step alone, with both kinds of border, "kelp_bench N
// repaint" the plain-medium step and the repaint table, "kelp_bench N
// fused" passes of several steps against the one-band step, then kelp-run
// on four_corners against it, "kelp_bench N run" the latter alone). "kelp_bench 1
// echo" measures the echo of both kinds of border instead.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "core/defaults.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/kernels.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/surfaces.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "ui/defaults.h"
#include "ui/poll.h"

using namespace kelp;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The cell rule written plainly, four cells at a time, no vectors or threads.
void referenceStep() {
  const float* cur = currentPlane();
  float* dst = destinationPlane();
  const size_t w = kGridCols;
  for (int r = activeRegion.rowMin; r <= activeRegion.rowMax; ++r)
    for (int c = activeRegion.colMin; c <= activeRegion.colMax; c += 4)
      for (int j = 0; j < 4; ++j) {
        size_t i = cellIndex(r, c + j);
        double cc = cur[i];
        double l = 16.0 * (((static_cast<double>(cur[i - w]) + cur[i - 1]) + cur[i + 1]) + cur[i + w]) - 60.0 * cc;
        l -= cur[i - 2 * w];
        l -= cur[i - 2];
        l -= cur[i + 2];
        l -= cur[i + 2 * w];
        dst[i] = static_cast<float>(((static_cast<double>(indexMap[i]) * l - dst[i]) + cc) * dampingMap[i] + cc);
      }
}

// Zero, read at run time so the compiler cannot drop the loads it multiplies.
volatile float zeroAtRunTime = 0.0f;
float benchZero = 0.0f;

// Streams the region's rows [begin, end): reads C and P, with K and D too
// when withMaps, and writes P. It writes back what it read (P + 0), so the
// field stays the wave field the sweep is timed on: a loop that changed it
// would leave huge values that the sweep then has to hold at its limit.
template <bool withMaps>
void streamRows(int begin, int end) {
  const float* cur = currentPlane();
  float* dst = destinationPlane();
  const float zero = benchZero;
  const int c0 = activeRegion.colMin, n = sweptColumns(activeRegion);
  for (int r = begin; r < end; ++r) {
    size_t i0 = cellIndex(r, c0);
    for (int c = 0; c < n; ++c) {
      size_t i = i0 + c;
      if constexpr (withMaps)
        dst[i] = dst[i] + ((cur[i] + indexMap[i]) + dampingMap[i]) * zero;
      else
        dst[i] = dst[i] + cur[i] * zero;
    }
  }
}

// The roofline streams the 20 bytes per cell of the full update, the floor the 12 of the field planes.
void rooflineStep() { runOnWorkers(streamRows<true>, activeRegion.rowMin, activeRegion.rowMax + 1); }
void floorStep() { runOnWorkers(streamRows<false>, activeRegion.rowMin, activeRegion.rowMax + 1); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void noPoll() {}

// The sweep as one band: the rows between two polls set to the whole grid,
// and the poll left empty; what the hand-offs between bands cost is the
// step's time over this one.
void oneBandStep() {
  const int keptRows = sweep.rowsPerPoll, keptCounter = sweep.rowPollCounter;
  void (*keptPoll)() = sweep.sweepPoll;
  sweep.rowsPerPoll = kGridRows;
  sweep.rowPollCounter = 0;
  sweep.sweepPoll = noPoll;
  advanceField();
  sweep.rowsPerPoll = keptRows, sweep.rowPollCounter = keptCounter, sweep.sweepPoll = keptPoll;
}

// Times one call of a step function. The sweep and the reference loop make
// a time step, so the planes change roles first; the streaming loops leave
// the field as it is and the roles too, so the wave goes on undisturbed.
double timeStep(void (*step)()) {
  if (step == advanceField || step == oneBandStep || step == referenceStep) sweep.parity ^= 1;
  double t0 = now();
  step();
  return now() - t0;
}

// Timings of one scene: our step, the 20-byte roofline and the 12-byte
// floor per thread count, and the reference loop.
struct SceneTimes {
  double ours[3], oneBand[3], roof[3], floor[3], reference;
  double bandSpread[3][2];  // lowest and highest of the rounds' step / one-band ratios
  double bandRound[3];      // median of the rounds' step / one-band ratios: each round times both in turn
};

// Times the full-grid step of the scene in the planes. The pool is started
// once per thread count and warmed up; then our step and the two streaming
// loops take turns round by round, so a change in the machine's load falls
// on all of them alike.
SceneTimes timeScene(int rounds, const int counts[3], bool withReference) {
  SceneTimes t{};
  for (int k = 0; k < 3; ++k) {
    startWorkers(counts[k]);
    for (int w = 0; w < 2; ++w) timeStep(advanceField), timeStep(rooflineStep);  // pages, tiles, threads
    std::vector<double> ours, one, roof, floor, ratio;
    for (int round = 0; round < rounds; ++round) {
      ours.push_back(timeStep(advanceField));
      one.push_back(timeStep(oneBandStep));
      roof.push_back(timeStep(rooflineStep));
      floor.push_back(timeStep(floorStep));
      ratio.push_back(ours.back() / one.back());
    }
    t.ours[k] = median(ours), t.oneBand[k] = median(one), t.roof[k] = median(roof), t.floor[k] = median(floor);
    t.bandRound[k] = median(ratio);
    t.bandSpread[k][0] = *std::min_element(ratio.begin(), ratio.end());
    t.bandSpread[k][1] = *std::max_element(ratio.begin(), ratio.end());
  }
  if (withReference) {
    std::vector<double> ref;
    for (int round = 0; round < std::min(rounds, 3); ++round) ref.push_back(timeStep(referenceStep));
    t.reference = median(ref);
  }
  startWorkers(0);
  return t;
}

// Prints one scene's table: seconds per step and the ratios to the roofline and the reference.
void printScene(const char* name, const SceneTimes& t, const int counts[3]) {
  std::printf("\n%s\n", name);
  std::printf("%-8s %10s %12s %12s %10s %15s %13s %16s %14s %13s %12s\n", "threads", "step s", "one band s", "roofline s",
              "floor s", "roofline/step", "floor/step", "reference/step", "step/one band", "(spread)", "(per round)");
  for (int k = 0; k < 3; ++k)
    std::printf("%-8d %10.4f %12.4f %12.4f %10.4f %15.3f %13.3f %16.3f %14.3f  %5.3f-%5.3f %12.3f\n", counts[k],
                t.ours[k], t.oneBand[k], t.roof[k], t.floor[k], t.roof[k] / t.ours[k], t.floor[k] / t.ours[k],
                t.reference / t.ours[k], t.ours[k] / t.oneBand[k], t.bandSpread[k][0], t.bandSpread[k][1],
                t.bandRound[k]);
}

// Returns the processor's model name, family and model as the system reports them.
std::string processorModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string name = "unknown", family = "?", model = "?";
  auto value = [](const std::string& line) { return line.substr(std::min(line.size(), line.find(':') + 2)); };
  for (std::string line; std::getline(info, line) && !line.empty();) {
    if (line.rfind("model name", 0) == 0) name = value(line);
    else if (line.rfind("cpu family", 0) == 0) family = value(line);
    else if (line.rfind("model\t", 0) == 0) model = value(line);
  }
  return name + " (family " + family + ", model " + model + ")";
}

// Fills the grid with a demo-like medium: surfaces and attenuation bands spread over it.
void buildDemoMedium() {
  struct Placed {
    void (*add)();
    float x, y, a, b;
  };
  const Placed objects[] = {
      {addParabolicMirror, 2000, 2000, 600, 300},  {addCircularSurface, 5000, 2500, 700, 500},
      {addPlaneSurface, 8000, 3000, 1500, 2000},   {addTriangularSurface, 3000, 5000, 1200, 2400},
      {addCircularSurface, 6500, 5500, 900, 900},  {addAttenuationArea, 9000, 6500, 1200, 0},
      {addPlaneSurface, 1500, 6000, 2000, 600},
  };
  for (const Placed& o : objects) {
    o.add();
    objectParam(kParamX, scene.objectCount) = o.x;
    objectParam(kParamY, scene.objectCount) = o.y;
    objectParam(kFirstTypeParam, scene.objectCount) = o.a;  // a surface's or an area's width
    if (o.b > 0) objectParam(kFirstTypeParam + 1, scene.objectCount) = o.b;
  }
  resetIndexMap();
  rebuildMedium();
  resetDampingMap();
  rebuildDamping();
}

// Times the full-grid step with each kind of border frame, the kinds taking
// turns round by round (each after a step untimed, which summarises the
// changed maps), and prints the median of the rounds' ratios: a change in
// the machine's load then falls on both kinds alike.
void benchBorderRatio(int rounds, const int counts[3]) {
  std::printf("\nthe full-grid step with each kind of border, taking turns (median of %d rounds)\n", rounds);
  for (int k = 0; k < 3; ++k) {
    startWorkers(counts[k]);
    std::vector<double> ramp, layer, ratio;
    for (int round = 0; round < rounds; ++round) {
      double t[2];
      for (int kind : {kBorderRamp, kBorderPml}) {
        applyAbsorbingBorder(kind, 1.0f);
        timeStep(advanceField);
        t[kind] = timeStep(advanceField);
      }
      ramp.push_back(t[kBorderRamp]), layer.push_back(t[kBorderPml]), ratio.push_back(t[kBorderPml] / t[kBorderRamp]);
    }
    // Other work on the machine only ever slows a step: the fastest quarter of each kind's steps shows what is left.
    auto fastestQuarter = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[(v.size() - 1) / 4];
    };
    std::printf("matched layer / ramp, %d threads: %.3f (%.3f-%.3f; step %.4f s with the ramp, %.4f s with the layer;"
                " fastest quarter %.3f)\n",
                counts[k], median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), median(ramp), median(layer),
                fastestQuarter(layer) / fastestQuarter(ramp));
  }
  startWorkers(0);
  applyAbsorbingBorder(kBorderRamp, 1.0f);
}

// The processor time this process has used, in seconds: unlike the clock on
// the wall it does not count the time other work on the machine takes the core.
double processorTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Times the matched layer's own step alone, over the frame's cells of the
// top and bottom strips and of the sides, with each thread count, and prints
// nanoseconds per cell per thread ("kelp_bench N layer"); with one thread
// also by the processor time, which a busy machine disturbs less.
void benchLayer(int rounds, const int counts[3]) {
  applyAbsorbingBorder(kBorderPml, 1.0f);
  const int c0 = activeRegion.colMin, n = sweptColumns(activeRegion);
  // Rows [row0, row1) and, when given, [row2, row3) as well.
  struct Part {
    const char* name;
    int row0, row1, row2, row3;
  };
  const Part parts[2] = {
      {"top and bottom strips", activeRegion.rowMin, kInnerRowMin, kInnerRowMax + 1, activeRegion.rowMax + 1},
      {"sides", kInnerRowMin, kInnerRowMax + 1, 0, 0}};
  std::printf("\nthe matched layer's own step, ns per cell per thread (median of %d rounds)\n", rounds);
  std::printf("%-8s %24s %12s %18s %12s\n", "threads", parts[0].name, parts[1].name, "(processor time:", "sides)");
  for (int k = 0; k < 3; ++k) {
    startWorkers(counts[k]);
    std::printf("%-8d", counts[k]);
    double processorNs[2] = {0, 0};
    for (const Part& part : parts) {
      const long rows = (part.row1 - part.row0) + (part.row3 - part.row2);
      const long cells = part.row2 < part.row3 ? rows * n : rows * (n - (kInnerColMax + 1 - kInnerColMin));
      std::vector<double> t, cpu;
      for (int round = 0; round < rounds + 1; ++round) {
        sweep.parity ^= 1;
        const double t0 = now(), p0 = processorTime();
        sweepLayer(currentPlane(), destinationPlane(), part.row0, part.row1 - part.row0, c0, n);
        if (part.row2 < part.row3)
          sweepLayer(currentPlane(), destinationPlane(), part.row2, part.row3 - part.row2, c0, n);
        if (round > 0) t.push_back(now() - t0), cpu.push_back(processorTime() - p0);
      }
      std::printf(" %24.2f", median(t) * 1e9 * counts[k] / static_cast<double>(cells));
      processorNs[&part - parts] = median(cpu) * 1e9 / static_cast<double>(cells);
    }
    if (counts[k] == 1) std::printf(" %18.2f %12.2f", processorNs[0], processorNs[1]);
    std::printf("\n");
  }
  startWorkers(0);
  applyAbsorbingBorder(kBorderRamp, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
  benchZero = zeroAtRunTime;
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  handPollToSweep();
  allocatePlanes();
  openScreen(kScreenWidth, kScreenHeight, kPageCount, "KELP bench");
  headlessReset();
  startWorkers(0);
  const int cores = workerCount();  // the cores this process may use
  resetDefaults();
  resetAll();
  applyAbsorbingBorder(kBorderRamp, 1.0f);
  activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, kRegionRowHigh};
  // A disturbance so the planes hold ordinary numbers, not only the floor.
  for (int r = 3000; r < 3100; ++r)
    for (int c = 5000; c < 5100; ++c) fieldA[cellIndex(r, c)] = 0.5f;

  const int counts[3] = {cores, 2, 1};
  // "kelp_bench N rebuild" times the medium rebuild alone.
  if (argc > 2 && (std::string(argv[2]) == "rebuild" || std::string(argv[2]) == "table")) {
    benchRebuild(rounds, counts, std::string(argv[2]) == "table");
    return 0;
  }
  // "kelp_bench N fused" times several steps per pass against the one-band step.
  if (argc > 2 && std::string(argv[2]) == "fused") {
    benchFused(rounds, cores, oneBandStep);
    benchFusedRun(rounds, cores, oneBandStep);
    return 0;
  }
  // "kelp_bench N run" times kelp-run on four_corners alone.
  if (argc > 2 && std::string(argv[2]) == "run") {
    benchFusedRun(rounds, cores, oneBandStep);
    return 0;
  }
  // "kelp_bench N border" times the full-grid step with each kind of border alone, taking turns.
  if (argc > 2 && std::string(argv[2]) == "border") {
    benchBorderRatio(rounds, counts);
    return 0;
  }
  // "kelp_bench N layer" times the matched layer's own step alone.
  if (argc > 2 && std::string(argv[2]) == "layer") {
    benchLayer(rounds, counts);
    return 0;
  }
  // "kelp_bench 1 echo" measures the echo of both kinds of border.
  if (argc > 2 && std::string(argv[2]) == "echo") {
    benchEcho();
    return 0;
  }
  std::printf("KELP benchmark: full-grid step (%d x %d cells), %d cores, median of %d rounds\n",
              activeRegion.colMax - activeRegion.colMin + 1, activeRegion.rowMax - activeRegion.rowMin + 1, cores,
              rounds);
  std::printf("processor: %s; sweep kernels: %s\n", processorModel().c_str(), fastestKernelsName());
  std::printf("roofline: a loop streaming the sweep's 20 bytes per cell (reads C, P, K, D, writes P)\n");
  std::printf("floor: a loop streaming the field planes alone, 12 bytes per cell (reads C, P, writes P)\n");
  std::printf("reference: the cell rule written plainly, one thread\n");
  const bool stepOnly = argc > 2 && std::string(argv[2]) == "step";  // "kelp_bench N step": the plain step alone
  const bool repaintOnly = argc > 2 && std::string(argv[2]) == "repaint";  // "kelp_bench N repaint"
  const SceneTimes plain = timeScene(rounds, counts, !stepOnly && !repaintOnly);
  printScene("plain medium (absorbing border only)", plain, counts);
  if (repaintOnly) {
    double stepSeconds[3] = {plain.ours[0], plain.ours[1], plain.ours[2]};
    benchRepaint(rounds, counts, stepSeconds);
    return 0;
  }
  applyAbsorbingBorder(kBorderPml, 1.0f);
  SceneTimes layer = timeScene(rounds, counts, false);
  layer.reference = plain.reference;
  printScene("plain medium, the matched layer as border", layer, counts);
  benchBorderRatio(rounds, counts);
  if (stepOnly) return 0;
  sweepFastPath = 0;
  SceneTimes full = timeScene(rounds, counts, false);
  full.reference = plain.reference;
  sweepFastPath = 1;
  printScene("plain medium, every tile through the full update", full, counts);
  buildDemoMedium();
  activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, kRegionRowHigh};
  SceneTimes demo = timeScene(rounds, counts, false);
  demo.reference = plain.reference;  // the reference loop costs the same on any medium
  printScene("demo medium (surfaces and attenuation bands over the grid)", demo, counts);
  double stepSeconds[3] = {plain.ours[0], plain.ours[1], plain.ours[2]};
  benchRepaint(rounds, counts, stepSeconds);
  benchListening(rounds, stepSeconds[0]);
  benchRebuild(rounds, counts);
  return 0;
}
