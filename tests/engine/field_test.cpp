// The time step: the cell rule, the plane roles, the band polls, the block
// overhang and the result's independence of the number of threads.
#include "engine/field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "../support.h"
#include "core/workers.h"
#include "engine/kernels.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// Sets the region to a rectangle.
void setRegion(int c0, int c1, int r0, int r1) { activeRegion = ActiveRegion{c0, c1, r0, r1}; }

// The cell rule written out plainly, for comparison.
float referenceCell(const float* cur, const float* dst, int r, int c) {
  auto at = [&](int rr, int cc) { return static_cast<double>(cur[cellIndex(rr, cc)]); };
  double l = 16.0 * (((at(r - 1, c) + at(r, c - 1)) + at(r, c + 1)) + at(r + 1, c)) + -60.0 * at(r, c);
  l -= at(r - 2, c);
  l -= at(r, c - 2);
  l -= at(r, c + 2);
  l -= at(r + 2, c);
  size_t i = cellIndex(r, c);
  double k = indexMap[i], d = dampingMap[i], p = dst[i], cc = at(r, c);
  return static_cast<float>(((k * l - p) + cc) * d + cc);
}

// Fills a rectangle of both field planes with random values.
void randomField(int r0, int r1, int c0, int c1, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      fieldA[cellIndex(r, c)] = dist(gen);
      fieldB[cellIndex(r, c)] = dist(gen);
    }
}

TEST(TimeStep, UniformFloorFieldStaysExactlyAtTheFloor) {
  freshProgram();
  setRegion(1000, 1400, 1000, 1300);
  for (int s = 0; s < 3; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
  for (float* plane : {fieldA, fieldB})
    for (int r = 998; r <= 1302; r += 7)
      for (int c = 998; c <= 1404; c += 3) ASSERT_EQ(plane[cellIndex(r, c)], kFieldFloor);
}

// The rule with the sweep's bound: outside plus or minus 1e30 a value
// saturates, and a value that is not a number becomes the lower limit.
float boundedReference(const float* cur, const float* dst, int r, int c) {
  float v = referenceCell(cur, dst, r, c);
  if (!(v > -1e30f)) v = -1e30f;
  return v < 1e30f ? v : 1e30f;
}

// Fills a rectangle of both field planes so that the double sums of the
// rule round and cancel: each cell is +2^30, -2^30, or an ordinary or a tiny
// value of either sign. A tiny term added to a partial sum of 2^30 is lost,
// and the 2^30 terms cancel exactly, so the float results depend on the
// order of the rule's operations, which this makes visible.
void cancellingField(int r0, int r1, int c0, int c1, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> kind(0, 5);
  const float big = std::ldexp(1.0f, 30), tiny = std::ldexp(1.0f, -30);
  const float kinds[] = {big, -big, tiny, -tiny, 1.0f, -1.0f};
  for (float* plane : {fieldA, fieldB})
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const int k = kind(gen);
        plane[cellIndex(r, c)] = k < 2 ? kinds[k] : kinds[k] * mantissa(gen);
      }
}

