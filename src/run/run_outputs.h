// The batch runner's data out: files written under a temporary name and
// renamed once complete, the probes and their CSV rows, and the field plane
// as a NumPy .npy array.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "run/run_options.h"

namespace kelp {

// An output file that exists under its own name only once it is complete;
// until then it has a name of this process alone, and it takes its own name
// only when that is free (the next free one otherwise, never replacing a file).
struct PendingFile {
  std::string asked;       // the name asked for
  std::string path;        // the file's own name: asked, or the free one it took
  std::string temporary;   // its name until then: path + "." + process id + ".tmp"
  int handle = -1;         // file service handle of the temporary, -1 when closed
  uint64_t written = 0;    // bytes handed to the file so far
  bool failed = false;     // a write failed; later ones are skipped
  bool committed = false;  // the file has its own name
};

// Creates the temporary of path, removing the ones of stopped runs first;
// false when it cannot be created.
bool openPendingFile(PendingFile& file, const std::string& path);
// Appends bytes to the file.
void appendPendingFile(PendingFile& file, const std::string& bytes);
// Appends a block of bytes to the file.
void writePendingBlock(PendingFile& file, const void* data, size_t size);
// Closes the file under its temporary name; false when some write failed.
bool closePendingFile(PendingFile& file);
// Gives a closed file its own name, or the first free numbered one; false when none could be taken.
bool commitPendingFile(PendingFile& file);
// Removes the file under whichever name it has.
void discardPendingFile(PendingFile& file);

// One probe of the CSV: a fixed cell, or the scene's observer, which moves.
struct ProbeCell {
  std::string name;  // column header
  int col = 0;       // grid column of a fixed probe
  int row = 0;       // grid row of a fixed probe
  bool observer = false;
};

// Turns the probe points into cells, then adds the scene's observer if it
// has one; "" when every point lies on the grid, else why not.
std::string probeCellsFor(const std::vector<ProbePoint>& points, std::vector<ProbeCell>& cells);
// The CSV header line: step, time and one column per probe.
std::string probeCsvHeader(const std::vector<ProbeCell>& cells);
// One CSV line: the step, the simulated time and the newest field at every probe.
std::string probeCsvRow(const std::vector<ProbeCell>& cells);
// The column and row every probe reads now: an observer probe's follow the observer.
void probeCellsNow(const std::vector<ProbeCell>& cells, std::vector<std::pair<int, int>>& where);
// One CSV line of the probes' field values, at the current step and time.
std::string probeCsvRowOf(const std::vector<float>& values);
// The bytes of a .npy file's preamble for a float32 array of rows x columns.
std::string npyPreamble(int rows, int columns);
// Writes the newest field plane, every row and column, as a .npy array.
void writeFieldNpy(PendingFile& file);

}  // namespace kelp
