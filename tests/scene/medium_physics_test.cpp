// The medium objects acting on real waves, each on a small boxed scene: a
// parabolic mirror focuses a plane wave near a^2 / (4d), a plane layer of
// index 0.25 halves the speed and bends an oblique wave by Snell's law, and
// an attenuation band swallows most of a wave entering it. Every scene is
// framed by its own absorbing ramp; the plane waves come from a soft line
// source that adds its signal change each step, so returning waves pass it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "../support.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/surfaces.h"

namespace kelp {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
  int r0, r1, c0, c1;  // inclusive
};

// Lays an absorbing ramp of the given thickness inside the edges of a box.
void absorbingBox(const Box& b, int thick) {
  auto lower = [](int r, int c, float v) {
    float& d = dampingMap[cellIndex(r, c)];
    d = std::min(d, v);
  };
  for (int i = 0; i < thick; ++i) {
    const float v = dampingRamp[i * 127 / (thick - 1)];
    for (int c = b.c0 + i; c <= b.c1 - i; ++c) lower(b.r0 + i, c, v), lower(b.r1 - i, c, v);
    for (int r = b.r0 + i; r <= b.r1 - i; ++r) lower(r, b.c0 + i, v), lower(r, b.c1 - i, v);
  }
  markMapsChanged(b.r0, b.r1, b.c0, b.c1);
}

// Sweeps only the given rectangle.
void sweepOnly(int r0, int r1, int c0, int c1) {
  activeRegion.rowMin = r0, activeRegion.rowMax = r1;
  activeRegion.colMin = c0, activeRegion.colMax = c1;
}

struct LineSource {
  int r0, r1, c0, c1;  // a row (r0 == r1) or a column of cells
};

// Runs one step: the line sources add the change of the signal, then the sweep.
void step(const std::vector<LineSource>& lines, const std::function<double(double)>& signal) {
  sweep.parity ^= 1;
  loop.simTime += loop.timeStep;
  const float change = static_cast<float>(signal(loop.simTime) - signal(loop.simTime - loop.timeStep));
  float* plane = currentPlane();
  for (const LineSource& l : lines)
    for (int r = l.r0; r <= l.r1; ++r)
      for (int c = l.c0; c <= l.c1; ++c) plane[cellIndex(r, c)] += change;
  advanceField();
}

// A Gaussian pulse peaking at t0.
std::function<double(double)> pulse(double t0, double width) {
  return [=](double t) { return std::exp(-((t - t0) / width) * ((t - t0) / width)); };
}

// Time of the largest positive value of a record, refined by a parabola.
double peakTime(const std::vector<float>& rec) {
  size_t i = std::max_element(rec.begin(), rec.end()) - rec.begin();
  if (i == 0 || i + 1 >= rec.size()) return static_cast<double>(i);
  const double a = rec[i - 1], b = rec[i], c = rec[i + 1];
  const double den = a - 2 * b + c;
  return static_cast<double>(i) + (den != 0 ? 0.5 * (a - c) / den : 0.0);
}

struct Probe {
  int row, col;
  std::vector<float> rec;
};

// Runs a number of steps and records the newest field at the probes.
void runRecording(int steps, const std::vector<LineSource>& lines, const std::function<double(double)>& signal,
                  std::vector<Probe>& probes) {
  for (int n = 0; n < steps; ++n) {
    step(lines, signal);
    const float* p = newestPlane();
    for (Probe& pr : probes) pr.rec.push_back(p[cellIndex(pr.row, pr.col)]);
  }
}

// Least-squares slowness (steps per cell) of arrival times t = t0 + sx x + sy y.
void fitSlowness(const std::vector<Probe>& probes, double& sx, double& sy) {
  double m[3][4] = {};
  for (const Probe& p : probes) {
    const double v[3] = {1.0, static_cast<double>(p.col), static_cast<double>(p.row)};
    const double t = peakTime(p.rec);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += v[i] * v[j];
      m[i][3] += v[i] * t;
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int k = i + 1; k < 3; ++k) {
      const double f = m[k][i] / m[i][i];
      for (int j = i; j < 4; ++j) m[k][j] -= f * m[i][j];
    }
  double x[3];
  for (int i = 2; i >= 0; --i) {
    double s = m[i][3];
    for (int j = i + 1; j < 3; ++j) s -= m[i][j] * x[j];
    x[i] = s / m[i][i];
  }
  sx = x[1], sy = x[2];
}

