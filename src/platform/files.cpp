// Files: the executable's folder and paths beside it, wildcard listings of
// a folder, binary files written at byte positions through handles, block
// files, and reads bounded by what the caller can hold. Owns the table of
// open files and the counters that let a test make one write fail or stand
// for a crash at a rename. Each handle keeps one run
// of pending bytes so that many small writes in a row cost one system call.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/folders.h"

namespace kelp {

namespace {

constexpr size_t kPendingLimit = 1 << 16;  // bytes gathered before a write goes out
constexpr int kMaxFiles = 64;              // open files at once

// One open file: its descriptor and the run of bytes not yet written.
struct OpenFile {
  int fd = -1;
  bool failed = false;          // a write to the system failed
  uint64_t pendingAt = 0;       // file position of pending[0]
  std::vector<uint8_t> pending;
};

OpenFile gFiles[kMaxFiles];           // indexed by handle
std::string gExeFolder;               // "" until first asked or set
std::vector<std::string> gListing;    // names of the last listFirst, sorted
size_t gListingNext = 0;              // next name listNext returns
int gWritesUntilFailure = 0;          // the write that makes this 1 fails; 0 never
bool gFillsDisk = false;              // that write and every one after fail, as on a full disk
bool gDiskFull = false;               // every write to the system fails
int gRenamesUntilCrash = 0;           // the rename that makes this 1 kills the process; 0 never

// Counts one write; true when it is the write chosen to fail (as an
// input/output error of the system would).
bool writeShouldFail() {
  if (gDiskFull) {
    errno = ENOSPC;
    return true;
  }
  if (gWritesUntilFailure <= 0) return false;
  if (--gWritesUntilFailure != 0) return false;
  gDiskFull = gFillsDisk;
  errno = gFillsDisk ? ENOSPC : EIO;
  return true;
}

// Writes bytes at a position, all of them; false on failure.
bool writeAt(int fd, uint64_t position, const uint8_t* data, size_t size) {
  if (gDiskFull) {
    errno = ENOSPC;
    return false;
  }
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, off_t(position));
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    position += uint64_t(n);
  }
  return true;
}

// Writes a file's pending run out; false when the system refused it.
bool flushPending(OpenFile& f) {
  if (!f.pending.empty()) {
    if (!writeAt(f.fd, f.pendingAt, f.pending.data(), f.pending.size())) f.failed = true;
    f.pending.clear();
  }
  return !f.failed;
}

// Returns the open file of a handle, or nullptr.
OpenFile* fileOf(int handle) {
  if (handle < 0 || handle >= kMaxFiles || gFiles[handle].fd < 0) return nullptr;
  return &gFiles[handle];
}

// Tells whether a name matches a pattern of '*' and '?' (ASCII case ignored).
bool wildcardMatch(const std::string& name, const std::string& pattern) {
  size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

// The executable's folder without a trailing separator.
std::string exeFolder() {
  if (gExeFolder.empty()) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path folder = ec ? std::filesystem::path(".") : exe.parent_path();
    if (folder.empty()) folder = "/";
    gExeFolder = folder.string();
  }
  return gExeFolder;
}

// Sets the folder that exeFolder reports (trailing separators dropped).
void setExeFolder(const std::string& folder) {
  gExeFolder = folder;
  while (gExeFolder.size() > 1 && (gExeFolder.back() == '/' || gExeFolder.back() == '\\'))
    gExeFolder.pop_back();
  followExeFolder();
}

// Joins the shipped data's folder (the executable's in a build) and a relative path.
std::string dataPath(const std::string& relative) { return joinFolder(shippedFolder(), relative); }

// Lists the files matching a pattern, sorted by name, and returns the first.
std::string listFirst(const std::string& pattern) {
  gListing.clear();
  gListingNext = 0;
  std::string path = pattern;
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (wildcardMatch(name, namePattern)) gListing.push_back(name);
  }
  std::sort(gListing.begin(), gListing.end());
  return listNext();
}

