// Tests of paths, wildcard listings, positional writes and failing writes.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelp {
namespace {

// Keeps the executable's folder as it was around a test.
struct KeepExeFolder {
  // The folder is read when the guard is constructed, so the guard must be declared before a
  // test's own setExeFolder call. Declared after it, the destructor would put back the test's
  // folder instead of the earlier one.
  std::string saved = exeFolder();
  ~KeepExeFolder() { setExeFolder(saved); }
};

// Reads a whole file (empty when missing).
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> b;
  readWholeFile(path, b);
  return b;
}

TEST(Files, DataPathsJoinTheExecutableFolder) {
  KeepExeFolder keep;
  // The trailing slash is given on purpose: exeFolder() must answer without it, because paths are
  // built by adding a slash and a name.
  setExeFolder("/base/kelp/");
  EXPECT_EQ(exeFolder(), "/base/kelp");
  // Backslashes become slashes, and a path joins with exactly one slash whether or not it starts
  // with a separator. Wildcards pass through untouched, so the joined path can go straight to
  // listFirst.
  const std::pair<const char*, const char*> cases[] = {
      {"\\datas\\fnd.bmm", "/base/kelp/datas/fnd.bmm"},
      {"/datas/boutons/b01.bmp", "/base/kelp/datas/boutons/b01.bmp"},
      {"datas\\saves\\intro.sv1", "/base/kelp/datas/saves/intro.sv1"},
      {"\\imagesbmp\\*.bmp", "/base/kelp/imagesbmp/*.bmp"},
  };
  for (auto [relative, full] : cases) EXPECT_EQ(dataPath(relative), full) << relative;
}

TEST(Files, TheExecutableFolderIsWhereTheTestsRun) {
  KeepExeFolder keep;
  // An empty folder makes exeFolder() fall back to where the running program lies. The check
  // relies on the test executable being named kelp_tests.
  setExeFolder("");
  EXPECT_TRUE(fileExists(exeFolder() + "/kelp_tests")) << exeFolder();
}

TEST(Files, ListingsMatchWildcardsInSortedOrder) {
  testing::TempFolder folder("listing");
  // The names are created out of order and one has an upper-case ending, so the listing has to
  // sort and to match without regard to case. "a.bmp" comes before "ab.bmp" because the dot sorts
  // before letters.
  for (const char* name : {"b.BMP", "a.bmp", "ab.bmp", "c.txt", "x1.obj", "x12.obj"})
    std::ofstream(folder.file(name)) << "x";
  std::filesystem::create_directory(folder.path / "d.bmp");  // folders are not listed
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.bmp", {"a.bmp", "ab.bmp", "b.BMP"}},
      {"?.bmp", {"a.bmp", "b.BMP"}},
      {"x?.obj", {"x1.obj"}},
      {"x*.obj", {"x1.obj", "x12.obj"}},
      {"*", {"a.bmp", "ab.bmp", "b.BMP", "c.txt", "x1.obj", "x12.obj"}},
      {"c.txt", {"c.txt"}},
      {"*.sv1", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // listNext takes no argument, so the place in the listing is kept between the calls, and an
    // empty name marks the end.
    for (std::string n = listFirst(folder.file(c.pattern)); !n.empty(); n = listNext()) got.push_back(n);
    EXPECT_EQ(got, c.names) << c.pattern;
  }
  KeepExeFolder keep;
  setExeFolder(folder.path.string());
  EXPECT_EQ(listFirst(dataPath("\\*.txt")), "c.txt");
  EXPECT_EQ(listNext(), "");
  // A folder that does not exist gives the same empty name as a pattern without matches.
  EXPECT_EQ(listFirst(folder.file("missing/*")), "");
}

