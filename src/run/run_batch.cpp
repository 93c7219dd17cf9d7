// The batch runner. It starts as the window starts, then loads the scene as
// the load command does. A pass is the main loop's step with no input:
// count, parity, time and drift, the sources, the observer, the sweep; then
// the movie frame, the probes' row and the automatic capture; last the
// growth of the region. Outputs are opened before the long work starts, so
// a file that cannot be made is reported at once; on a failure every output
// of the run is removed again, captures excepted, each of which is whole.
#include "run/run_batch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/loop.h"
#include "app/program.h"
#include "core/loop.h"
#include "core/version.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "files/capture.h"
#include "files/file_names.h"
#include "files/movie.h"
#include "files/movie_formats.h"
#include "files/project.h"
#include "files/scene_toml.h"
#include "files/wav.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "render/view.h"
#include "run/fused_steps.h"
#include "run/run_options.h"
#include "run/provenance.h"
#include "run/replay.h"
#include "run/run_outputs.h"
#include "run/run_probes.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/sources.h"
#include "ui/coefficients.h"
#include "ui/defaults.h"
#include "ui/editors.h"

namespace kelp {

volatile std::sig_atomic_t runStopSignal = 0;
double lastRunStepSeconds = 0.0;


namespace {

using Clock = std::chrono::steady_clock;

// Everything one run holds between its stages.
struct BatchRun {
  RunOptions options;
  std::string sceneName;                // shown in messages and the final line
  std::string sceneFile;                // absolute path of NAME.sv1 when SCENE is a path
  bool textScene = false;               // SCENE is a text scene, read into scene
  TextScene scene;
  PendingFile csv, npy, wav, spectrum;
  std::vector<ProbeCell> probes;
  bool recording = false;               // the probes' values are kept for the measures
  ProbeRecord record;
  std::vector<ProbeMeasure> measures;   // of every probe, taken once the steps are done
  std::vector<PairMeasure> pairMeasures;
  std::vector<std::string> captures;    // every capture written
  RunRecord provenance;                 // what run.json will say
  PendingFile json;                     // run.json, or the free name it took
  long stepsDone = 0;
  double seconds = 0.0;                 // time spent stepping
};

// Prints a one-line message and returns a status.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "kelp-run: %s\n", message.c_str());
  return status;
}

// Finds the scene's files; "" when they exist.
std::string findScene(BatchRun& run) {
  const std::string& scene = run.options.scene;
  const std::filesystem::path path(scene);
  std::error_code ec;
  const std::string folder = "unknown scene " + scene + ": it is a folder; give a project's name or its NAME.sv1 file";
  if (path.extension() == ".toml") {
    run.sceneName = path.stem().string();
    run.textScene = true;
    return readTextSceneFile(scene, run.scene);
  }
  if (path.extension() == ".sv1") {
    if (std::filesystem::is_directory(path, ec)) return folder;
    if (!std::filesystem::is_regular_file(path, ec)) return "unknown scene " + scene + ": there is no such file";
    run.sceneFile = std::filesystem::absolute(path, ec).string();
    run.sceneName = path.stem().string();
    return "";
  }
  run.sceneName = scene;
  const std::string base = savedProjectBase(scene);
  if (base.empty() || !fileExists(base + ".sv1")) {
    if (std::filesystem::is_directory(path, ec)) return folder;
    const std::string own = userPath("saves"), demos = dataPath("datas/saves");
    return "unknown scene " + scene + ": no project of that name in " + own + (demos == own ? "" : " or " + demos) +
           " and no NAME.sv1 file";
  }
  return "";
}

// Makes the output folder the working folder and opens the outputs there; "" when all could be made.
std::string openOutputs(BatchRun& run) {
  const RunOptions& o = run.options;
  if (!o.outDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    std::filesystem::current_path(o.outDir, ec);
    if (ec) return "--out " + o.outDir + ": the folder cannot be made or entered";
  }
  if (!o.movie.empty() && !movieFormatProblem(o.movie).empty())
    return "--movie " + o.movie + ": " + movieFormatProblem(o.movie);
  if (!o.movie.empty()) removeDeadTemporariesOf(o.movie);  // what a killed run of this name left
  if (!o.probeOut.empty() && !openPendingFile(run.csv, o.probeOut))
    return "--probe-out " + o.probeOut + ": the file cannot be written";
  if (!o.fieldOut.empty() && !openPendingFile(run.npy, o.fieldOut))
    return "--field-out " + o.fieldOut + ": the file cannot be written";
  if ((!o.probeWav.empty() || !o.spectrumOut.empty()) && o.steps > kMaxRecordedSteps)
    return (o.probeWav.empty() ? "--spectrum-out" : "--probe-wav") + std::string(": a run of more than ") +
           std::to_string(kMaxRecordedSteps) + " steps is too long to keep every probe value";
  if (!o.probeWav.empty() && !openPendingFile(run.wav, o.probeWav))
    return "--probe-wav " + o.probeWav + ": the file cannot be written";
  if (!o.spectrumOut.empty() && !openPendingFile(run.spectrum, o.spectrumOut))
    return "--spectrum-out " + o.spectrumOut + ": the file cannot be written";
  return "";
}

// Removes every output of a run that did not finish: the files it named
// and the temporaries of those it had not.
void discardOutputs(BatchRun& run) {
  discardPendingFile(run.csv);
  discardPendingFile(run.npy);
  discardPendingFile(run.wav);
  discardPendingFile(run.spectrum);
  dropMovieFile();
  for (const std::string& name : movieFilesNamed) fileRemove(name);
  movieFilesNamed.clear();
}

// Loads the scene as the load command does: from the defaults.
std::string loadScene(BatchRun& run) {
  resetDefaults();
  if (run.textScene) {
    loadStoredScene([&run] { storeTextScene(run.scene); });
    return "";
  }
  const std::string problem =
      run.sceneFile.empty() ? loadSavedProject(run.sceneName) : loadProjectFileAt(run.sceneFile);
  if (problem.empty()) return "";
  if (problem == "missing") return "the scene " + run.options.scene + " could not be read: its files are missing";
  return "the scene " + run.options.scene + " was refused: " + problem;
}

// Whether a text is a run of digits.
bool allDigits(const std::string& text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The name of a field as --set takes it: its label without blanks.
std::string settingName(const std::string& label) {
  std::string name;
  for (char c : label)
    if (c != ' ') name += c;
  return name;
}

// The names of a slot's fields as "X, Y, Wavelength, ...".
std::string labelsText(int slot) {
  std::string text;
  for (const std::string& label : panelLabelsOf(slot)) text += (text.empty() ? "" : ", ") + settingName(label);
  return text;
}

// Changes the values asked for, each as its panel field would; "" when all were taken.
std::string applySettings(const std::vector<FieldSetting>& settings) {
  for (const FieldSetting& s : settings) {
    if (s.slot > scene.objectCount || scene.objectTypeName[s.slot][0] == '\0')
      return "--set " + s.given + ": the scene has no object in slot " + std::to_string(s.slot) + " (it has " +
             std::to_string(scene.objectCount) + ")";
    const int k = allDigits(s.field) ? std::stoi(s.field) : panelParamOfLabel(s.slot, s.field);
    if (k < 0)
      return "--set " + s.given + ": slot " + std::to_string(s.slot) + " (" + scene.objectTypeName[s.slot] +
             ") has no field " + s.field + "; its fields are " + labelsText(s.slot);
    if (!isChoiceField(k, s.slot) && startsWithNumber(s.value) && !isWholeNumberText(s.value))
      return "--set " + s.given + ": \"" + s.value + "\" is not wholly a number";
    const std::string problem = applyFieldText(k, s.slot, s.value);
    if (!problem.empty()) return "--set " + s.given + ": " + problem;
  }
  return "";
}

// Prints every object of the scene, slot by slot, each field as --set takes it.
void printDescription(const BatchRun& run) {
  std::printf("scene %s: %d objects\n", run.sceneName.c_str(), int(scene.objectCount));
  for (int slot = 1; slot <= scene.objectCount; ++slot) {
    if (scene.objectTypeName[slot][0] == '\0') {
      std::printf("slot %d: empty\n", slot);
      continue;
    }
    std::printf("slot %d: %s (%s)\n", slot, scene.objectTypeName[slot], scene.objectKind[slot]);
    const std::vector<std::string> labels = panelLabelsOf(slot);
    for (size_t k = 0; k < labels.size(); ++k)
      std::printf("  %d.%s=%s\n", slot, settingName(labels[k]).c_str(), fieldSettingText(int(k), slot).c_str());
  }
  std::fflush(stdout);
}

// Loads the scene, changes the values asked for and prints its objects; the exit status.
int describeScene(BatchRun& run) {
  startUp(run.options.threads);
  std::string problem = loadScene(run);
  if (problem.empty()) problem = applySettings(run.options.settings);
  if (!problem.empty()) return fail(1, problem);
  printDescription(run);
  return 0;
}

// Bytes that the outputs of known size will take: the field file, the
// BMP captures and an uncompressed movie (the CSV's and an MP4's sizes are not
// known before the run).
uint64_t knownOutputBytes(const RunOptions& o) {
  uint64_t need = 0;
  if (!o.fieldOut.empty()) need += npyPreamble(kGridRows, kGridCols).size() + uint64_t(kPlaneCells) * 4;
  if (o.captureEvery > 0 && !o.capturePng) {  // a PNG's size is not known before
    const uint64_t picture = scene.zoomLevel == -1 ? 54 + 4ull * 5118 * 3582 : 54 + 4ull * 10236 * 7164;
    need += uint64_t(o.steps / o.captureEvery) * picture;
  }
  const std::string& m = o.movie;
  if (m.size() > 4 && (m.compare(m.size() - 4, 4, ".avi") == 0 || m.compare(m.size() - 4, 4, ".AVI") == 0))
    need += 2048 + uint64_t(o.steps) * (uint64_t(movieWidth) * uint64_t(movieHeight) * 3 + 24) + 8;
  return need;
}

// Checks that the output folder has room for the outputs of known size; "" when it has.
std::string checkRoom(const RunOptions& o) {
  const uint64_t need = knownOutputBytes(o), free = freeBytesAt(".");
  if (need == 0 || free == UINT64_MAX || need <= free) return "";
  const auto mb = [](uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000) + " MB"; };
  return "no room for the outputs: they need " + mb(need) + " and " + (o.outDir.empty() ? "the working folder" : o.outDir) +
         " has " + std::to_string(free / 1000000) + " MB free";
}

// Starts the movie when one is asked for; "" when it could be created.
std::string startRecording(BatchRun& run) {
  if (run.options.movie.empty()) return "";
  if (!startMovieFile(run.options.movie)) return "--movie " + run.options.movie + ": the file cannot be written";
  scene.renderEveryStep = 1;
  return "";
}

// Runs one step as the main loop does when no input comes; "" when every output took it.
std::string runStep(BatchRun& run) {
  advanceOneStep();
  if (!run.options.movie.empty()) {
    renderView();
    addMovieFrame();
    if (loop.movieRecording != 1) return "the movie " + movieFileName + " could not be written";
  }
  if (!run.options.probeOut.empty()) {
    appendPendingFile(run.csv, probeCsvRow(run.probes));
    if (run.csv.failed) return "--probe-out " + run.options.probeOut + ": the file could not be written";
  }
  if (run.recording) recordProbes(run.probes, run.record);
  if (run.options.captureEvery > 0 && loop.stepCount >= loop.autoCaptureInterval + loop.lastCaptureStep) {
    const CaptureFormat format = run.options.capturePng ? CaptureFormat::kPng : CaptureFormat::kBmp;
    captureView(format);
    const std::string name = captureFileName(loop.stepCount, captureLetter, format);
    if (!fileExists(name)) return "the capture " + name + " could not be written";
    run.captures.push_back(name);
  }
  growRegion();
  return "";
}

// Runs the next steps in one pass of the sweep where they can be fused, up
// to the run's end and its next capture, and gives their outputs as runStep
// would step by step; returns the steps done, 0 when none could be fused.
long runFusedSteps(BatchRun& run, std::string& problem) {
  const RunOptions& o = run.options;
  if (!o.movie.empty()) return 0;
  long steps = o.steps - run.stepsDone;
  if (o.captureEvery > 0) steps = std::min(steps, loop.autoCaptureInterval + loop.lastCaptureStep - loop.stepCount);
  std::vector<FusedStepReads> reads;
  const int done = advanceStepsFused(int(std::min(steps, long(kMaxFusedSteps))), run.probes, reads);
  if (done == 0) return 0;
  const long lastCount = loop.stepCount;
  const float lastTime = loop.simTime;
  for (const FusedStepReads& step : reads) {
    loop.stepCount = step.stepCount, loop.simTime = step.simTime;
    if (!o.probeOut.empty()) {
      appendPendingFile(run.csv, probeCsvRowOf(step.values));
      if (run.csv.failed) problem = "--probe-out " + o.probeOut + ": the file could not be written";
    }
    if (run.recording) recordProbeValues(step.where, step.values, run.record);
  }
  loop.stepCount = lastCount, loop.simTime = lastTime;
  if (problem.empty() && o.captureEvery > 0 && loop.stepCount >= loop.autoCaptureInterval + loop.lastCaptureStep) {
    const CaptureFormat format = o.capturePng ? CaptureFormat::kPng : CaptureFormat::kBmp;
    captureView(format);
    const std::string name = captureFileName(loop.stepCount, captureLetter, format);
    if (!fileExists(name)) problem = "the capture " + name + " could not be written";
    else run.captures.push_back(name);
  }
  growRegion();  // the region is the whole grid: this changes nothing, as after every step
  return done;
}

// Text of a number of seconds as "1h02m", "8m32s" or "12s".
std::string durationText(double seconds) {
  const long s = seconds < 0 ? 0 : long(seconds + 0.5);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
  else if (s >= 60) std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
  else std::snprintf(text, sizeof text, "%lds", s);
  return text;
}

// Rewrites the progress line: steps done, steps per second, time left.
void showProgress(const BatchRun& run) {
  const double rate = run.seconds > 0 ? double(run.stepsDone) / run.seconds : 0.0;
  const double left = rate > 0 ? double(run.options.steps - run.stepsDone) / rate : 0.0;
  std::fprintf(stderr, "\rkelp-run: step %ld of %ld, %.1f steps/s, %s left\x1b[K", run.stepsDone,
               run.options.steps, rate, durationText(left).c_str());
  std::fflush(stderr);
}

// Runs the steps until all are done, a signal asks to stop or an output fails; "" unless one failed.
std::string runSteps(BatchRun& run) {
  const bool progress = !run.options.quiet && isatty(STDERR_FILENO) == 1;
  const Clock::time_point start = Clock::now();
  Clock::time_point shown = start;
  std::string problem;
  // Nothing gives a run input between rows, so its sweep yields to the poll
  // once a step instead of every 256 rows: the step is swept as one band,
  // which every thread shares without waiting at band ends. The bands do not
  // change a cell, so the run still gives the window's results bit for bit.
  sweep.rowsPerPoll = kGridRows;
  sweep.rowPollCounter = 0;
  while (run.stepsDone < run.options.steps && runStopSignal == 0 && problem.empty()) {
    const long fused = runFusedSteps(run, problem);
    if (fused > 0) {
      run.stepsDone += fused;
    } else {
      problem = runStep(run);
      ++run.stepsDone;
    }
    const Clock::time_point now = Clock::now();
    run.seconds = std::chrono::duration<double>(now - start).count();
    lastRunStepSeconds = run.seconds;
    if (progress && now - shown >= std::chrono::milliseconds(500)) {
      showProgress(run);
      shown = now;
    }
  }
  if (progress) std::fprintf(stderr, "\r\x1b[K");
  return problem;
}

// Writes, completes and names one output made from the probes' records; "" when written.
std::string finishRecordOutput(PendingFile& file, const std::string& option, const std::string& bytes) {
  appendPendingFile(file, bytes);
  if (!closePendingFile(file) || !commitPendingFile(file))
    return option + " " + file.path + ": the file could not be written";
  return "";
}

// Writes the sound and the spectra of the probes; "" when both are written.
std::string finishProbeOutputs(BatchRun& run) {
  const RunOptions& o = run.options;
  std::string problem;
  if (!o.probeWav.empty() && run.probes.size() > size_t(kMaxWavChannels))
    std::fprintf(stderr, "kelp-run: --probe-wav %s: the sound has the first %d of the %zu probes\n", o.probeWav.c_str(),
                 kMaxWavChannels, run.probes.size());
  if (!o.probeWav.empty()) problem = finishRecordOutput(run.wav, "--probe-wav", probeWavBytes(run.record, o.audioRate));
  if (problem.empty() && !o.spectrumOut.empty())
    problem = finishRecordOutput(run.spectrum, "--spectrum-out", spectrumCsv(run.probes, run.record));
  return problem;
}

// Completes the movie, the field file and the CSV; the files get their
// own names only when all of them are complete. "" when all are written.
std::string finishOutputs(BatchRun& run) {
  const RunOptions& o = run.options;
  const std::string csvProblem = "--probe-out " + o.probeOut + ": the file could not be written";
  const std::string npyProblem = "--field-out " + o.fieldOut + ": the file could not be written";
  // Each file is closed before the next is written, so a full disk is blamed on the file it stopped.
  if (!o.probeOut.empty() && !closePendingFile(run.csv)) return csvProblem + " (" + lastFileError() + ")";
  if (!o.fieldOut.empty()) writeFieldNpy(run.npy);
  if (!o.fieldOut.empty() && !closePendingFile(run.npy)) return npyProblem + " (" + lastFileError() + ")";
  if (loop.movieRecording == 1 && !endMovieFile()) return "the movie " + movieFileName + " could not be completed";
  if (!o.probeOut.empty() && !commitPendingFile(run.csv)) return csvProblem;
  if (!o.fieldOut.empty() && !commitPendingFile(run.npy)) return npyProblem;
  return finishProbeOutputs(run);
}

// Prints the final line with the figures of the run.
void printFigures(const BatchRun& run) {
  const double rate = run.seconds > 0 ? double(run.stepsDone) / run.seconds : 0.0;
  if (!run.measures.empty()) std::fputs(measuresText(run.measures, run.pairMeasures).c_str(), stdout);
  if (runStopSignal != 0)
    std::printf("kelp-run: %s: stopped by signal %d at step %ld of %ld after %.1f s (%.1f steps/s, threads %d)\n",
                run.sceneName.c_str(), int(runStopSignal), run.stepsDone, run.options.steps, run.seconds, rate,
                workerCount());
  else
    std::printf("kelp-run: %s: %ld steps in %.1f s (%.1f steps/s, threads %d)\n", run.sceneName.c_str(),
                run.stepsDone, run.seconds, rate, workerCount());
  // No output replaces an earlier file: say where one went when its name was taken.
  if (run.json.committed && run.json.path != run.json.asked)
    std::printf("kelp-run: %s was taken; the run's record is %s\n", run.json.asked.c_str(), run.json.path.c_str());
  if (!movieFilesNamed.empty() && movieFilesNamed.front() != run.options.movie)
    std::printf("kelp-run: %s was taken; the movie is %s\n", run.options.movie.c_str(), movieFilesNamed.front().c_str());
  if (run.csv.committed && run.csv.path != run.csv.asked)
    std::printf("kelp-run: %s was taken; the probes are in %s\n", run.csv.asked.c_str(), run.csv.path.c_str());
  if (run.npy.committed && run.npy.path != run.npy.asked)
    std::printf("kelp-run: %s was taken; the field is in %s\n", run.npy.asked.c_str(), run.npy.path.c_str());
  if (run.wav.committed && run.wav.path != run.wav.asked)
    std::printf("kelp-run: %s was taken; the sound is in %s\n", run.wav.asked.c_str(), run.wav.path.c_str());
  if (run.spectrum.committed && run.spectrum.path != run.spectrum.asked)
    std::printf("kelp-run: %s was taken; the spectra are in %s\n", run.spectrum.asked.c_str(), run.spectrum.path.c_str());
  std::fflush(stdout);
}

// The files whose bytes make the scene: the text scene, or a project's five files.
std::vector<std::string> sceneFiles(const BatchRun& run) {
  if (run.textScene) return {std::filesystem::absolute(run.options.scene).string()};
  const std::string first = run.sceneFile.empty() ? projectPath(run.sceneName, 1) : run.sceneFile;
  std::vector<std::string> files;
  for (int file = 1; file <= 5; ++file) files.push_back(first.substr(0, first.size() - 1) + std::to_string(file));
  return files;
}

// Starts the run's record: the program, the scene and its hash, the command line.
void startProvenance(BatchRun& run, const std::vector<std::string>& args) {
  RunRecord& r = run.provenance;
  r.version = KELP_PROJECT_VERSION;
  r.sceneName = run.sceneName;
  const std::vector<std::string> files = sceneFiles(run);
  r.scenePath = files.front();
  r.sceneSha256 = sha256OfFiles(files);
  r.arguments = args;
  for (const FieldSetting& s : run.options.settings) r.settings.push_back(s.given);
  r.steps = run.options.steps;
  r.start = utcNow();
}

// Adds an output file of the run, with its size and hash, to the record.
void recordOutput(RunRecord& r, const std::string& file) {
  std::error_code ec;
  const uint64_t bytes = std::filesystem::file_size(file, ec);
  r.outputs.push_back({file, ec ? 0 : bytes, sha256OfFiles({file})});
}

// Writes run.json beside the outputs; "" when written.
std::string writeRunRecord(BatchRun& run) {
  RunRecord& r = run.provenance;
  if (run.recording && run.stepsDone > 0) {
    run.measures = measureProbes(run.probes, run.record, run.options.arrivalLevel);
    run.pairMeasures = measurePairs(run.measures);
    r.measuresJson = measuresJson(run.measures, run.pairMeasures);
  }
  r.stepsDone = run.stepsDone;
  r.end = utcNow();
  for (const PendingFile* file : {&run.csv, &run.npy, &run.wav, &run.spectrum})  // under the names they took
    if (file->committed) recordOutput(r, file->path);
  for (const std::string& file : movieFilesNamed) recordOutput(r, file);
  for (const std::string& file : run.captures) recordOutput(r, file);
  PendingFile& json = run.json;
  if (!openPendingFile(json, "run.json")) return "run.json: the file cannot be written";
  appendPendingFile(json, runRecordJson(r));
  if (!closePendingFile(json) || !commitPendingFile(json)) {
    discardPendingFile(json);
    return "run.json: the file could not be written";
  }
  return "";
}

// Runs the stages after the outputs are open; "" when the run completed.
std::string runStages(BatchRun& run) {
  startUp(run.options.threads);
  std::string problem = loadScene(run);
  if (problem.empty()) problem = applySettings(run.options.settings);
  if (problem.empty() && !run.options.border.empty())
    applyBorderKind(run.options.border == "pml" ? kBorderPml : kBorderRamp);
  if (problem.empty()) problem = probeCellsFor(run.options.probes, run.probes);
  if (problem.empty() && !run.options.probeOut.empty())
    appendPendingFile(run.csv, probeCsvHeader(run.probes) + provenanceComment(run.provenance));
  run.provenance.threads = workerCount();
  captureTexts = {{"Software", "KELP " KELP_PROJECT_VERSION}, {"Comment", provenanceComment(run.provenance).substr(2)}};
  captureTexts.back().second.pop_back();
  if (problem.empty() && !run.options.probeWav.empty() && run.probes.empty())
    problem = "--probe-wav " + run.options.probeWav + ": the run has no probe (give --probe X,Y or use a scene with an observer)";
  if (problem.empty() && !run.options.spectrumOut.empty() && run.probes.empty())
    problem = "--spectrum-out " + run.options.spectrumOut + ": the run has no probe (give --probe X,Y or use a scene with an observer)";
  run.recording = !run.probes.empty() && run.options.steps <= kMaxRecordedSteps;
  if (problem.empty()) problem = checkRoom(run.options);
  if (problem.empty()) {
    if (run.options.captureEvery > 0) {  // counted from step 0, as when the program starts
      loop.autoCaptureInterval = run.options.captureEvery;
      loop.lastCaptureStep = 0;
    }
    problem = startRecording(run);
  }
  if (problem.empty()) problem = runSteps(run);
  if (problem.empty()) problem = finishOutputs(run);
  return problem;
}

}  // namespace