// Puts a uniform plane layer of index 0.25 at (x, y) turned by an angle.
void uniformLayer(float x, float y, float width, float length, float angle) {
  addPlaneSurface();
  const int s = scene.objectCount;
  const float params[] = {x, y, width, length, angle, 0.25f, 0.25f, 1, 0};
  for (int k = 0; k <= 8; ++k) objectParam(k, s) = params[k];
  resetIndexMap();
  rebuildMedium();
}

// Probes at local points (u, v) of a frame at (x0, y0) turned by an angle.
std::vector<Probe> localProbes(double x0, double y0, double degrees, std::initializer_list<double> us,
                               std::initializer_list<double> vs) {
  const double th = degrees * kPi / 180, c = std::cos(th), s = std::sin(th);
  std::vector<Probe> probes;
  for (double u : us)
    for (double v : vs)
      probes.push_back({static_cast<int>(std::lround(y0 - u * s + v * c)),
                        static_cast<int>(std::lround(x0 + u * c + v * s)), {}});
  return probes;
}

TEST(MediumPhysics, ParabolicMirrorFocusesAPlaneWaveNearItsFocalDistance) {
  freshProgram();
  // Two copies of the scene, with and without the mirror; their difference is the reflected wave.
  const int x0 = 3000, yMirror = 1500, yPlain = 1900;
  const float a = 80, d = 20;  // focal distance a^2 / (4d) = 80
  addParabolicMirror();
  objectParam(0, 1) = x0, objectParam(1, 1) = yMirror;
  objectParam(2, 1) = a, objectParam(3, 1) = d, objectParam(4, 1) = 270;
  resetIndexMap();
  rebuildMedium();
  std::vector<LineSource> lines;
  for (int y : {yMirror, yPlain}) {
    absorbingBox({y - 174, y + 174, x0 - 234, x0 + 84}, 64);
    lines.push_back({y - 174, y + 174, x0 - 150, x0 - 150});
  }
  sweepOnly(yMirror - 174, yPlain + 174, x0 - 234, x0 + 84);
  auto wave = [](double t) {
    const double ramp = t < 64 ? 0.5 * (1 - std::cos(kPi * t / 64)) : 1.0;
    return 0.01 * ramp * std::sin(2 * kPi * t / 16);
  };
  std::vector<double> power(141, 0.0);  // cells 0..140 in front of the vertex
  for (int n = 1; n <= 900; ++n) {
    step(lines, wave);
    if (n < 550) continue;
    const float* p = newestPlane();
    for (int k = 10; k <= 140; ++k) {
      const double diff = p[cellIndex(yMirror, x0 - k)] - p[cellIndex(yPlain, x0 - k)];
      power[k] += diff * diff;
    }
  }
  const int focus = static_cast<int>(std::max_element(power.begin() + 10, power.end()) - power.begin());
  std::printf("mirror a=%g d=%g: reflected power peaks %d cells in front of the vertex (a^2/4d = %g)\n", a, d,
              focus, a * a / (4 * d));
  EXPECT_NEAR(focus, 80, 8);
  EXPECT_GT(power[focus], 4 * power[20]);
  EXPECT_GT(power[focus], 4 * power[140]);
}

TEST(MediumPhysics, LayerOfIndexQuarterHalvesTheSpeed) {
  freshProgram();
  const int x0 = 6000, y0 = 3000;
  uniformLayer(x0, y0, 1000, 160, 0);  // rows 2920..3000
  const Box box{2736, 3164, 5786, 6214};
  absorbingBox(box, 64);
  sweepOnly(box.r0, box.r1, box.c0, box.c1);
  std::vector<Probe> probes;
  for (int r : {2830, 2850, 2870, 2890, 2935, 2950, 2965, 2980, 3030, 3050, 3070}) probes.push_back({r, x0, {}});
  runRecording(900, {{2790, 2790, box.c0, box.c1}}, pulse(70, 16), probes);
  auto slope = [&](int i0, int i1) {  // steps per cell between probes i0..i1, least squares
    double sr = 0, st = 0, srr = 0, srt = 0;
    const int n = i1 - i0 + 1;
    for (int i = i0; i <= i1; ++i) {
      const double r = probes[i].row, t = peakTime(probes[i].rec);
      sr += r, st += t, srr += r * r, srt += r * t;
    }
    return (n * srt - sr * st) / (n * srr - sr * sr);
  };
  const double above = 1 / slope(0, 3), inside = 1 / slope(4, 7), below = 1 / slope(8, 10);
  std::printf("layer of index 0.25: speed above %.4f, inside %.4f, below %.4f cells/step, ratio %.4f\n", above,
              inside, below, inside / above);
  EXPECT_NEAR(above, 0.5, 0.02);
  EXPECT_NEAR(below, 0.5, 0.02);
  EXPECT_NEAR(inside / above, 0.5, 0.03);
}

