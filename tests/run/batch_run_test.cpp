// The batch runner through its command line: the same field as the window's
// loop, values changed before the run as the panel changes them, the probes'
// CSV, the field as a NumPy array, and the refusals of bad command lines.
#include "run/run_batch.h"

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../files/files_fixture.h"
#include "../platform/temp_folder.h"
#include "../support.h"
#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "core/workers.h"
#include "core/defaults.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "run/fused_steps.h"
#include "run/provenance.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/resets.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/file_list.h"

namespace kelp {
namespace {

// Each case runs in a folder of its own, the working folder of the run.
class BatchRunTest : public ::testing::Test {
 protected:
  testing::TempFolder folder{std::string("batch_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path savedCwd;
  int keptStepsPerPass = 0, keptFuseFromThreads = 0;

  void SetUp() override {
    freshProgram();
    keptStepsPerPass = runStepsPerPass, keptFuseFromThreads = runFuseFromThreads;
    runStepsPerPass = kMaxFusedSteps;  // fused where the runner can
    runFuseFromThreads = 1;            // the runs here have two or three threads
    savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    failNthWrite(0);
  }
  void TearDown() override {
    runStepsPerPass = keptStepsPerPass, runFuseFromThreads = keptFuseFromThreads;
    failNthWrite(0);
    std::filesystem::current_path(savedCwd);
    startWorkers(0);
  }
  // Runs kelp-run with no progress line, and two workers (every machine has that many) unless the line says.
  int run(std::vector<std::string> args) {
    if (std::find(args.begin(), args.end(), "--threads") == args.end()) args.insert(args.begin(), {"--threads", "2"});
    args.insert(args.begin(), "--quiet");
    return runBatch(args);
  }
};

// Hashes of the newest field plane and of the one before it, over the whole grid.
std::pair<uint64_t, uint64_t> fieldHashes() {
  const float* newest = newestPlane();
  const float* before = newest == fieldA ? fieldB : fieldA;
  return {hashPlane(newest, 0, kGridRows - 1, 0, kGridCols - 1), hashPlane(before, 0, kGridRows - 1, 0, kGridCols - 1)};
}

// Lines of a text file, comment lines ("# ...") left out as numpy.loadtxt
// and pandas.read_csv(comment="#") leave them out.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#", 0) != 0) lines.push_back(line);
  return lines;
}

// Comma-separated fields of a line.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Mean time between upward zero crossings of a column after a step, crossings placed by interpolation.
double meanPeriod(const std::vector<std::string>& csv, size_t column, long fromStep) {
  std::vector<double> ups;
  for (size_t i = 2; i < csv.size(); ++i) {
    const auto a = fieldsOf(csv[i - 1]), b = fieldsOf(csv[i]);
    if (std::stol(a[0]) < fromStep) continue;
    const double va = std::stod(a[column]), vb = std::stod(b[column]);
    if (va < 0 && vb >= 0) ups.push_back(std::stod(a[1]) + va / (va - vb));
  }
  if (ups.size() < 3) return 0;
  return (ups.back() - ups.front()) / double(ups.size() - 1);
}

TEST_F(BatchRunTest, RunMatchesTheWindowLoopBitForBit) {
  // The window: started, the load command picks the scene from its list,
  // then the loop runs with no input at all. four_corners runs several
  // steps to a pass in kelp-run from its first steps on.
  const std::vector<std::string> listed = listedNames("datas/saves/*.sv1", 9);
  const struct {
    std::string scene;
    int steps;
  } runs[] = {{"intro", 240}, {"doppler", 240}, {"four_corners", 44}};
  for (const auto& [scene, steps] : runs) {
    SCOPED_TRACE(scene);
    const long index = std::find(listed.begin(), listed.end(), scene) - listed.begin();
    ASSERT_LT(index, long(listed.size()));
    startUp(3);
    headlessReset();
    requestLoad();
    // The pass's polls see the pointer outside the window; then the list
    // opens and the entry is clicked (entry i is on pixel rows 80 + 8 i).
    const int y = 80 + 8 * int(index) + 3;
    headlessScript(std::vector<ScriptStep>(64, ScriptStep{}));
    headlessScript({at(50, y, 0), at(50, y, 1), at(50, y, 0)});
    mainLoopPass();
    ASSERT_EQ(loop.stepCount, 0);  // the load restarted the run
    headlessReset();
    for (int i = 0; i < steps; ++i) mainLoopPass();
    const auto window = fieldHashes();
    const ActiveRegion windowRegion = activeRegion;

    const long passes = runFusedPasses;
    ASSERT_EQ(run({scene, "--steps", std::to_string(steps)}), 0);
    if (scene == "four_corners") {
      EXPECT_GT(runFusedPasses, passes);
    }
    EXPECT_EQ(loop.stepCount, steps);
    EXPECT_EQ(fieldHashes(), window);
    EXPECT_EQ(activeRegion.colMin, windowRegion.colMin);
    EXPECT_EQ(activeRegion.rowMax, windowRegion.rowMax);
  }
}

TEST_F(BatchRunTest, BorderOptionChoosesTheFrameOverTheScenes) {
  // waveguide is stored with the ramp; the option overrides it for the run.
  struct Case {
    std::vector<std::string> border;
    int kind;
  };
  const Case cases[] = {{{}, kBorderRamp}, {{"--border", "pml"}, kBorderPml}, {{"--border=ramp"}, kBorderRamp}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"waveguide", "--steps", "2"};
    args.insert(args.end(), c.border.begin(), c.border.end());
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(scene.borderKind, c.kind);
    EXPECT_EQ(borderKind, c.kind);
    // The ring inside the frozen one: the ramp's first step, or the plain medium for the layer.
    EXPECT_EQ(dampingMap[cellIndex(3584, 3)], c.kind == kBorderPml ? scene.dampingFill : dampingRamp[1]);
  }
}

TEST_F(BatchRunTest, SetChangesValuesByLabelOrNumberAndRebuilds) {
  // waveguide: slots 1 and 2 are graded plane layers, slot 3 a point source.
  const std::vector<std::vector<std::string>> forms = {
      {"--set", "3.Wavelength=40", "--set", "3.X=-1300", "--set", "1.Int index=0.6", "--set", "2.Variation=Linear"},
      {"--set", "3.2=40", "--set", "3.0=-1300", "--set", "1.5=0.6", "--set", "2.7=1"},
  };
  std::vector<uint64_t> mediumHashes;
  for (const auto& form : forms) {
    std::vector<std::string> args{"waveguide", "--steps", "0"};
    args.insert(args.end(), form.begin(), form.end());
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(objectParam(2, 3), 40.0f);
    EXPECT_EQ(objectParam(0, 3), 5119.5f - 1300.0f);
    EXPECT_EQ(objectParam(5, 1), 0.6f);
    EXPECT_EQ(objectParam(7, 2), 1.0f);
    // The run started from what the changed objects make: the region around
    // the moved source, and the medium of the changed layers.
    const ActiveRegion ran = activeRegion;
    const uint64_t medium = hashPlane(indexMap, 0, kGridRows - 1, 0, kGridCols - 1);
    resetRegion();
    EXPECT_EQ(ran.colMin, activeRegion.colMin);
    EXPECT_EQ(ran.colMax, activeRegion.colMax);
    resetIndexMap();
    rebuildMedium();
    EXPECT_EQ(medium, hashPlane(indexMap, 0, kGridRows - 1, 0, kGridCols - 1));
    mediumHashes.push_back(medium);
  }
  EXPECT_EQ(mediumHashes[0], mediumHashes[1]);
}

// A scene of one point source with the toolbar's defaults (wavelength 32)
// and the observer beside it, saved outside the program's folder.
std::string saveBeacon(const testing::TempFolder& where) {
  freshProgram();
  addPointSource();
  objectParam(0, scene.objectCount) = 5119.5f;
  objectParam(1, scene.objectCount) = 3583.5f;
  addObserver();
  objectParam(0, scene.observerSlot) = 5119.5f + 24;
  objectParam(1, scene.observerSlot) = 3583.5f - 10;
  scene.observerEnabled = 1;
  std::filesystem::create_directories(where.path / "datas/saves");
  setExeFolder(where.path.string());
  fillProjectSettings(scene);
  const std::string problem = writeProject("beacon");
  setExeFolder(KELP_RUNTIME_DIR);
  EXPECT_EQ(problem, "");
  return (where.path / "datas/saves/beacon.sv1").string();
}

TEST_F(BatchRunTest, ProbesWriteOneRowPerStepWithTheSourcesPeriod) {
  const testing::TempFolder scenes("batch_scenes");
  const std::string beacon = saveBeacon(scenes);
  ASSERT_EQ(run({beacon, "--steps", "360", "--probe", "-20,0", "--probe", "0.5,30.7", "--probe-out", "p.csv",
                 "--out", "results"}),
            0);
  const std::vector<std::string> csv = linesOf(folder.file("results/p.csv"));
  ASSERT_EQ(csv.size(), 361u);
  EXPECT_EQ(csv[0], "step,time,X=-20 Y=0,X=0.5 Y=30.7,observer");
  EXPECT_EQ(fieldsOf(csv[1])[0], "1");
  EXPECT_EQ(fieldsOf(csv[360])[0], "360");
  EXPECT_EQ(std::stod(fieldsOf(csv[360])[1]), 360.0);
  for (size_t column = 2; column <= 4; ++column) EXPECT_NEAR(meanPeriod(csv, column, 150), 32.0, 0.05) << column;
  // The last row holds the newest field at the probes' cells, exactly.
  const auto last = fieldsOf(csv[360]);
  EXPECT_EQ(std::stof(last[2]), newestPlane()[cellIndex(3583, 5099)]);
  EXPECT_EQ(std::stof(last[3]), newestPlane()[cellIndex(3614, 5120)]);
  EXPECT_EQ(std::stof(last[4]), newestPlane()[cellIndex(3573, 5143)]);
  EXPECT_FALSE(std::filesystem::exists(folder.file("results/p.csv.tmp")));
}

TEST_F(BatchRunTest, AProbeOnACellAtRestReadsZero) {
  // Far from the waves a cell holds the tiny floor the resets leave; the CSV gives 0 there.
  ASSERT_EQ(run({"waveguide", "--steps", "3", "--probe", "-5000,-3500", "--probe-out", "p.csv"}), 0);
  const std::vector<std::string> csv = linesOf(folder.file("p.csv"));
  ASSERT_EQ(csv.size(), 4u);
  for (size_t row = 1; row < csv.size(); ++row) EXPECT_EQ(fieldsOf(csv[row])[2], "0") << csv[row];
}

TEST_F(BatchRunTest, MoreThreadsThanCpusAreHeldToTheCpusWithANote) {
  const int cores = usableCores();
  ::testing::internal::CaptureStderr();
  const int status = run({"waveguide", "--steps", "2", "--threads", "1000"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(said, "kelp-run: --threads 1000: held to the " + std::to_string(cores) + " CPUs this process may use\n");
  EXPECT_EQ(workerCount(), cores);
}

TEST_F(BatchRunTest, FieldOutIsANumpyArrayOfTheNewestPlane) {
  const std::string python = "/usr/bin/python3";
  if (!testing::haveTool(python + " -c 'import numpy'")) GTEST_SKIP() << "no Python with numpy";
  ASSERT_EQ(run({"waveguide", "--steps", "90", "--field-out", "f.npy"}), 0);
  const std::string out = testing::runOutput(
      python + " -c \"import numpy; a = numpy.load('f.npy'); b = a.view('<u4'); "
               "print(a.dtype, a.shape, a.flags['C_CONTIGUOUS'], b[3583, 3730], b[0, 0])\"");
  uint32_t probed = 0, corner = 0;
  std::memcpy(&probed, newestPlane() + cellIndex(3583, 3730), 4);
  std::memcpy(&corner, newestPlane(), 4);
  const std::string expected = "float32 (7168, 10240) True " + std::to_string(probed) + " " + std::to_string(corner) + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_NE(newestPlane()[cellIndex(3583, 3730)], kFieldFloor);  // the wave has reached that cell
  // Every cell, bit for bit, after the header.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(folder.file("f.npy"), bytes));
  ASSERT_EQ(bytes.size(), 128 + kPlaneCells * 4);
  EXPECT_EQ(std::memcmp(bytes.data() + 128, newestPlane(), kPlaneCells * 4), 0);
}

TEST_F(BatchRunTest, MovieWriterIsChosenByTheFileExtension) {
  if (!testing::haveTool("ffprobe -version")) GTEST_SKIP() << "no ffprobe";
  const struct {
    const char* name;
    const char* probed;
  } cases[] = {{"m.mp4", "h264,1280,720,yuv420p,25/1,30\n"}, {"M.MP4", "h264,1280,720,yuv420p,25/1,30\n"},
               {"m.avi", "rawvideo,1280,720,bgr24,1021/25,30\n"}};
  for (const auto& c : cases) {
    ASSERT_EQ(run({"waveguide", "--steps", "30", "--movie", c.name}), 0) << c.name;
    EXPECT_EQ(testing::runOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 " +
                                 std::string(c.name)),
              c.probed)
        << c.name;
  }
}

// Names of the files of a folder that end with an extension, sorted.
std::vector<std::string> filesEndingIn(const std::filesystem::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(BatchRunTest, AutomaticCapturesLandOnTheStepsOfTheWindows) {
  // The window: started on its first project, captures every 2 steps, three passes.
  std::filesystem::create_directory("window");
  std::filesystem::current_path("window");
  loop.lastCaptureStep = 0;  // as when the program starts: no capture taken yet
  startUp(3);
  headlessReset();
  loop.autoCaptureInterval = 2;
  for (int i = 0; i < 3; ++i) mainLoopPass();
  std::filesystem::current_path("..");
  const std::vector<std::string> window = filesEndingIn("window", ".BMP");
  EXPECT_EQ(window, std::vector<std::string>{"c2a.BMP"});
  loop.lastCaptureStep = 0;  // kelp-run is a process of its own
  ASSERT_EQ(run({"intro", "--steps", "3", "--capture-every", "2", "--out", "batch"}), 0);
  EXPECT_EQ(filesEndingIn("batch", ".BMP"), window);
}

// The bytes of a file.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(BatchRunTest, StepsFusedToAPassGiveTheOutputsOfOneStepAPass) {
  // Probes on a source's patch, where its writes land between the fused
  // steps, on the wave's way and on the grid's outer frame, which the sweep
  // never reaches; captures cut the passes; the region grows on all four
  // sides inside a pass, after the wave reaches the growth lines at step 99;
  // a hard source (an offset) among them. Then a source near the grid's
  // right edge, whose region grows twice, up to the edge.
  struct Outputs {
    std::pair<uint64_t, uint64_t> field;
    std::string csv, capture;
    std::vector<ActiveRegion> regions;  // after every step
  };
  // A source 194 cells from the grid's right edge (X counts from the grid's centre).
  std::ofstream(folder.file("edge.toml")) << "[[object]]\ntype = \"source ponctuelle\"\nX = 4926\nY = 0\nWavelength = 48\n"
                                             "Amplitude = 1\n";
  for (const std::string moved : {"1.Offset=0", "edge"}) {
    SCOPED_TRACE(moved);
    const int kSteps = moved == "edge" ? 160 : 109;
    auto runWith = [&](int perPass, const std::string& out) {
      runStepsPerPass = perPass;
      const long steps = runFusedStepsDone;
      // As a new process: the planes zero (the grid's outer two rows and columns too, which no reset writes), parity 0.
      std::fill_n(fieldA, kPlaneCells, 0.0f);
      std::fill_n(fieldB, kPlaneCells, 0.0f);
      sweep.parity = 0;
      loop.lastCaptureStep = 0;
      std::vector<ActiveRegion> regions;
      runRegionTrace = &regions;
      EXPECT_EQ(run({moved == "edge" ? folder.file("edge.toml") : "four_corners", "--steps", std::to_string(kSteps),
                     "--set", moved == "edge" ? "1.Offset=0" : "2.Offset=0.25", "--set", moved == "edge" ? "1.Offset=0" : moved,
                     "--probe", "-4820,-3284", "--probe", "4821,-3284", "--probe", "-4770,-3250", "--probe",
                     "-5119,-3583", "--probe-out", "p.csv", "--capture-every", "29", "--out", out}),
                0);
      runRegionTrace = nullptr;
      runStepsPerPass = kMaxFusedSteps;
      EXPECT_EQ(runFusedStepsDone - steps > 0, perPass > 1);
      return Outputs{fieldHashes(), bytesOf(out + "/p.csv"), bytesOf(out + "/" + filesEndingIn(out, ".BMP").at(1)),
                     regions};
    };
    const Outputs one = runWith(1, "one" + moved), fused = runWith(kMaxFusedSteps, "fused" + moved);
    // The passes that stop short of any growth, as where the cells around the region are not at the floor
    // (tried on the small region only, which is quick).
    if (moved == "edge") {
      runGrowthInPass = false;
      const Outputs shortOfGrowth = runWith(kMaxFusedSteps, "short" + moved);
      runGrowthInPass = true;
      EXPECT_EQ(shortOfGrowth.field, one.field);
      EXPECT_EQ(shortOfGrowth.csv, one.csv);
      ASSERT_EQ(shortOfGrowth.regions.size(), size_t(kSteps));
      for (size_t i = 0; i < one.regions.size(); ++i) {
        const ActiveRegion &a = one.regions[i], &b = shortOfGrowth.regions[i];
        EXPECT_TRUE(a.colMin == b.colMin && a.colMax == b.colMax && a.rowMin == b.rowMin && a.rowMax == b.rowMax)
            << "stopping short of growth, after step " << i + 1;
      }
    }
    EXPECT_EQ(fused.field, one.field);
    EXPECT_EQ(fused.csv, one.csv);
    EXPECT_EQ(fused.capture, one.capture);
    EXPECT_EQ(linesOf("fused" + moved + "/p.csv").size(), size_t(kSteps + 1));  // the header and a row a step
    ASSERT_EQ(one.regions.size(), size_t(kSteps));
    ASSERT_EQ(fused.regions.size(), size_t(kSteps));
    EXPECT_GT(one.regions.back().colMax, one.regions.front().colMax);  // the region grew
    EXPECT_GT(one.regions.back().rowMax, one.regions.front().rowMax);
    for (size_t i = 0; i < one.regions.size(); ++i) {
      const ActiveRegion &a = one.regions[i], &b = fused.regions[i];
      EXPECT_TRUE(a.colMin == b.colMin && a.colMax == b.colMax && a.rowMin == b.rowMin && a.rowMax == b.rowMax)
          << "after step " << i + 1;
    }
  }
}

TEST_F(BatchRunTest, ATakenMovieNameIsReportedWithTheNameUsedInstead) {
  const struct {
    const char* says;  // on the last line, "" for nothing
    const char* made;
  } runs[] = {{"", "m.avi"}, {"kelp-run: m.avi was taken; the movie is m_2.avi\n", "m_2.avi"},
              {"kelp-run: m.avi was taken; the movie is m_3.avi\n", "m_3.avi"}};
  for (const auto& r : runs) {
    ::testing::internal::CaptureStdout();
    const int status = run({"intro", "--steps", "1", "--movie", "m.avi"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << r.made;
    EXPECT_TRUE(std::filesystem::is_regular_file(r.made)) << r.made;
    const bool said = out.find("was taken") != std::string::npos;
    if (*r.says == '\0') {
      EXPECT_FALSE(said) << out;
    } else {
      EXPECT_EQ(out.substr(out.size() - std::min(out.size(), std::strlen(r.says))), r.says);
    }
  }
}

TEST_F(BatchRunTest, ProbeValuesGiveTheFieldBackExactly) {
  // Probes on a square of cells beside the intro's first source (cell 4300, 3476), where the wave is.
  std::vector<std::string> args{"intro", "--steps", "60", "--probe-out", "p.csv"};
  std::vector<std::pair<int, int>> cells;  // column, row
  for (int dy = 1; dy <= 16; ++dy)
    for (int dx = 3; dx <= 18; ++dx) {
      args.insert(args.end(), {"--probe", std::to_string(dx - 819.5) + "," + std::to_string(dy - 107.5)});
      cells.push_back({4300 + dx, 3476 + dy});
    }
  ASSERT_EQ(run(args), 0);
  const std::vector<std::string> lines = linesOf("p.csv");
  ASSERT_EQ(lines.size(), 61u);
  const std::vector<std::string> last = fieldsOf(lines.back());
  ASSERT_EQ(last.size(), 2 + cells.size());
  int moving = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const float want = newestPlane()[cellIndex(cells[i].second, cells[i].first)];  // as the run left it
    const float got = std::strtof(last[2 + i].c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&got, &want, 4), 0) << last[2 + i] << " for " << want;
    moving += want != kFieldFloor;
  }
  EXPECT_GT(moving, 200) << "the probes see the wave";
}

TEST_F(BatchRunTest, ASecondStopSignalEndsTheProgramAtOnce) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const pid_t child = ::fork();
    if (child == 0) {
      runStopSignal = 0;
      installStopHandlers();
      ::raise(signal);  // the first asks the run to stop, and the program goes on
      if (runStopSignal != signal) ::_exit(3);
      ::raise(signal);  // the second ends it
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
}

TEST_F(BatchRunTest, CutOrDamagedSceneIsRefusedWithExitOne) {
  struct Case {
    int file;             // the .svN damaged
    const char* damage;   // "cut", "padded", "fifo"
    const char* says;
  };
  const Case cases[] = {
      {3, "cut", "the scene w.sv1 was refused: w.sv3 is cut short: it holds 33796 bytes where its header gives 33797"},
      {1, "padded", "w.sv1 is longer than its header says: it holds 131082 bytes where its header gives 131081"},
      {2, "fifo", "the scene w.sv1 was refused: w.sv2 is no regular file"},
  };
  const std::string saves = std::string(KELP_RUNTIME_DIR) + "/datas/saves/waveguide.sv";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    for (int g = 1; g <= 5; ++g)
      std::filesystem::copy_file(saves + std::to_string(g), "w.sv" + std::to_string(g),
                                 std::filesystem::copy_options::overwrite_existing);
    const std::string damaged = "w.sv" + std::to_string(c.file);
    const auto size = std::filesystem::file_size(damaged);
    if (std::string(c.damage) == "cut") std::filesystem::resize_file(damaged, size - 1);
    if (std::string(c.damage) == "padded") std::filesystem::resize_file(damaged, size + 1);
    if (std::string(c.damage) == "fifo") {
      std::filesystem::remove(damaged);
      ASSERT_EQ(::mkfifo(damaged.c_str(), 0644), 0);
    }
    ::testing::internal::CaptureStderr();
    const int status = run({"w.sv1", "--steps", "2"});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    std::filesystem::remove(damaged);
  }
}

TEST_F(BatchRunTest, RunsAtOnceIntoOneFolderEachKeepTheirOwnOutputs) {
  // Two kelp-run at a time (each holds a grid), probing different points,
  // so that every CSV's header tells whose it is; twice into one folder.
  constexpr int kRounds = 2, kRuns = 2;
  std::vector<std::string> told;  // each run's standard output
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r) {
      const int x = 100 * (round * kRuns + r);
      const pid_t child = ::fork();
      if (child == 0) {
        std::freopen(("said" + std::to_string(x)).c_str(), "w", stdout);
        const std::string program = std::string(KELP_RUNTIME_DIR) + "/kelp-run", probe = std::to_string(x) + ",0";
        ::execl(program.c_str(), "kelp-run", "--quiet", "--threads", "1", "waveguide", "--steps", "3", "--probe",
                probe.c_str(), "--probe-out", "p.csv", "--out", "out", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      runs.push_back(child);
    }
    for (pid_t child : runs) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  std::set<std::string> files;
  for (int n = 0; n < kRounds * kRuns; ++n) {
    const int x = 100 * n;
    const std::vector<std::string> said = linesOf("said" + std::to_string(x));
    std::string file = "p.csv";
    for (const std::string& line : said)
      if (line.rfind("kelp-run: p.csv was taken; the probes are in ", 0) == 0) file = line.substr(45);
    files.insert(file);
    const std::vector<std::string> csv = linesOf("out/" + file);
    ASSERT_EQ(csv.size(), 4u) << file;
    EXPECT_EQ(csv[0], "step,time,X=" + std::to_string(x) + " Y=0") << "run " << x << " said its probes are in " << file;
  }
  EXPECT_EQ(files.size(), size_t(kRounds * kRuns)) << "each run has a file of its own";
  int records = 0;  // each run's run.json, under a name of its own
  for (const auto& entry : std::filesystem::directory_iterator("out")) {
    records += entry.path().extension() == ".json";
    EXPECT_TRUE(entry.path().extension() == ".csv" || entry.path().extension() == ".json") << entry.path() << " left";
  }
  EXPECT_EQ(records, kRounds * kRuns);
}

// One bad command line, or one output that fails, and what kelp-run says.
struct BadRun {
  std::vector<std::string> args;
  int status;
  const char* says;
  int failingWrite = 0;  // the n-th write from the start fails, 0 = none
  bool diskFills = false;  // that write and all later ones fail, as on a full disk
};

TEST_F(BatchRunTest, BadCommandLinesAreRefusedWithOneLineAndLeaveNothing) {
  const BadRun cases[] = {
      {{}, 2, "no SCENE given"},
      {{"waveguide", "--steps"}, 2, "--steps needs a value"},
      {{"waveguide", "--steps", "-5"}, 2, "--steps -5: expected a whole number"},
      {{"waveguide", "--steps=12x"}, 2, "--steps 12x: expected a whole number"},
      {{"waveguide", "--threads", "0"}, 2, "--threads 0: expected a whole number from 1"},
      {{"waveguide", "--capture-every", "1"}, 2, "--capture-every 1: expected a whole number of at least 2"},
      {{"waveguide", "--frames", "3"}, 2, "unknown option --frames"},
      {{"waveguide", "--capture-every", "2", "--capture-format", "gif"}, 2, "--capture-format gif: expected bmp or png"},
      {{"waveguide", "--capture-format", "png"}, 2, "--capture-format needs --capture-every M"},
      {{"waveguide", "--border", "pmll"}, 2, "--border pmll: expected pml or ramp"},
      {{"waveguide", "--border", "pml", "--border", "ramp"}, 2, "--border given twice"},
      {{"waveguide", "intro"}, 2, "a second SCENE given: intro"},
      {{"waveguide", "--steps", "5", "--steps", "6"}, 2, "--steps given twice"},
      {{"waveguide", "--probe", "1", "--probe-out", "p.csv"}, 2, "--probe 1: expected two numbers X,Y"},
      {{"waveguide", "--probe", "1,inf", "--probe-out", "p.csv"}, 2, "--probe 1,inf: expected two numbers X,Y"},
      {{"waveguide", "--probe", "1,2"}, 2, "--probe needs --probe-out FILE.csv, --probe-wav FILE.wav or --spectrum-out FILE.csv"},
      {{"waveguide", "--set", "3Wavelength=4"}, 2, "--set 3Wavelength=4: expected SLOT.FIELD=VALUE"},
      {{"waveguide", "--set", "3.Wavelength"}, 2, "--set 3.Wavelength: expected SLOT.FIELD=VALUE"},
      {{"waveguide", "--set", "0.X=4"}, 2, "--set 0.X=4: the slot is no number from 1 to 1022"},
      {{"waveguide", "--probe-out", "a.npy", "--field-out", "a.npy"}, 2, "two outputs share the file a.npy"},
      {{"no_such_scene"}, 1, "unknown scene no_such_scene: no project of that name"},
      {{"../saves/intro"}, 1, "unknown scene ../saves/intro"},
      {{"/nowhere/intro.sv1"}, 1, "unknown scene /nowhere/intro.sv1: there is no such file"},
      {{"waveguide", "--set", "9.X=3"}, 1, "--set 9.X=3: the scene has no object in slot 9 (it has 3)"},
      {{"waveguide", "--set", "3.Wavelenght=3"}, 1,
       "slot 3 (source ponctuelle) has no field Wavelenght; its fields are X, Y, Wavelength, Amplitude"},
      {{"waveguide", "--set", "3.Wavelength=abc"}, 1, "--set 3.Wavelength=abc: \"abc\" is not a finite number"},
      {{"waveguide", "--set", "3.Wavelength=1e39"}, 1, "\"1e39\" is not a finite number"},
      {{"waveguide", "--set", "3.Amplitude=nan"}, 1, "\"nan\" is not a finite number"},
      {{"waveguide", "--set", "3.40=1"}, 1, "the panel of slot 3 has no field 40"},
      {{"waveguide", "--set", "1.Variation=Cubic"}, 1, "\"Cubic\" is none of 0 Sinus, 1 Linear, 2 Square, 3 Exp"},
      {{"waveguide", "--set", "1.Priority=3"}, 1, "\"3\" is none of 0 Off, 1 If <, 2 If >"},
      {{"waveguide", "--probe", "5200,0", "--probe-out", "p.csv"}, 1, "--probe 5200,0: the point lies outside the grid"},
      {{"waveguide", "--movie", "m.mov"}, 2, "--movie m.mov: movies are written as .avi or .mp4 files"},
      {{"waveguide", "--movie", "foo.txt"}, 2, "--movie foo.txt: movies are written as .avi or .mp4 files"},
      {{"waveguide", "--field-out", "foo.txt"}, 2, "--field-out foo.txt: the field is written as a .npy file"},
      {{std::string(KELP_RUNTIME_DIR) + "/datas"}, 1, "/datas: it is a folder; give a project's name or its NAME.sv1 file"},
      {{"waveguide", "--set", "3.Wavelength=20x"}, 1, "--set 3.Wavelength=20x: \"20x\" is not wholly a number"},
      {{"waveguide", "--probe-out", "/nowhere/p.csv"}, 1, "--probe-out /nowhere/p.csv: the file cannot be written"},
      {{"waveguide", "--out", "/proc/kelp"}, 1, "--out /proc/kelp: the folder cannot be made or entered"},
      {{"waveguide", "--steps", "20", "--probe", "0,0", "--probe-out", "p.csv", "--field-out", "f.npy"}, 1,
       "--probe-out p.csv: the file could not be written", 9},
      {{"waveguide", "--steps", "3", "--probe", "0,0", "--probe-out", "p.csv", "--field-out", "f.npy"}, 1,
       "--field-out f.npy: the file could not be written", 6},
      {{"waveguide", "--steps", "3", "--movie", "m.avi", "--probe", "0,0", "--probe-out", "p.csv"}, 1,
       "the movie m.avi could not be written", 5},
      {{"waveguide", "--steps", "80", "--movie", "m.mp4"}, 1, "the movie m.mp4 could not be written", 3},
      // The field file fills the disk: it is the one named, not the CSV whose last rows were still gathered.
      {{"waveguide", "--steps", "3", "--probe", "0,0", "--probe-out", "p.csv", "--field-out", "f.npy"}, 1,
       "--field-out f.npy: the file could not be written (No space left on device)", 5, true},
      {{"waveguide", "--steps", "1000000", "--movie", "m.avi"}, 1,
       "no room for the outputs: they need 2764825 MB and the working folder has "},
      {{"waveguide", "--steps", "100000", "--capture-every", "2"}, 1,
       "no room for the outputs: they need 3666538 MB and the working folder has "},
  };
  for (const BadRun& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    if (c.diskFills) fillDiskAtNthWrite(c.failingWrite);
    else failNthWrite(c.failingWrite);
    ::testing::internal::CaptureStderr();
    const int status = run(c.args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    failNthWrite(0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said.rfind("kelp-run: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    std::string left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path))
      left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, "") << said;
  }
}

TEST_F(BatchRunTest, TextSceneRunsAsItsProjectAndDescribeGivesSettableFields) {
  ASSERT_EQ(run({"waveguide", "--steps", "60"}), 0);
  const auto binary = fieldHashes();
  ASSERT_EQ(run({dataPath("datas/saves/waveguide.toml"), "--steps", "60"}), 0);
  EXPECT_EQ(fieldHashes(), binary);

  // Every line of the description, given back as --set, changes nothing.
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run({"--describe", "intro"}), 0);
  const std::string description = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(description.find("slot 6: sources alignees (source)\n  6.X=-39.5\n  6.Y=746.5\n  6.Width=200\n"),
            std::string::npos) << description;
  EXPECT_NE(description.find("  5.Priority=If <\n"), std::string::npos);
  EXPECT_NE(description.find("  1.Triglevel=0\n"), std::string::npos);
  std::vector<std::string> args{"intro", "--steps", "0"};
  std::stringstream lines(description);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  ", 0) == 0) args.insert(args.end(), {"--set", line.substr(2)});
  ASSERT_GT(args.size(), 80u);
  ASSERT_EQ(run({"intro", "--steps", "0"}), 0);
  std::vector<float> before(&scene.objectParams[0][0], &scene.objectParams[0][0] + kParamCount * kSlotCount);
  ASSERT_EQ(run(args), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), &scene.objectParams[0][0]));

  // Names in any case, with or without their blanks.
  ASSERT_EQ(run({"intro", "--steps", "0", "--set", "1.WAVELENGTH=40", "--set", "1.trig level=0.25", "--set",
                 "5.priority=if >", "--set", "1.0 + - 1 + 2-=2"}),
            0);
  EXPECT_EQ(objectParam(2, 1), 40.0f);
  EXPECT_EQ(objectParam(7, 1), 0.25f);
  EXPECT_EQ(objectParam(6, 5), 2.0f);
  EXPECT_EQ(objectParam(6, 1), 2.0f);

  // A text scene that is refused stops the run before it starts, with the place.
  const testing::TempFolder scenes("batch_text_scenes");
  std::ofstream(scenes.file("bad.toml")) << "[[object]]\ntype = \"source ponctuelle\"\nX = 1\nY = 2\nWavelength == 3\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({scenes.file("bad.toml"), "--steps", "5", "--probe-out", "p.csv"}), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("kelp-run: " + scenes.file("bad.toml") + " line 5, column 13: "), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(folder.file("p.csv")));
}

TEST_F(BatchRunTest, CaptureFormatPngWritesPngCaptures) {
  ASSERT_EQ(run({"waveguide", "--steps", "4", "--capture-every", "2", "--capture-format", "png"}), 0);
  for (const char* name : {"c2a.png", "c4a.png"}) {
    std::vector<uint8_t> head;
    ASSERT_TRUE(readFilePrefix(folder.file(name), 8, head)) << name;
    EXPECT_TRUE(head.size() == 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("c2a.BMP")));
}

// Bytes of a whole file.
std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(BatchRunTest, RunRecordSaysWhatMadeTheOutputsAndReplayComparesThem) {
  const testing::TempFolder scenes("batch_record_scenes");
  std::filesystem::create_directories(scenes.path / "datas/saves");
  const std::string saves = std::string(KELP_RUNTIME_DIR) + "/datas/saves/waveguide.sv";
  std::vector<std::string> sceneFiles;
  for (int file = 1; file <= 5; ++file) {
    sceneFiles.push_back(scenes.file("guide.sv" + std::to_string(file)));
    std::filesystem::copy_file(saves + std::to_string(file), sceneFiles.back());
  }
  ASSERT_EQ(run({scenes.file("guide.sv1"), "--steps", "30", "--set", "3.wavelength=20", "--probe", "-1380,0",
                 "--probe-out", "p.csv", "--capture-every", "30", "--capture-format", "png", "--out", "res"}),
            0);
  RunRecord record;
  ASSERT_EQ(parseRunRecord(wholeFile(folder.file("res/run.json")), record), "");
  EXPECT_EQ(record.version, KELP_PROJECT_VERSION);
  EXPECT_EQ(record.sceneName, "guide");
  EXPECT_EQ(record.scenePath, scenes.file("guide.sv1"));
  EXPECT_EQ(record.settings, std::vector<std::string>{"3.wavelength=20"});
  EXPECT_EQ(record.steps, 30);
  EXPECT_EQ(record.stepsDone, 30);
  EXPECT_EQ(record.threads, workerCount());
  EXPECT_EQ(record.start.size(), 20u);
  // The hashes are the ones sha256sum gives.
  const std::string scenesum = testing::runOutput("cat " + scenes.file("guide.sv?") + " | sha256sum");
  EXPECT_EQ(record.sceneSha256, scenesum.substr(0, 64));
  ASSERT_EQ(record.outputs.size(), 2u);
  for (const RunOutput& o : record.outputs) {
    SCOPED_TRACE(o.file);
    EXPECT_EQ(o.bytes, std::filesystem::file_size(folder.file("res/" + o.file)));
    EXPECT_EQ(o.sha256, testing::runOutput("sha256sum " + folder.file("res/" + o.file)).substr(0, 64));
  }
  // The CSV's second line names the version, the scene and the values set.
  std::ifstream csv(folder.file("res/p.csv"));
  std::string header, comment;
  std::getline(csv, header);
  std::getline(csv, comment);
  EXPECT_EQ(header, "step,time,X=-1380 Y=0");
  EXPECT_EQ(comment, "# kelp-run " KELP_PROJECT_VERSION ", scene guide (sha256 " + record.sceneSha256 + "), --set 3.wavelength=20");

  // A replay runs it again and finds every output the same; a record whose
  // hash does not match, or a scene changed since, is said so, with status 1.
  struct Case {
    std::function<void()> change;
    int status;
    std::string says;
  } cases[] = {
      {[] {}, 0, "every output (2) came out bit for bit the same"},
      {[&] {
         std::string json = wholeFile(folder.file("res/run.json"));
         json.replace(json.find(record.outputs[0].sha256), 64, std::string(64, '0'));
         std::ofstream(folder.file("res/run.json")) << json;
       },
       1, "kelp-run: p.csv: differs\nkelp-run: c30a.png: the same, bit for bit\n"},
      {[&] { std::ofstream(sceneFiles[4], std::ios::app) << "x"; }, 1, "has changed since the run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    c.change();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runBatch({"--replay", folder.file("res/run.json")}), c.status);
    const std::string said = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace kelp
