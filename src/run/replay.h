// Running a batch run again from its record: the same command line on the
// same scene, into a scratch folder, then every output compared with the
// record's size and hash.
#pragma once

#include <string>

namespace kelp {

// Runs the run recorded in a run.json again and says, output by output,
// whether it came out bit for bit the same; the exit status: 0 all the
// same, 1 any differs, the scene changed or the run failed.
int replayRun(const std::string& recordPath);

}  // namespace kelp
