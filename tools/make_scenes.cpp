// Builds the "intro" project, the library of demo projects in datas/saves
// and the sample masks in imagesbmp, under the run-time folder given as the
// only argument. Each scene fills the object table and the settings and is
// written by the program's own save code, so the files always follow the
// program's format.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/region.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "ui/defaults.h"
#include "ui/poll.h"

namespace kelp {
namespace {

constexpr float kCentreX = 5120;  // grid column of the grid's centre
constexpr float kCentreY = 3584;  // grid row of the grid's centre

// Adds an object with its parameters from 2 on.
int addWith(const char* type, const char* kind, float x, float y, const std::vector<float>& params) {
  const int slot = addObject(type, kind);
  objectParam(kParamX, slot) = x;
  objectParam(kParamY, slot) = y;
  for (size_t k = 0; k < params.size(); ++k) objectParam(int(k) + kFirstTypeParam, slot) = params[k];
  scene.objectLastParam[slot] = int(params.size()) + 1;
  return slot;
}

// A point source: wavelength, amplitude, phase, trigger level, duration in periods.
int pointSource(float x, float y, float wavelength, float amplitude, float phase = 0, float trigger = 0,
                float periods = 10000) {
  return addWith("source ponctuelle", "source", x, y, {wavelength, amplitude, phase, 0, 0, trigger, periods});
}

// A straight line source: width, inclination (90 = vertical line), wavelength, amplitude.
int lineSource(float x, float y, float width, float inclination, float wavelength, float amplitude = 0.075f) {
  return addWith("sources alignees", "source", x, y, {width, inclination, wavelength, amplitude, 0, 0, 1});
}

// A reflecting wall: a plane layer of index 0, length along the wall, thickness, angle.
int wall(float x, float y, float length, float thickness, float angle) {
  return addWith("surface plane", "objet", x, y, {length, 2 * thickness, angle, 0, 0, 0, 0});
}

// Sets the view so that a zoom level shows the given grid point at its centre.
void viewOn(float x, float y, int zoom) {
  const float halfW = zoom == -1 ? 1280 : (zoom == 0 ? 640 : 320);
  const float halfH = zoom == -1 ? 720 : (zoom == 0 ? 360 : 180);
  scene.zoomLevel = zoom;
  scene.lastZoomLevel = zoom;  // the wheel's last level: the first poll must not move the view
  scene.viewX = std::floor(x - halfW);
  scene.viewY = std::floor(y - halfH);
}

// Two coherent sources beside a parabolic mirror with a source at its focus, and a prism.
void sceneIntro() {
  pointSource(4300, 3380, 32, 1);
  pointSource(4300, 3476, 32, 1);
  addWith("surface parabolique", "objet", 5900, 3300, {300, 150, 270});
  pointSource(5750, 3300, 24, 1);
  addWith("surface triangulaire", "objet", 5200, 4250, {700, 1000, 0, 0.4f, 1});
  lineSource(5080, 4330, 200, 0, 24);
  viewOn(kCentreX, kCentreY, -1);
}

// Builds a vertical screen of reflecting walls at column x with openings (centre, width).
void screenWithOpenings(float x, const std::vector<std::pair<float, float>>& openings) {
  float top = 130;
  auto piece = [&](float from, float to) {
    if (to - from >= 2) wall(x, (from + to) / 2, to - from, 8, 90);
  };
  for (const auto& [centre, width] : openings) {
    piece(top, centre - width / 2);
    top = centre + width / 2;
  }
  piece(top, 7165 - 130);
}

// A plane wave through two narrow slits: the fringes of Young's experiment.
void sceneDoubleSlit() {
  lineSource(4500, kCentreY, 1200, 90, 24);
  screenWithOpenings(4800, {{kCentreY - 60, 24}, {kCentreY + 60, 24}});
  viewOn(5200, kCentreY, 0);
}

// A plane wave through one slit a few wavelengths wide: the diffraction lobe.
void sceneSingleSlit() {
  lineSource(4500, kCentreY, 1200, 90, 24);
  screenWithOpenings(4800, {{kCentreY, 96}});
  viewOn(5200, kCentreY, 0);
}

// A plane wave focused by a lens of slower medium.
void sceneLens() {
  lineSource(4500, kCentreY, 900, 90, 24);
  addWith("surface circulaire", "objet", 4850, kCentreY, {70, 380, 0, 0.45f, 0.45f, 1, 0, 0});
  viewOn(5100, kCentreY, 0);
}

// A beam entering a prism of slow medium meets its side beyond the critical angle.
void scenePrismReflection() {
  addWith("surface triangulaire", "objet", kCentreX, 3900, {800, 1600, 0, 0.25f, 1});
  lineSource(kCentreX - 180, 3960, 200, 0, 20);
  viewOn(kCentreX, 3640, 0);
}

// A plane wave gathered by a parabolic mirror into its focus.
void sceneParabolicMirror() {
  addWith("surface parabolique", "objet", 5500, kCentreY, {400, 200, 270});
  lineSource(4700, kCentreY, 700, 90, 24);
  viewOn(5100, kCentreY, 0);
}

// A source moving at half the wave speed: short waves ahead, long ones behind.
void sceneDoppler() {
  pointSource(4700, kCentreY, 32, 1);
  scene.dopplerVc = 0.5f;
  scene.dopplerSpeed = kDopplerScale * scene.dopplerVc;
  viewOn(5000, kCentreY, 0);
}

// A source faster than the waves it sends: the Mach cone of a sonic boom.
void sceneSonicBoom() {
  pointSource(4200, kCentreY, 32, 1);
  scene.dopplerVc = 1.5f;
  scene.dopplerSpeed = kDopplerScale * scene.dopplerVc;
  viewOn(kCentreX, kCentreY, -1);
}

// A channel whose index rises away from its axis bends the waves back to it.
void sceneWaveguide() {
  addWith("surface plane", "objet", kCentreX, kCentreY, {3000, 500, 0, 0.3f, 1, 2, 0});
  addWith("surface plane", "objet", kCentreX, kCentreY, {3000, 500, 180, 0.3f, 1, 2, 0});
  pointSource(kCentreX - 1400, kCentreY, 24, 1);
  viewOn(kCentreX, kCentreY, -1);
}

// A pulse that each source passes on when it arrives: a relay of triggered sources.
void sceneTriggerChain() {
  pointSource(4300, kCentreY, 32, 1, 0, 0, 1);
  for (int i = 1; i <= 6; ++i) pointSource(4300 + 250.0f * float(i), kCentreY, 32, 1, 0, 0.02f, 1);
  viewOn(5000, kCentreY, -1);
}

// Four sources near the corners whose waves meet over the whole grid: the
// region covers the grid from the first step on.
void sceneFourCorners() {
  pointSource(300, 300, 48, 1);
  pointSource(9940, 300, 48, 1);
  pointSource(300, 6870, 48, 1);
  pointSource(9940, 6870, 48, 1);
  viewOn(kCentreX, kCentreY, -1);
}

// A lens drawn as a picture: a grey lens in a white mask focuses a plane wave.
void sceneBitmapMask() {
  addWith("lens", "objetbmp", 5000, kCentreY, {800, 800, 0, 1});
  lineSource(4500, kCentreY, 900, 90, 24);
  scene.drawObjects = 1;
  viewOn(5100, kCentreY, 0);
}

// ---- sample masks --------------------------------------------------------

// Writes an 800 x 800 picture as a 24-bit BMP; colour(x, y) gives the grey level.
bool writeMask(const std::string& path, const std::function<int(int, int)>& grey) {
  constexpr int side = 800;
  const uint32_t rowBytes = side * 3, size = 54 + rowBytes * side;
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, side), put32(22, side);
  b[26] = 1, b[28] = 24, put32(38, 2835), put32(42, 2835);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint8_t g = uint8_t(grey(x, y));
      uint8_t* p = b.data() + 54 + size_t(side - 1 - y) * rowBytes + size_t(x) * 3;
      p[0] = p[1] = p[2] = g;
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// Grey level of a screen with slits: black bar at columns 392..407, openings in it.
int slitScreen(int x, int y, const std::vector<std::pair<int, int>>& openings) {
  if (x < 392 || x > 407) return 255;
  for (const auto& [from, to] : openings)
    if (y >= from && y <= to) return 255;
  return 0;
}

// Grey level of a biconvex lens of index 0.5 in plain medium.
int lensShape(int x, int y) {
  const double r = 700, offset = 640;  // two circles of radius r, centres offset from the middle
  const double dx1 = x - (400 - offset), dx2 = x - (400 + offset), dy = y - 400;
  return dx1 * dx1 + dy * dy < r * r && dx2 * dx2 + dy * dy < r * r ? 128 : 255;
}

bool writeMasks() {
  bool ok = writeMask(dataPath("imagesbmp/double_slit.bmp"),
                      [](int x, int y) { return slitScreen(x, y, {{328, 352}, {448, 472}}); });
  ok = writeMask(dataPath("imagesbmp/lens.bmp"), lensShape) && ok;
  std::vector<std::pair<int, int>> grating;
  for (int i = 0; i < 10; ++i) grating.push_back({130 + 56 * i, 142 + 56 * i});
  ok = writeMask(dataPath("imagesbmp/grating.bmp"), [&](int x, int y) { return slitScreen(x, y, grating); }) && ok;
  return ok;
}

// Builds one scene from the defaults and saves it under a name.
bool saveScene(const std::string& name, void (*build)()) {
  resetDefaults();
  build();
  scene.drawObjects = 1;
  scene.currentObject = scene.objectCount;
  fillProjectSettings(scene);
  const std::string problem = writeProject(name);
  if (!problem.empty()) std::fprintf(stderr, "make_scenes: %s: %s\n", name.c_str(), problem.c_str());
  return problem.empty();
}

}  // namespace
}  // namespace kelp

int main(int argc, char** argv) {
  using namespace kelp;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelp_make_scenes <runtime folder>\n");
    return 2;
  }
  headlessReset();  // the tool runs on the headless backend: no window, no input
  setExeFolder(argv[1]);
  struct Scene {
    const char* name;
    void (*build)();
  };
  const Scene scenes[] = {
      {"intro", sceneIntro},           {"double_slit", sceneDoubleSlit},   {"single_slit", sceneSingleSlit},
      {"lens", sceneLens},             {"prism_reflection", scenePrismReflection},
      {"parabolic_mirror", sceneParabolicMirror}, {"doppler", sceneDoppler},
      {"sonic_boom", sceneSonicBoom},  {"waveguide", sceneWaveguide},      {"trigger_chain", sceneTriggerChain},
      {"bitmap_mask", sceneBitmapMask}, {"four_corners", sceneFourCorners}};
  bool ok = writeMasks();
  for (const Scene& s : scenes) ok = saveScene(s.name, s.build) && ok;
  return ok ? 0 : 1;
}
