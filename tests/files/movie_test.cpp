// Movies: the sizes and header of the layout, the row order, the split
// before a file outgrows its offsets, write errors, and the files read by
// ffprobe and decoded by ffmpeg.
#include <cstdio>
#include <sstream>

#include "core/loop.h"
#include "files/movie.h"
#include "files_fixture.h"

namespace kelp {
namespace {

using testing::FilesTest;

constexpr long long kFrame = 2764800;

// The bytes are joined low byte first, the order AVI files use, whatever the host's own order is.
// There is no bounds check, so at + 3 must lie inside b.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string code(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

// Paints the visible page with a pattern that differs by row, column and frame.
void paintPattern(int frame) {
  uint32_t* p = pagePixelsOf(visiblePage());
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      p[y * kScreenWidth + x] = uint32_t((y & 0xFF) << 16 | (x & 0xFF) << 8 | ((x / 256 + y / 256 * 5 + frame * 40) & 0xFF));
}

// Records a movie of a number of frames starting at a step.
void record(long step, int frames) {
  // The name comes from the first step, so the step is set before the name, and the name before
  // startMovie.
  loop.stepCount = step;
  movieFileName = movieNameForStep(step);
  startMovie();
  for (int i = 0; i < frames; ++i) {
    paintPattern(i);
    recordMovieFrame();
    ++loop.stepCount;
  }
  finishMovie();
}

// Reads ffprobe's frame count, size, codec and pixel format of a movie.
std::string probe(const std::string& path) {
  // With -count_frames ffprobe decodes the stream and counts what it gets, so the number does not
  // rest on the header. The fields come out in ffprobe's own order, codec first, not in the order
  // asked for.
  return testing::runOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames,width,height,codec_name,pix_fmt -of csv=p=0 '" + path + "'");
}

TEST_F(FilesTest, MovieWithoutFramesHasTheWholeHeader) {
  record(12, 0);
  ASSERT_EQ(loop.movieRecording, 0);
  std::vector<uint8_t> b;
  ASSERT_TRUE(readWholeFile(at("v12.avi"), b));
  ASSERT_EQ(b.size(), 2057u);
  EXPECT_EQ(code(b, 0), "RIFF");
  EXPECT_EQ(u32(b, 4), 2048u);
  EXPECT_EQ(code(b, 8), "AVI ");
  EXPECT_EQ(u32(b, 44), 0x810u);
  EXPECT_EQ(u32(b, 48), 0u);
  EXPECT_EQ(u32(b, 64), 1280u);
  EXPECT_EQ(u32(b, 68), 720u);
  EXPECT_EQ(code(b, 108), "vids");
  EXPECT_EQ(u32(b, 128), 200u);
  // AVI stores the frame rate as a rate over a scale: 8168 / 200 = 40.84 frames per second.
  EXPECT_EQ(u32(b, 132), 8168u);
  EXPECT_EQ(u32(b, 192), uint32_t(kFrame));
  EXPECT_EQ(code(b, 212), "JUNK");
  // The padding carries the header up to the frame list: 212 + 8 + 1816 = 2036, where LIST stands.
  // The first chunk after "movi" then falls on byte 2048.
  EXPECT_EQ(u32(b, 216), 1816u);
  EXPECT_EQ(code(b, 2036), "LIST");
  EXPECT_EQ(u32(b, 2040), 4u);
  EXPECT_EQ(code(b, 2044), "movi");
  EXPECT_EQ(code(b, 2048), "idx1");
  EXPECT_EQ(u32(b, 2052), 0u);
}

TEST_F(FilesTest, MovieOfThreeFramesHasItsSizeIndexAndRowOrder) {
  record(5, 3);
  ASSERT_EQ(sizeOf("v5.avi"), 2048 + 3 * (kFrame + 8) + 8 + 48);
  std::vector<uint8_t> b;
  ASSERT_TRUE(readWholeFile(at("v5.avi"), b));
  EXPECT_EQ(u32(b, 4), uint32_t(2048 + 3 * (kFrame + 24)));
  EXPECT_EQ(u32(b, 48), 3u);
  // Each frame is an 8-byte chunk header and its pixels. The index follows with its own 8-byte
  // header and 16 bytes a frame, so the third entry starts at index + 8 + 32.
  const size_t index = size_t(2048 + 3 * (kFrame + 8));
  EXPECT_EQ(code(b, index), "idx1");
  EXPECT_EQ(u32(b, index + 4), 48u);
  EXPECT_EQ(code(b, index + 8 + 32), "00db");
  EXPECT_EQ(u32(b, index + 8 + 32 + 4), 0x10u);
  // Index offsets count from the "movi" code at byte 2044, not from the start of the file. The
  // third chunk lies at 2048 + 2 * (kFrame + 8), which makes 2 * (kFrame + 8) + 4.
  EXPECT_EQ(u32(b, index + 8 + 32 + 8), uint32_t(2 * (kFrame + 8) + 4));
  EXPECT_EQ(u32(b, index + 8 + 32 + 12), uint32_t(kFrame));
  // First frame: its first row is screen row 772, its last screen row 53.
  EXPECT_EQ(b[2056 + 2], 772 & 0xFF);
  // Rows are stored bottom up, and a row takes 1280 * 3 = 3840 bytes, so the last one starts that
  // far before the end of the frame. The + 2 picks red, the third byte of a bgr24 pixel, which
  // holds the row number.
  EXPECT_EQ(b[2056 + size_t(kFrame) - 3840 + 2], 53);
  // GTEST_SKIP returns from the test, so the byte checks stand above it and run on machines
  // without the tools too.
  if (!testing::haveTool("ffprobe -version")) GTEST_SKIP() << "no ffprobe";
  EXPECT_EQ(probe(at("v5.avi")), "rawvideo,1280,720,bgr24,3\n");
  if (!testing::haveTool("ffmpeg -version")) GTEST_SKIP() << "no ffmpeg";
  const std::string raw = at("frame.rgb");
  testing::runOutput("ffmpeg -v error -y -i '" + at("v5.avi") + "' -vf select='eq(n\\,2)' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readWholeFile(raw, rgb));
  ASSERT_EQ(rgb.size(), size_t(kFrame));
  // The page is the reference here, so it must hold the pattern of frame 2, the one that n = 2
  // selects in ffmpeg.
  paintPattern(2);
  const uint32_t* screen = pagePixelsOf(visiblePage());
  size_t mismatches = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const uint32_t c = screen[(53 + y) * kScreenWidth + x];
      const uint8_t* p = rgb.data() + (size_t(y) * 1280 + size_t(x)) * 3;
      mismatches += p[0] != uint8_t(c >> 16) || p[1] != uint8_t(c >> 8) || p[2] != uint8_t(c);
    }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(FilesTest, LongMovieGoesOnInNewFilesThatAreEachComplete) {
  // The limit is the exact size of a finished file of two frames, index included, so five frames
  // split into 2, 2 and 1.
  movieByteLimit = uint64_t(2048 + 2 * (kFrame + 8) + 8 + 32);  // two frames fit in a file
  record(100, 5);
  setMovieDefaults();
  EXPECT_EQ(sizeOf("v100.avi"), 2048 + 2 * (kFrame + 8) + 8 + 32);
  // Each file is named for the step of its first frame: steps 100 and 101 go into v100, 102 and
  // 103 into v102, and 104 into v104.
  EXPECT_EQ(sizeOf("v102.avi"), 2048 + 2 * (kFrame + 8) + 8 + 32);
  EXPECT_EQ(sizeOf("v104.avi"), 2048 + 1 * (kFrame + 8) + 8 + 16);
  if (!testing::haveTool("ffprobe -version")) GTEST_SKIP() << "no ffprobe";
  EXPECT_EQ(probe(at("v100.avi")), "rawvideo,1280,720,bgr24,2\n");
  EXPECT_EQ(probe(at("v102.avi")), "rawvideo,1280,720,bgr24,2\n");
  EXPECT_EQ(probe(at("v104.avi")), "rawvideo,1280,720,bgr24,1\n");
}

TEST_F(FilesTest, WriteErrorCompletesTheMovieAndSaysSo) {
  loop.stepCount = 9;
  movieFileName = movieNameForStep(9);
  startMovie();
  paintPattern(0);
  recordMovieFrame();
  failNthWrite(100);  // within the second frame's 720 rows
  paintPattern(1);
  recordMovieFrame();
  failNthWrite(0);
  EXPECT_EQ(loop.movieRecording, 0);
  EXPECT_EQ(statusText, "The movie was stopped: v9.avi could not be written; it keeps 1 whole frames");
  std::vector<uint8_t> b;
  ASSERT_TRUE(readWholeFile(at("v9.avi"), b));
  EXPECT_EQ(u32(b, 48), 1u);
  // The index directly after the first frame shows that the rows already written of the second one
  // are not kept.
  EXPECT_EQ(code(b, size_t(2048 + kFrame + 8)), "idx1");
  if (!testing::haveTool("ffprobe -version")) GTEST_SKIP() << "no ffprobe";
  EXPECT_EQ(probe(at("v9.avi")), "rawvideo,1280,720,bgr24,1\n");
}

TEST_F(FilesTest, MovieThatCannotBeCreatedSaysSo) {
  movieFileName = at("no/such/folder/v1.avi");
  startMovie();
  EXPECT_EQ(loop.movieRecording, 0);
  EXPECT_NE(statusText.find("could not be created"), std::string::npos);
}

}  // namespace
}  // namespace kelp
