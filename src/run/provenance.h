// What made a batch run's outputs: the record run.json that each run
// writes beside them (the program's version, the scene and a hash of its
// bytes, the command line, every --set, the steps and threads, the start
// and end, each output with its size and hash), the SHA-256 hashes it
// holds, and the reading back of a record for a replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelp {

// One output file of a run: its name in the output folder, its size and hash.
struct RunOutput {
  std::string file;
  uint64_t bytes = 0;
  std::string sha256;
};

struct RunRecord {
  std::string version;                 // the program's version
  std::string sceneName;               // as the run names it
  std::string scenePath;               // absolute path of the scene's first file
  std::string sceneSha256;             // of the scene's bytes (a project's five files in order)
  std::vector<std::string> arguments;  // the command line, the program's name left out
  std::vector<std::string> settings;   // every --set, in order
  long steps = 0;                      // steps asked for
  long stepsDone = 0;                  // steps run
  int threads = 0;
  std::string start, end;              // UTC, ISO 8601
  std::vector<RunOutput> outputs;
  std::string measuresJson;            // the probes' measures as a JSON object, "" when none
};

// Text of a JSON string: quoted, with quotes, backslashes and control characters escaped.
std::string jsonString(const std::string& text);
// SHA-256 of bytes, as 64 lowercase hex digits.
std::string sha256Hex(const void* data, size_t size);
// SHA-256 of the files' bytes one after the other; "" when one is no
// regular file or cannot be read.
std::string sha256OfFiles(const std::vector<std::string>& paths);
// The clock now as UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string utcNow();
// The text of a record as JSON.
std::string runRecordJson(const RunRecord& record);
// Reads a record from JSON text; "" when read, else what is wrong.
std::string parseRunRecord(const std::string& text, RunRecord& record);
// The comment line that starts a CSV the run writes: "# kelp-run VERSION, scene ..., --set ...".
std::string provenanceComment(const RunRecord& record);

}  // namespace kelp