// Returns the next name of the listing, or "" at its end.
std::string listNext() {
  if (gListingNext >= gListing.size()) return "";
  return gListing[gListingNext++];
}

// Opens a file for writing with the given flags into a free handle, or -1.
static int openHandle(const std::string& path, int flags) {
  for (int h = 0; h < kMaxFiles; ++h) {
    if (gFiles[h].fd >= 0) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0644);
    if (fd < 0) return -1;
    gFiles[h] = OpenFile{};
    gFiles[h].fd = fd;
    return h;
  }
  return -1;
}

// Opens an existing file for writing as it is, never through a link; a handle, or -1.
int fileOpenExisting(const std::string& path) {
  if (!fileExists(path)) return -1;
  return openHandle(path, 0);
}

// Creates (truncates) a file, never through a link; returns a handle, or -1.
int fileCreate(const std::string& path) { return openHandle(path, O_TRUNC); }

// Creates a file that does not exist yet, never through a link; a handle, or -1.
int fileCreateNew(const std::string& path) { return openHandle(path, O_EXCL); }

// Creates a new file under the name or its first free numbered variant.
int fileCreateFree(std::string& path) {
  const std::string first = path;
  const size_t slash = first.rfind('/');
  const size_t dot = first.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = hasExtension ? first.substr(0, dot) : first;
  const std::string extension = hasExtension ? first.substr(dot) : "";
  for (int part = 1; part <= 100000; ++part) {
    const std::string name = part == 1 ? first : base + "_" + std::to_string(part) + extension;
    const int file = fileCreateNew(name);
    if (file >= 0) {
      path = name;
      return file;
    }
    if (!fileExists(name)) return -1;  // not taken: it cannot be created at all
  }
  return -1;
}

// Name of this process's temporary for a file.
std::string temporaryPathOf(const std::string& path, char letter) {
  std::string name = path + "." + std::to_string(long(::getpid()));
  if (letter != 0) name += letter;
  return name + ".tmp";
}

// Creates this process's temporary anew; a handle, or -1.
int fileCreateTemporary(const std::string& temporary) {
  ::unlink(temporary.c_str());  // a leftover of an earlier process of our id, or a planted link
  return fileCreateNew(temporary);
}

