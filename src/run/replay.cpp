// Replays. The scene must still hash as it did: a changed scene cannot give
// the same outputs, so that is said before anything runs. The command line
// is the recorded one with the scene's path made absolute (a project named
// from datas/saves keeps its name) and the output folder moved to a fresh
// scratch folder, which is removed after the comparison.
#include "run/replay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/provenance.h"
#include "run/run_batch.h"

namespace kelp {

namespace {

// Options of the recorded command line that take a value as the next word.
bool takesNextWord(const std::string& arg) {
  static const char* const kValued[] = {"--steps",  "--set",       "--probe",     "--probe-out", "--capture-every",
                                        "--capture-format", "--movie", "--field-out", "--threads", "--out",
                                        "--probe-wav", "--audio-rate", "--spectrum-out", "--arrival-level"};
  for (const char* name : kValued)
    if (arg == name) return true;
  return false;
}

// The recorded command line with the scene's path and the output folder replaced.
std::vector<std::string> replayArguments(const RunRecord& r, const std::string& folder) {
  std::vector<std::string> args{"--quiet", "--out", folder};
  bool sceneSeen = false;
  for (size_t i = 0; i < r.arguments.size(); ++i) {
    const std::string& arg = r.arguments[i];
    if (arg == "--quiet") continue;
    if (arg == "--out" || arg.rfind("--out=", 0) == 0) {
      if (arg == "--out") ++i;
      continue;
    }
    if (takesNextWord(arg) && i + 1 < r.arguments.size()) {
      args.push_back(arg);
      args.push_back(r.arguments[++i]);
    } else if (arg.rfind("--", 0) != 0 && !sceneSeen) {
      sceneSeen = true;
      const bool named = arg.find('/') == std::string::npos && arg.find('.') == std::string::npos;
      args.push_back(named ? arg : r.scenePath);
    } else {
      args.push_back(arg);
    }
  }
  return args;
}

// The files whose bytes made the scene, found from its first file's path.
std::vector<std::string> sceneFilesAt(const std::string& path) {
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".sv1") != 0) return {path};
  std::vector<std::string> files;
  for (int file = 1; file <= 5; ++file) files.push_back(path.substr(0, path.size() - 1) + std::to_string(file));
  return files;
}

// Compares the outputs of the replay, as its own record lists them, with the
// record, output by output in their order (a name taken in the first run's
// folder may have made a numbered one there); returns how many differ.
int compareOutputs(const RunRecord& r, const std::filesystem::path& folder) {
  std::ifstream in(folder / "run.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RunRecord again;
  if (!in || !parseRunRecord(text.str(), again).empty()) again.outputs.clear();
  int differ = 0;
  for (size_t i = 0; i < r.outputs.size(); ++i) {
    const RunOutput& o = r.outputs[i];
    const bool written = i < again.outputs.size();
    const bool same = written && again.outputs[i].bytes == o.bytes && again.outputs[i].sha256 == o.sha256;
    if (!same) ++differ;
    std::printf("kelp-run: %s: %s\n", o.file.c_str(), same ? "the same, bit for bit" : written ? "differs" : "was not written again");
  }
  return differ;
}

}  // namespace

// Runs the run recorded in a run.json again and compares its outputs.
int replayRun(const std::string& recordPath) {
  std::ifstream in(recordPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RunRecord r;
  const std::string problem = in ? parseRunRecord(text.str(), r) : "the file cannot be read";
  if (!problem.empty()) {
    std::fprintf(stderr, "kelp-run: --replay %s: %s\n", recordPath.c_str(), problem.c_str());
    return 1;
  }
  const std::string now = sha256OfFiles(sceneFilesAt(r.scenePath));
  if (now != r.sceneSha256) {
    std::fprintf(stderr, "kelp-run: --replay %s: the scene %s %s since the run\n", recordPath.c_str(), r.scenePath.c_str(),
                 now.empty() ? "cannot be read" : "has changed");
    return 1;
  }
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "kelp-replay-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "kelp-run: --replay: no scratch folder can be made\n");
    return 1;
  }
  const std::filesystem::path folder(pattern);
  const int status = runBatch(replayArguments(r, folder.string()));
  int differ = status == 0 ? compareOutputs(r, folder) : -1;
  std::filesystem::remove_all(folder, ec);
  if (differ < 0) {
    std::fprintf(stderr, "kelp-run: --replay %s: the run failed again (status %d)\n", recordPath.c_str(), status);
    return 1;
  }
  if (differ == 0)
    std::printf("kelp-run: replay of %s: every output (%zu) came out bit for bit the same\n", recordPath.c_str(),
                r.outputs.size());
  else
    std::printf("kelp-run: replay of %s: %d of %zu outputs differ\n", recordPath.c_str(), differ, r.outputs.size());
  std::fflush(stdout);
  return differ == 0 ? 0 : 1;
}

}  // namespace kelp
