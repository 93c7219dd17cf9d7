// Names the program turns into file names: the check that keeps a project
// or mask name inside its folder, and the letters of captures taken at the
// same step.
#pragma once

#include <string>

namespace kelp {

// Why a name cannot be used as a file name, or "" when it can.
std::string fileNameProblem(const std::string& name);
// Whether a name can be used as a file name inside one folder.
bool isSafeFileName(const std::string& name);
// Letters of the n-th capture at one step: "a".."z", then "za".."zz", "zza", ...
std::string captureLetterText(int n);

}  // namespace kelp