// Records the signal; the handler then falls back to the default.
static void requestStop(int signal) { runStopSignal = signal; }

// Installs the handlers of the stop signals, each good for one signal.
void installStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = requestStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Runs a command line and returns the exit status.
int runBatch(const std::vector<std::string>& args) {
  BatchRun run;
  std::string problem = parseRunOptions(args, run.options);
  if (!problem.empty()) return fail(2, problem + " (kelp-run --help shows the usage)");
  if (run.options.help) {
    std::fputs(kRunUsage, stdout);
    return 0;
  }
  if (run.options.version) {
    std::printf("kelp-run %s\n", kVersion);
    return 0;
  }
  const FolderChoice folders = setUpProgramFolders("kelp-run");
  if (!folders.problem.empty()) return fail(1, folders.problem);
  if (!run.options.replay.empty()) return replayRun(run.options.replay);
  const int cores = usableCores();
  if (cores > 0 && run.options.threads > cores) {
    std::fprintf(stderr, "kelp-run: --threads %d: held to the %d CPUs this process may use\n", run.options.threads, cores);
    run.options.threads = cores;
  }
  problem = findScene(run);
  if (!problem.empty()) return fail(1, problem);
  if (run.options.describe) return describeScene(run);
  startProvenance(run, args);
  std::error_code ec;
  const std::filesystem::path startFolder = std::filesystem::current_path(ec);
  problem = openOutputs(run);
  if (problem.empty()) problem = runStages(run);
  if (problem.empty()) problem = writeRunRecord(run);
  if (!problem.empty()) discardOutputs(run);
  captureTexts = {{"Software", "KELP " KELP_PROJECT_VERSION}};
  std::filesystem::current_path(startFolder, ec);
  if (!problem.empty()) return fail(1, problem);
  printFigures(run);
  return runStopSignal != 0 ? 128 + int(runStopSignal) : 0;
}

}  // namespace kelp
