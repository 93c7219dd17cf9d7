// Shared set-up for the tests.
#include "scene/resets.h"
#include "support.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/status.h"
#include "scene/objects.h"
#include "ui/defaults.h"
#include "ui/history.h"
#include "ui/poll.h"

namespace kelp {

// Hands the sweep its poll, as start-up does, for every test that steps.
static const bool sweepPollHanded = (handPollToSweep(), true);

// Brings the program to its state right after start-up, without a project.
void freshProgram() {
  static bool opened = false;
  if (!opened) {
    setExeFolder(KELP_RUNTIME_DIR);
    startWorkers(0);
    allocatePlanes();
    openScreen(kScreenWidth, kScreenHeight, kPageCount, "KELP 3.4 10000x7000");
    opened = true;
  }
  setCloseHandler(finishAndExit);  // a close of the window or Esc ends the program as in start-up
  headlessReset();
  releaseMessage();
  resetDefaults();
  resetAll();
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  resetRegion();
  clearHistory();
}

int placeObject(const char* type, const char* kind, float x, float y) {
  const int slot = addObject(type, kind);
  objectParam(0, slot) = x;
  objectParam(1, slot) = y;
  return slot;
}

// Puts an object with its type's defaults and the values given by name.
int putObject(ObjectTypeId type, float x, float y, std::initializer_list<ParamValue> values) {
  const ObjectType& t = kObjectTypes[type];
  const int slot = placeObject(t.typeName, t.kind, x, y);
  setTypeDefaults(slot, t);
  for (const ParamValue& v : values) objectParam(v.k, slot) = v.value;
  return slot;
}

// Hashes the bits of a rectangle of a plane.
uint64_t hashPlane(const float* plane, int row0, int row1, int col0, int col1) {
  uint64_t h = 1469598103934665603ull;
  for (int r = row0; r <= row1; ++r)
    for (int c = col0; c <= col1; ++c) {
      uint32_t bits;
      std::memcpy(&bits, plane + cellIndex(r, c), 4);
      h = (h ^ bits) * 1099511628211ull;
    }
  return h;
}

// Runs work under a file size limit, with SIGXFSZ ignored so writes fail instead of ending the process.
void runWithFileSizeLimit(uint64_t limit, const std::function<void()>& work) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(limit);
  setrlimit(RLIMIT_FSIZE, &tight);
  work();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
}

}  // namespace kelp