TEST(TimeStep, EveryKernelMatchesThePlainRuleBitForBit) {
  struct Case {
    const char* name;
    int kernels;  // kFastestKernels, kAvx2Kernels or kPortableKernels
    bool graded;  // K and D vary per cell, else plain medium and the fast path
  };
  const Case cases[] = {{"fastest, graded", kFastestKernels, true},   {"fastest, plain", kFastestKernels, false},
                        {"AVX2, graded", kAvx2Kernels, true},         {"AVX2, plain", kAvx2Kernels, false},
                        {"portable, graded", kPortableKernels, true}, {"portable, plain", kPortableKernels, false}};
  // Two strips of columns, cut by several tile edges, starting off any alignment.
  const int r0 = 503, r1 = 537, c0 = 1503, blocks = 600, c1 = c0 + 4 * blocks - 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    freshProgram();
    cancellingField(r0 - 2, r1 + 2, c0 - 2, c1 + 2, 7);
    // Extreme cells: a subnormal, a negative zero, values far beyond the bound, an infinity and a NaN.
    const float extremes[] = {1e-40f, -0.0f, 3e37f, -3e37f, INFINITY, NAN};
    for (int i = 0; i < 6; ++i) fieldB[cellIndex(r0 + 5 * i, c0 + 397 * i + 11)] = extremes[i];
    if (k.graded) {
      // Varied coefficients, including frozen and ballistic cells.
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          indexMap[cellIndex(r, c)] = (c % 5 == 0) ? 0.0f : 0.01f + 0.001f * (c % 7);
          dampingMap[cellIndex(r, c)] = (r % 9 == 0) ? 0.0f : 1.0f - 0.01f * (c % 3);
        }
      markMapsChanged(r0, r1, c0, c1);
    }
    sweep.parity = 1;
    std::vector<float> expected;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) expected.push_back(boundedReference(fieldB, fieldA, r, c));
    setRegion(c0, c1 - 2, r0, r1);  // the last block starts at colMax - 1
    sweep.sweepKernelChoice = k.kernels;
    advanceField();
    sweep.sweepKernelChoice = kFastestKernels;
    float tileK;
    EXPECT_EQ(tilePlain(r0 / kTileRows, c0 / kTileCols + 2, tileK), !k.graded);
    size_t n = 0;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const float got = fieldA[cellIndex(r, c)], want = expected[n++];
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << r << "," << c << ": " << got << " vs " << want;
      }
  }
}

TEST(TimeStep, FrozenAndBallisticCells) {
  freshProgram();
  randomField(2000, 2020, 2000, 2020, 3);
  const size_t frozen = cellIndex(2010, 2010), ballistic = cellIndex(2010, 2014);
  dampingMap[frozen] = 0.0f;
  indexMap[ballistic] = 0.0f;
  setRegion(2004, 2016, 2004, 2016);
  fieldA[frozen] = fieldB[frozen] = 0.25f;
  for (int s = 0; s < 6; ++s) {
    sweep.parity ^= 1;
    const float c = currentPlane()[ballistic], p = destinationPlane()[ballistic];
    advanceField();
    EXPECT_EQ(destinationPlane()[ballistic], static_cast<float>(2.0 * c - p));
  }
  // The frozen cell keeps its value while its neighbours move.
  EXPECT_EQ(fieldA[frozen], 0.25f);
  EXPECT_EQ(fieldB[frozen], 0.25f);
  EXPECT_NE(fieldA[frozen + 1], fieldB[frozen + 1]);
}

TEST(TimeStep, ParityChoosesThePlanes) {
  struct Case {
    int parity;
    float* current;
    float* destination;
  };
  freshProgram();
  for (const Case& k : {Case{0, fieldA, fieldB}, Case{1, fieldB, fieldA}}) {
    sweep.parity = k.parity;
    EXPECT_EQ(currentPlane(), k.current);
    EXPECT_EQ(destinationPlane(), k.destination);
    EXPECT_EQ(newestPlane(), k.destination);
    // A disturbance in the current plane spreads into the destination plane only.
    setRegion(3000, 3100, 3000, 3100);
    k.current[cellIndex(3050, 3050)] = 1.0f;
    advanceField();
    EXPECT_NE(k.destination[cellIndex(3050, 3051)], kFieldFloor);
    EXPECT_EQ(k.current[cellIndex(3050, 3051)], kFieldFloor);
    freshProgram();
  }
}

TEST(TimeStep, SweepPollsAfterEvery256RowsAcrossSteps) {
  freshProgram();
  sweep.rowPollCounter = 0;
  long before = sweep.sweepPollCount;
  setRegion(100, 200, 100, 399);  // 300 rows
  advanceField();
  EXPECT_EQ(sweep.sweepPollCount - before, 1);
  EXPECT_EQ(sweep.rowPollCounter, 44);
  // The counter carries into the next step: 212 more rows reach the next poll.
  setRegion(100, 200, 100, 311);
  advanceField();
  EXPECT_EQ(sweep.sweepPollCount - before, 2);
  EXPECT_EQ(sweep.rowPollCounter, 0);
}

