// Outputs of the batch runner. The file service gathers small appends into
// large writes, so a CSV row per step costs little. The CSV numbers carry nine significant digits, which
// give a float back exactly. A .npy file is NumPy's version 1.0 layout: the
// magic, the header dictionary padded to a multiple of 64 bytes, then the
// cells row by row as little-endian float32.
#include "run/run_outputs.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "core/loop.h"
#include "engine/field.h"
#include "files/probe_csv.h"
#include "platform/platform.h"
#include "scene/objects.h"
#include "scene/observer.h"

namespace kelp {

static_assert(std::endian::native == std::endian::little, ".npy cells are written as little-endian float32");


// Creates the temporary of path, after removing the ones stopped runs left.
bool openPendingFile(PendingFile& file, const std::string& path) {
  file = PendingFile{};
  file.asked = file.path = path;
  file.temporary = temporaryPathOf(path);
  removeDeadTemporariesOf(path);
  file.handle = fileCreateTemporary(file.temporary);
  return file.handle >= 0;
}

// Appends bytes to the file.
void appendPendingFile(PendingFile& file, const std::string& bytes) {
  writePendingBlock(file, bytes.data(), bytes.size());
}

// Appends a block of bytes to the file.
void writePendingBlock(PendingFile& file, const void* data, size_t size) {
  if (file.handle < 0 || file.failed) return;
  if (!fileWrite(file.handle, file.written, data, size)) file.failed = true;
  file.written += size;
}

// Closes the file under its temporary name.
bool closePendingFile(PendingFile& file) {
  if (file.handle < 0) return false;
  if (!fileClose(file.handle)) file.failed = true;
  file.handle = -1;
  return !file.failed;
}

// Gives a closed file its own name, or the first free numbered one.
bool commitPendingFile(PendingFile& file) {
  if (file.failed || file.handle >= 0 || !fileTakeFreeName(file.temporary, file.path)) return false;
  file.committed = true;
  return true;
}

// Removes the file under whichever name it has.
void discardPendingFile(PendingFile& file) {
  if (file.path.empty()) return;
  if (file.handle >= 0) fileClose(file.handle);
  file.handle = -1;
  fileRemove(file.committed ? file.path : file.temporary);
  file.committed = false;
}

// Turns the probe points into cells and adds the scene's observer.
std::string probeCellsFor(const std::vector<ProbePoint>& points, std::vector<ProbeCell>& cells) {
  cells.clear();
  for (const ProbePoint& p : points) {
    const double col = std::floor(p.x + kGridCentreX), row = std::floor(p.y + kGridCentreY);
    if (col < 0 || col > kGridCols - 1 || row < 0 || row > kGridRows - 1)
      return "--probe " + p.given + ": the point lies outside the grid (X -5119.5..5120.4, Y -3583.5..3584.4)";
    char name[96];
    std::snprintf(name, sizeof name, "X=%.9g Y=%.9g", p.x, p.y);
    cells.push_back(ProbeCell{name, int(col), int(row), false});
  }
  if (scene.observerSlot >= 1 && scene.observerSlot <= scene.objectCount && kindIs(scene.observerSlot, "observ"))
    cells.push_back(ProbeCell{"observer", 0, 0, true});
  return "";
}

// The CSV header line.
std::string probeCsvHeader(const std::vector<ProbeCell>& cells) {
  std::string line = "step,time";
  for (const ProbeCell& c : cells) line += "," + c.name;
  return line + "\n";
}

// The cell of every probe now.
void probeCellsNow(const std::vector<ProbeCell>& cells, std::vector<std::pair<int, int>>& where) {
  where.clear();
  for (const ProbeCell& c : cells) {
    int col = c.col, row = c.row;
    if (c.observer) observerCell(col, row);
    where.emplace_back(col, row);
  }
}

// One CSV line of the probes' values.
std::string probeCsvRowOf(const std::vector<float>& values) {
  char text[48];
  std::snprintf(text, sizeof text, "%ld,%.9g", loop.stepCount, double(loop.simTime));
  std::string line = text;
  for (float v : values) {
    std::snprintf(text, sizeof text, ",%.9g", csvFieldValue(v));
    line += text;
  }
  return line + "\n";
}

// One CSV line read from the newest plane.
std::string probeCsvRow(const std::vector<ProbeCell>& cells) {
  const float* plane = newestPlane();
  std::vector<std::pair<int, int>> where;
  probeCellsNow(cells, where);
  std::vector<float> values;
  for (const auto& [col, row] : where) values.push_back(plane[cellIndex(row, col)]);
  return probeCsvRowOf(values);
}

// The preamble of a version 1.0 .npy file for little-endian float32 rows x columns.
std::string npyPreamble(int rows, int columns) {
  std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(rows) + ", " +
                     std::to_string(columns) + "), }";
  const size_t unpadded = 10 + dict.size() + 1;  // magic, version, length, dictionary, line end
  dict.append((64 - unpadded % 64) % 64, ' ');
  dict += '\n';
  std::string out = "\x93NUMPY";
  out += char(1);
  out += char(0);
  out += char(dict.size() & 0xFF);
  out += char(dict.size() >> 8);
  return out + dict;
}

// Writes the newest field plane as a .npy array of float32.
void writeFieldNpy(PendingFile& file) {
  appendPendingFile(file, npyPreamble(kGridRows, kGridCols));
  writePendingBlock(file, newestPlane(), kPlaneCells * sizeof(float));
}

}  // namespace kelp