// Gives a complete file a name only if that name is free. The crash chosen
// by crashAtNthRename ends the process just before.
bool fileTakeNewName(const std::string& from, const std::string& path) {
  if (gRenamesUntilCrash > 0 && --gRenamesUntilCrash == 0) ::raise(SIGKILL);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exclusive rename: a hard link fails as well on a taken name.
  if (::link(from.c_str(), path.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The numbered variant part of a name: NAME_part.EXT, or the name itself for part 1.
static std::string numberedName(const std::string& first, int part) {
  if (part <= 1) return first;
  const size_t slash = first.rfind('/');
  const size_t dot = first.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = hasExtension ? first.substr(0, dot) : first;
  const std::string extension = hasExtension ? first.substr(dot) : "";
  return base + "_" + std::to_string(part) + extension;
}

// Gives a complete file the first free name of path, path_2, ...
bool fileTakeFreeName(const std::string& from, std::string& path) {
  const std::string first = path;
  for (int part = 1; part <= 100000; ++part) {
    const std::string name = numberedName(first, part);
    if (fileTakeNewName(from, name)) {
      path = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// This process's id.
long processId() { return long(::getpid()); }

// Whether the process of an id runs; ours counts as running.
bool processRuns(long id) {
  if (id <= 0) return false;
  if (id == long(::getpid())) return true;
  return ::kill(pid_t(id), 0) == 0 || errno == EPERM;
}

// The process id in a temporary's name and the file it stands for; -1 when none.
long temporaryOwner(const std::string& name, std::string& finalName) {
  const std::string tail = ".tmp";
  if (name.size() < tail.size() + 3 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return -1;
  size_t end = name.size() - tail.size();
  if (end > 0 && name[end - 1] >= 'a' && name[end - 1] <= 'z') --end;  // the letter of a second temporary
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == end || end - start > 9 || start < 2 || name[start - 1] != '.' || name[start] == '0') return -1;
  finalName = name.substr(0, start - 1);
  return std::stol(name.substr(start, end - start));
}

// Removes the temporaries of a file that processes no longer running left.
void removeDeadTemporariesOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string stands;
    const long owner = temporaryOwner(name, stands);
    if (owner > 0 && stands == file && !processRuns(owner)) ::unlink((folder + "/" + name).c_str());
  }
}

// Takes the lock of a path. A lock file removed by the holder that let it
// go (or by tidying) between our open and our lock is no lock: try again.
int fileLock(const std::string& path, bool wait) {
  constexpr int kTries = 1000;  // 10 ms apart: ten seconds
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held, named;
      if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev)
        return fd;
    }
    ::close(fd);
    if (!wait) return -1;
    ::usleep(10000);
  }
  errno = EWOULDBLOCK;
  return -1;
}

// Lets a lock go and removes its file (while still held, so no one else holds it).
void fileUnlock(int lock, const std::string& path) {
  if (lock < 0) return;
  ::unlink(path.c_str());
  ::close(lock);
}

// Bytes free for this user in a folder.
uint64_t freeBytesAt(const std::string& folder) {
  struct statvfs st;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return UINT64_MAX;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

// Cuts an open file to a size, dropping its unwritten bytes and its failure.
bool fileTruncate(int handle, uint64_t size) {
  OpenFile* f = fileOf(handle);
  if (f == nullptr) return false;
  f->pending.clear();
  f->pendingAt = size;
  f->failed = ::ftruncate(f->fd, off_t(size)) != 0;
  return !f->failed;
}

// Writes bytes at a byte position; false on failure.
bool fileWrite(int handle, uint64_t position, const void* data, size_t size) {
  OpenFile* f = fileOf(handle);
  if (f == nullptr || writeShouldFail()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const bool follows = position == f->pendingAt + f->pending.size();
  if (!follows || f->pending.size() + size > kPendingLimit) {
    if (!flushPending(*f)) return false;
    f->pendingAt = position;
  }
  if (size >= kPendingLimit) {
    if (!writeAt(f->fd, position, bytes, size)) f->failed = true;
    f->pendingAt = position + size;
    return !f->failed;
  }
  f->pending.insert(f->pending.end(), bytes, bytes + size);
  return true;
}

// Writes a 32-bit value little endian at a byte position.
bool fileWriteU32(int handle, uint64_t position, uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return fileWrite(handle, position, b, 4);
}

// Writes a 16-bit value little endian at a byte position.
bool fileWriteU16(int handle, uint64_t position, uint16_t value) {
  const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  return fileWrite(handle, position, b, 2);
}

// Sends a file's gathered bytes out; false when some write to it failed.
bool fileFlush(int handle) {
  OpenFile* f = fileOf(handle);
  return f != nullptr && flushPending(*f);
}

// Closes a file; false when some of its data could not be written.
bool fileClose(int handle) {
  OpenFile* f = fileOf(handle);
  if (f == nullptr) return false;
  bool ok = flushPending(*f);
  if (::close(f->fd) != 0) ok = false;
  *f = OpenFile{};
  return ok;
}

// Closes all open files.
void closeAllFiles() {
  for (int h = 0; h < kMaxFiles; ++h)
    if (gFiles[h].fd >= 0) fileClose(h);
}

// Renames a file over another (atomic replace in one folder). A crash
// chosen by crashAtNthRename ends the process just before the rename.
bool fileRename(const std::string& from, const std::string& to) {
  if (gRenamesUntilCrash > 0 && --gRenamesUntilCrash == 0) ::raise(SIGKILL);
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Makes the folder of a path durable after renames in it.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes a file.
bool fileRemove(const std::string& path) { return std::remove(path.c_str()) == 0; }

// Tells whether a name is taken in its folder (a file, a folder or a link, even a broken one).
bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Opens a file for reading without waiting on it (a FIFO or a device given
// as a file would hold the program until someone writes to it); -1 when it
// cannot be opened. Its kind and size are left in st.
static int openForReading(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to want bytes at a position of an open file; the bytes read.
static size_t readAt(int fd, uint64_t position, uint8_t* data, size_t want) {
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd, data + got, want - got, off_t(position + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// Reads at most maxBytes from the start of a regular file; false when
// missing, unreadable or no regular file.
bool readFilePrefix(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  struct stat st;
  const int fd = openForReading(path, st);
  if (fd < 0) return false;
  const bool regular = S_ISREG(st.st_mode);
  bytes.resize(regular ? size_t(std::min<uint64_t>(maxBytes, uint64_t(st.st_size))) : 0);
  bytes.resize(readAt(fd, 0, bytes.data(), bytes.size()));
  ::close(fd);
  return regular;
}

// Reads a block file whose size must be exactly what its header counts;
// at most maxBytes of the data are kept. "" when read, else what is wrong.
std::string readExactBlockFile(const std::string& path, std::vector<uint8_t>& data, uint64_t maxBytes) {
  data.clear();
  struct stat st;
  const int fd = openForReading(path, st);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? "is missing" : "cannot be opened";
  std::string problem;
  uint8_t head[5] = {};
  const uint64_t size = uint64_t(st.st_size);
  if (S_ISDIR(st.st_mode)) problem = "is a folder";
  else if (!S_ISREG(st.st_mode)) problem = "is no regular file";
  else if (size == 0) problem = "is empty";
  else if (readAt(fd, 0, head, 5) < std::min<uint64_t>(size, 5) || head[0] != 0xFE) problem = "does not start with the block mark";
  const uint64_t count = uint64_t(head[1]) | uint64_t(head[2]) << 8 | uint64_t(head[3]) << 16 | uint64_t(head[4]) << 24;
  if (problem.empty() && size != 5 + count) {
    problem = (size < 5 + count ? "is cut short: it holds " : "is longer than its header says: it holds ") +
              std::to_string(size) + " bytes where its header gives " + std::to_string(5 + count);
  }
  if (problem.empty()) {
    data.resize(size_t(std::min(count, maxBytes)));
    if (readAt(fd, 5, data.data(), data.size()) != data.size()) problem = "cannot be read";
  }
  ::close(fd);
  if (!problem.empty()) data.clear();
  return problem;
}

// Reads a whole file; false when missing or not a readable file.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  return readFilePrefix(path, UINT64_MAX, bytes);
}

// Writes a block file: byte 0xFE, 32-bit little-endian count, the bytes.
// Whatever had the name before (a leftover, or a link planted there) is
// removed, and the file is created anew, so no byte goes through a link.
// The data reaches the disk before it returns. It counts as one write for
// failNthWrite; a failed one leaves the header.
bool writeBlockFile(const std::string& path, const void* data, uint32_t size) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const uint8_t header[5] = {0xFE, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  bool ok = writeAt(fd, 0, header, 5);
  if (ok && writeShouldFail()) ok = false;
  else if (ok) ok = writeAt(fd, 5, static_cast<const uint8_t*>(data), size);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// What the system said about the last file operation that failed.
std::string lastFileError() { return std::strerror(errno); }

// Makes the n-th write from now fail (0 = never).
void failNthWrite(int n) {
  gWritesUntilFailure = std::max(n, 0);
  gFillsDisk = gDiskFull = false;
}

// Makes the n-th write from now and every later one fail as on a full disk (0 = never).
void fillDiskAtNthWrite(int n) {
  failNthWrite(n);
  gFillsDisk = n > 0;
}

// Makes the process die by SIGKILL at the n-th rename from now (0 = never).
void crashAtNthRename(int n) { gRenamesUntilCrash = std::max(n, 0); }

// Closes all files and ends the process with an exit code.
void exitProcess(int code) {
  closeAllFiles();
  backendExit(code);
}

}  // namespace kelp