// The sweep's polls as a poll of our own sees them: how many really ran,
// and whether the input counts as idle.
int realPolls = 0;
bool inputCountsIdle = false;
void countingPoll() { ++realPolls; }
bool idleAsSet() { return inputCountsIdle; }

TEST(TimeStep, PollsThatWouldFindNothingNewDoNotStopTheThreads) {
  // 2000 rows from a fresh counter pass 7 polls; a band may hold 256 rows per
  // thread, so with an idle input only every threads-th poll ends one.
  struct Case {
    int threads;  // 0: one per core
    bool idle;
  };
  const Case cases[] = {{1, true}, {2, true}, {3, false}, {3, true}, {0, false}, {0, true}};
  uint64_t firstHash = 0;
  for (const Case& k : cases) {
    startWorkers(k.threads);
    freshProgram();
    const int threads = workerCount();
    SCOPED_TRACE(testing::Message() << threads << " threads, idle " << k.idle);
    randomField(98, 2101, 98, 1101, 7);
    setRegion(100, 1099, 100, 2099);
    sweep.rowPollCounter = 0;
    sweep.sweepPoll = countingPoll;
    sweep.sweepPollIdle = idleAsSet;
    inputCountsIdle = k.idle;
    realPolls = 0;
    const long before = sweep.sweepPollCount;
    advanceField();
    handPollToSweep();
    EXPECT_EQ(sweep.sweepPollCount - before, 7) << "every poll is counted";
    EXPECT_EQ(sweep.rowPollCounter, 2000 - 7 * 256);
    EXPECT_EQ(realPolls, k.idle ? 7 / threads : 7);
    const uint64_t hash = hashPlane(fieldA, 98, 2101, 98, 1101) ^ (hashPlane(fieldB, 98, 2101, 98, 1101) << 1);
    if (firstHash == 0) firstHash = hash;
    EXPECT_EQ(hash, firstHash) << "the bands change no bit";
  }
  startWorkers(0);
}

// What the program starts with, before any test sets its own.
const int kRowsPerPollAtStart = sweep.rowsPerPoll;
const int kKernelChoiceAtStart = sweep.sweepKernelChoice;

TEST(TimeStep, PollComesAfterExactly256RowsHoweverTheStepsCutThem) {
  struct Case {
    int rows;   // rows of the region, swept once a step
    int steps;  // steps that sweep 255 rows in all
  };
  const Case cases[] = {{1, 255}, {3, 85}, {51, 5}, {255, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rows);
    freshProgram();
    sweep.rowsPerPoll = kRowsPerPollAtStart;
    sweep.rowPollCounter = 0;
    setRegion(100, 131, 2000, 2000 + k.rows - 1);
    const long before = sweep.sweepPollCount;
    for (int i = 0; i < k.steps; ++i) advanceField();
    EXPECT_EQ(sweep.sweepPollCount - before, 0) << "polled before the 256th row";
    advanceField();  // the 256th row comes first in this step
    EXPECT_EQ(sweep.sweepPollCount - before, 1);
    EXPECT_EQ(sweep.rowPollCounter, k.rows - 1);
  }
  sweep.rowsPerPoll = 255;
  sweep.rowPollCounter = 0;
}

// The processor's features as its kernel lists them, read apart from the
// program's own check.
bool processorHas(const std::string& feature) {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    return (line + " ").find(" " + feature + " ") != std::string::npos;
  }
  return false;
}