TEST(Files, WritesLandAtTheirPositions) {
  testing::TempFolder folder("positions");
  const std::string path = folder.file("out.bin");
  const int h = fileCreate(path);
  ASSERT_GE(h, 0);
  // Numbers are stored low byte first: 0x04030201 becomes 1, 2, 3, 4 at offsets 4 to 7. The next
  // write goes back to offset 0, which leaves bytes 2 and 3 unwritten, and they must read as
  // zeros.
  EXPECT_TRUE(fileWriteU32(h, 4, 0x04030201));
  EXPECT_TRUE(fileWriteU16(h, 0, 0xBBAA));
  EXPECT_TRUE(fileWrite(h, 8, "xyz", 3));
  EXPECT_TRUE(fileWrite(h, 9, "Q", 1));  // back into bytes written before
  EXPECT_TRUE(fileWrite(h, 14, "e", 1));  // leaves a gap of zeros
  EXPECT_TRUE(fileClose(h));
  EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{0xAA, 0xBB, 0, 0, 1, 2, 3, 4, 'x', 'Q', 'z', 0, 0, 0, 'e'}));
  EXPECT_FALSE(fileWrite(h, 0, "a", 1)) << "a closed handle takes no writes";

  // A large block, then small writes inside it and past its end.
  const int big = fileCreate(path);
  // The four bytes at the front and this block end at 200004, where the last two-byte write
  // starts, hence the file size of 200006.
  std::vector<uint8_t> block(200000, 7);
  EXPECT_TRUE(fileWriteU32(big, 0, 0xFFFFFFFF));
  EXPECT_TRUE(fileWrite(big, 4, block.data(), block.size()));
  EXPECT_TRUE(fileWrite(big, 100000, "M", 1));
  EXPECT_TRUE(fileWriteU16(big, 200004, 0x0201));
  // Reading back right after this call shows that closing every file also puts out what was still
  // waiting to be written.
  closeAllFiles();
  const auto back = bytesOf(path);
  ASSERT_EQ(back.size(), 200006u);
  EXPECT_EQ(back[3], 0xFF);
  EXPECT_EQ(back[4], 7);
  EXPECT_EQ(back[100000], 'M');
  EXPECT_EQ(back[200003], 7);
  EXPECT_EQ(back[200005], 2);
  EXPECT_FALSE(fileClose(big)) << "closeAllFiles closed it";
}

TEST(Files, TheChosenWriteFails) {
  testing::TempFolder folder("failing");
  const int h = fileCreate(folder.file("f.bin"));
  // The count starts at this call, so the third write from here fails, and only that one: the
  // fourth and fifth succeed again.
  failNthWrite(3);
  std::vector<bool> results;
  for (int i = 0; i < 5; ++i) results.push_back(fileWriteU32(h, 4 * uint64_t(i), uint32_t(i)));
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_TRUE(fileClose(h));

  // A block file counts as one write; the failed one cannot be read back.
  const uint8_t data[3] = {1, 2, 3};
  // Set anew because the earlier failure is used up. The second block file, p.sv2, is now the one
  // to fail.
  failNthWrite(2);
  EXPECT_TRUE(writeBlockFile(folder.file("p.sv1"), data, 3));
  EXPECT_FALSE(writeBlockFile(folder.file("p.sv2"), data, 3));
  EXPECT_TRUE(writeBlockFile(folder.file("p.sv3"), data, 3));
  std::vector<uint8_t> back;
  EXPECT_TRUE(readBlockFile(folder.file("p.sv1"), back));
  EXPECT_FALSE(readBlockFile(folder.file("p.sv2"), back));
  EXPECT_TRUE(readBlockFile(folder.file("p.sv3"), back));
}

TEST(Files, CloseReportsDataThatCouldNotBeWritten) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const int h = fileCreate("/dev/full");
  ASSERT_GE(h, 0);
  // The result is not checked, since a write may be accepted first and fail only when its data
  // reaches the device. The close has to report the failure either way.
  fileWrite(h, 0, "data", 4);
  EXPECT_FALSE(fileClose(h));
}

TEST(Files, RenameRemoveAndExist) {
  testing::TempFolder folder("rename");
  std::ofstream(folder.file("new.tmp")) << "new";
  std::ofstream(folder.file("old.sv1")) << "old";
  // The target already exists, so this also shows that a rename replaces it.
  EXPECT_TRUE(fileRename(folder.file("new.tmp"), folder.file("old.sv1")));
  EXPECT_FALSE(fileExists(folder.file("new.tmp")));
  EXPECT_EQ(bytesOf(folder.file("old.sv1")), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_TRUE(fileRemove(folder.file("old.sv1")));
  EXPECT_FALSE(fileExists(folder.file("old.sv1")));
  std::vector<uint8_t> b;
  EXPECT_FALSE(readWholeFile(folder.file("old.sv1"), b));
  EXPECT_FALSE(readWholeFile(folder.path.string(), b)) << "a folder is no file";
  // Creating a file does not create its folders; the failure shows as -1, which is why other tests
  // require a handle of at least 0.
  EXPECT_EQ(fileCreate(folder.file("no/such/folder.bin")), -1);
}

}  // namespace
}  // namespace kelp
