// The echo measurement. A Gaussian packet, as wide as its wavelength, starts
// three widths in front of the frame's inner edge on the left side and runs
// towards it at the given angle; the region ends short of the other sides of
// the frame. The same packet runs again further right, beside the first
// region, in a region that reaches as far left as the packet can travel, so
// no edge of the grid is near. Both runs stop once the packet's tail has gone 64 cells into the
// frame and come back; the difference inside the inner edge is the echo,
// the region's own edges echoing the same in both runs.
#include "engine/reflection.h"

#include <algorithm>
#include <cmath>

#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"

namespace kelp {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kReach = 64;  // cells into the frame whose echo is waited for

// The packet's shape and timing.
struct Packet {
  double k, dirX, dirY, omega, width, x0, y0;
  // Returns the packet's field at cell (x, y) at step t (0 or -1).
  double at(double x, double y, int t) const {
    const double speed = 0.5;  // the rule's long-wave speed in cells per step
    const double dx = x - x0 - speed * t * dirX, dy = y - y0 - speed * t * dirY;
    const double envelope = std::exp(-(dx * dx + dy * dy) / (2 * width * width));
    return envelope * std::cos(k * ((x - x0) * dirX + (y - y0) * dirY) - omega * t);
  }
};

// Steps a region count times from a packet written at its cells right of the
// inner edge, shifted by shift columns; cells of the grid outside stay as they are.
void runPacket(const Packet& p, const ActiveRegion& near, int shift, const ActiveRegion& region, int steps) {
  fillArea = FillArea{region.rowMin - 2, region.rowMax + 2, region.colMin - 2, region.colMax + 2};
  clearField();
  float* const start = fieldA;  // current plane of the first step (parity 0)
  float* const before = fieldB;
  for (int r = near.rowMin; r <= near.rowMax; ++r)
    for (int c = kInnerColMin; c <= near.colMax; ++c) {
      start[cellIndex(r, c + shift)] = static_cast<float>(p.at(c, r, 0));
      before[cellIndex(r, c + shift)] = static_cast<float>(p.at(c, r, -1));
    }
  void (*poll)() = sweep.sweepPoll;
  sweep.sweepPoll = nullptr;
  activeRegion = region;
  sweep.parity = 1;
  for (int s = 0; s < steps; ++s) {
    sweep.parity ^= 1;
    advanceField();
  }
  sweep.sweepPoll = poll;
}

}  // namespace

double measureReflection(const ReflectionCase& rc) {
  const double theta = rc.angleDegrees * kPi / 180, lambda = rc.wavelengthCells;
  Packet p{};
  p.k = 2 * kPi / lambda;
  p.dirX = -std::cos(theta), p.dirY = -std::sin(theta);
  // The rule's own frequency for this wave vector: 2·cos ω − 2 = K·L, with
  // the K of the plain medium the packets run in.
  const double plainK = indexMap[cellIndex(3584, 1000)];
  double symbol = 0;
  for (double ka : {p.k * p.dirX, p.k * p.dirY}) symbol += 32 * std::cos(ka) - 2 * std::cos(2 * ka) - 30;
  p.omega = std::acos(1 + plainK * symbol / 2);
  p.width = lambda;
  const double extent = 3 * p.width;
  const double normalSpeed = 0.5 * std::cos(theta);
  const int steps = static_cast<int>(std::ceil((2 * extent + 16 + 2 * kReach) / normalSpeed));
  const int rise = static_cast<int>(std::ceil(0.5 * std::sin(theta) * steps));
  p.x0 = kInnerColMin + extent + 16;
  p.y0 = 3584 + rise / 2;
  const ActiveRegion near{kRegionColLow, static_cast<int>(p.x0 + extent + 32),
                          static_cast<int>(p.y0 - extent - rise - 32), static_cast<int>(p.y0 + extent + 32)};
  // The far run's region lies right of the first one and reaches left past
  // anything its packet can reach, by whole blocks of four columns more than
  // the first one's, so that the sweep's last block of a row runs as far
  // past the region's right side in both runs.
  const int farther = (static_cast<int>(normalSpeed * steps + extent) + 192) / 4 * 4 + (kInnerColMin - kRegionColLow);
  const int shift = near.colMax + 8 + farther - kInnerColMin;
  const ActiveRegion far{kInnerColMin + shift - farther, near.colMax + shift, near.rowMin, near.rowMax};
  fillArea = FillArea{0, 7165, 0, 10237};
  clearField();
  runPacket(p, near, 0, near, steps);
  runPacket(p, near, shift, far, steps);
  const float* const out = newestPlane();
  double echo = 0, energy = 0;
  for (int r = near.rowMin; r <= near.rowMax; ++r)
    for (int c = kInnerColMin; c <= near.colMax; ++c) {
      const double d = double(out[cellIndex(r, c)]) - out[cellIndex(r, c + shift)];
      const double u = p.at(c, r, 0);
      echo += d * d;
      energy += u * u;
    }
  return 10 * std::log10(std::max(echo, 1e-300) / energy);
}

}  // namespace kelp