TEST(TimeStep, SweepRunsTheFastestKernelsTheProcessorHas) {
#if defined(__x86_64__)
  const bool avx2 = processorHas("avx2") && processorHas("fma");
  const bool avx512 = avx2 && processorHas("avx512f") && processorHas("avx512vl");
#else
  const bool avx2 = false, avx512 = false;
#endif
  const std::string best = avx512 ? "AVX-512 for pairs of rows, AVX2 for single rows" : avx2 ? "AVX2" : "portable";
  struct Case {
    const char* what;
    int choice;
    std::string kernels;
  };
  const Case cases[] = {
      {"as the program starts", kKernelChoiceAtStart, best},
      {"the fastest asked for", kFastestKernels, best},
      {"AVX2 asked for", kAvx2Kernels, avx2 ? "AVX2" : "portable"},
      {"portable asked for", kPortableKernels, "portable"},
  };
  for (const Case& k : cases) {
    sweep.sweepKernelChoice = k.choice;
    EXPECT_EQ(sweepKernelsName(), k.kernels) << k.what;
  }
  sweep.sweepKernelChoice = kFastestKernels;
  EXPECT_EQ(fastestKernelsName(), best) << "the benchmark names the kernels the sweep runs";
}

TEST(TimeStep, LastBlockOfAFullRowReachesColumn10238) {
  freshProgram();
  sweep.parity = 1;
  const int r = 4000;
  for (int c = 10230; c < 10240; ++c) fieldA[cellIndex(r, c)] = 0.5f;  // destination: P
  setRegion(3, 10236, r, r);
  advanceField();
  // With C = floor everywhere, the new value is C + (C - P)·D: P changes it.
  for (int c : {10235, 10236, 10237, 10238}) EXPECT_NE(fieldA[cellIndex(r, c)], 0.5f) << c;
  EXPECT_EQ(fieldA[cellIndex(r, 10239)], 0.5f);
}

TEST(TimeStep, ResultDoesNotDependOnTheNumberOfThreads) {
  auto run = [](int threads) {
    startWorkers(threads);
    freshProgram();
    // A few wave packets in a large region, stepped many times.
    for (int k = 0; k < 5; ++k) {
      int r = 1500 + 700 * k, c = 2000 + 1300 * k;
      for (int dr = -3; dr <= 3; ++dr)
        for (int dc = -3; dc <= 3; ++dc) fieldA[cellIndex(r + dr, c + dc)] = std::cos(0.3f * (dr * dr + dc * dc));
    }
    setRegion(1000, 9000, 1000, 5000);
    for (int s = 0; s < 40; ++s) {
      sweep.parity ^= 1;
      advanceField();
    }
    return hashPlane(fieldA, 998, 5002, 998, 9004) ^ (hashPlane(fieldB, 998, 5002, 998, 9004) << 1);
  };
  const uint64_t one = run(1);
  const uint64_t all = run(0);
  const uint64_t three = run(3);
  startWorkers(0);
  EXPECT_EQ(one, all);
  EXPECT_EQ(one, three);
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST(TimeStep, ABlownUpFieldSaturatesInsteadOfTurningIntoInfinities) {
  freshProgram();
  // An unstable medium (K far above the stable limit), a huge value and a NaN.
  for (int r = 1990; r <= 2010; ++r)
    for (int c = 1990; c <= 2010; ++c) indexMap[cellIndex(r, c)] = 0.5f;
  fieldA[cellIndex(2000, 2000)] = 3e38f;
  fieldB[cellIndex(2005, 2005)] = NAN;
  activeRegion = ActiveRegion{1980, 2020, 1980, 2020};
  for (int s = 0; s < 50; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
  for (float* plane : {fieldA, fieldB})
    for (int r = 1978; r <= 2022; ++r)
      for (int c = 1978; c <= 2024; ++c) {
        const float v = plane[cellIndex(r, c)];
        ASSERT_TRUE(std::isfinite(v)) << r << "," << c;
        ASSERT_LE(std::fabs(v), 1e30f);
      }
}

}  // namespace
}  // namespace kelp