TEST(MediumPhysics, ObliqueWaveBendsBySnellsLaw) {
  freshProgram();
  const double x0 = 6000, y0 = 3000, tilt = 30;
  uniformLayer(static_cast<float>(x0), static_cast<float>(y0), 1200, 240, static_cast<float>(tilt));
  const Box box{2666, 3214, 5786, 6214};
  absorbingBox(box, 64);
  sweepOnly(box.r0, box.r1, box.c0, box.c1);
  std::vector<Probe> outside = localProbes(x0, y0, tilt, {-40, 0, 40}, {-150, -165});
  std::vector<Probe> inside = localProbes(x0, y0, tilt, {-40, 0, 40}, {-95, -75, -55, -35});
  std::vector<Probe> all = outside;
  all.insert(all.end(), inside.begin(), inside.end());
  runRecording(950, {{2740, 2740, box.c0, box.c1}}, pulse(70, 16), all);
  std::copy(all.begin(), all.begin() + outside.size(), outside.begin());
  std::copy(all.begin() + outside.size(), all.end(), inside.begin());
  // angle of a slowness vector from the layer's normal (sin, cos) of the tilt, and its speed
  const double th = tilt * kPi / 180;
  auto angleAndSpeed = [&](const std::vector<Probe>& probes, double& angle, double& speed) {
    double sx, sy;
    fitSlowness(probes, sx, sy);
    const double s = std::hypot(sx, sy);
    angle = std::acos((sx * std::sin(th) + sy * std::cos(th)) / s) * 180 / kPi;
    speed = 1 / s;
  };
  double incidence, refraction, v1, v2;
  angleAndSpeed(outside, incidence, v1);
  angleAndSpeed(inside, refraction, v2);
  const double snell = std::asin(std::sin(incidence * kPi / 180) * v2 / v1) * 180 / kPi;
  const double ideal = std::asin(std::sin(th) * 0.5) * 180 / kPi;
  std::printf("oblique wave: incidence %.2f deg, refraction %.2f deg, Snell with measured speeds %.2f deg, "
              "ideal %.2f deg; speeds %.4f and %.4f\n",
              incidence, refraction, snell, ideal, v1, v2);
  EXPECT_NEAR(incidence, tilt, 2);
  EXPECT_NEAR(refraction, snell, 3);
  EXPECT_NEAR(refraction, ideal, 3);
}

TEST(MediumPhysics, AttenuationBandAbsorbsMostOfAWave) {
  freshProgram();
  const int x0 = 6000;
  // a band at row 3000, fully absorbing at its top; the wave comes from below
  const int slot = addObject("attenuateur", "attenuateur");
  objectParam(0, slot) = x0, objectParam(1, slot) = 3000;
  objectParam(2, slot) = 1000, objectParam(3, slot) = 0;
  scene.objectLastParam[slot] = 3;
  resetDampingMap();
  rebuildDamping();
  const Box box{2816, 3264, 5786, 6214};
  absorbingBox(box, 64);
  sweepOnly(box.r0, box.r1, box.c0, box.c1);
  std::vector<Probe> probes{{3120, x0, {}}, {2900, x0, {}}};
  // a wave packet of period 32 (wavelength 16 cells) with no mean, as sources make
  auto packet = [](double t) { return std::exp(-((t - 90) / 24) * ((t - 90) / 24)) * std::sin(2 * kPi * (t - 90) / 32); };
  runRecording(1100, {{3160, 3160, box.c0, box.c1}}, packet, probes);
  const std::vector<float>& below = probes[0].rec;
  const std::vector<float>& above = probes[1].rec;
  // the packet passes the lower probe around step 170; what comes back starts near step 390
  double incident = 0, reflected = 0, transmitted = 0;
  for (int n = 0; n < static_cast<int>(below.size()); ++n) {
    const double e = static_cast<double>(below[n]) * below[n];
    (n < 260 ? incident : reflected) += e;
    transmitted += static_cast<double>(above[n]) * above[n];
  }
  std::printf("attenuation band: reflected %.3g, transmitted %.3g of the incident energy\n", reflected / incident,
              transmitted / incident);
  EXPECT_LT(reflected / incident, 0.01);
  EXPECT_LT(transmitted / incident, 0.01);
}

}  // namespace
}  // namespace kelp
