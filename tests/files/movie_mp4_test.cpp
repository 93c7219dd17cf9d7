// MP4 movies recorded from the toolbar as a user does (Shift held with the
// click on "Begin a movie"), read back by ffprobe and decoded by ffmpeg;
// files cut off by a full disk keep their whole fragments and play.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "files/movie.h"
#include "files/movie_formats.h"
#include "files/movie_mp4.h"
#include "files_fixture.h"
#include "render/status.h"
#include "render/view.h"
#include "render/palette.h"
#include "ui/commands.h"
#include "scene/scene.h"
#include "scene/sources.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

constexpr int kBegin = 48, kStop = 49;  // "Begin a movie", "Stop the movie"

// The pointer rests in the view for a poll (the first poll of a session zooms).
void restInView() {
  headlessReset();
  headlessScript({at(640, 400, 0)});
  pollInput();
}

// The pointer rests in the view for a poll, then clicks a toolbar button
// with keys held, then leaves the window.
void clickButton(int button, const std::vector<int>& keys) {
  ScriptStep press = at(24 * button + 28, 34, 1), release = at(24 * button + 28, 34, 0);
  press.keysHeld = keys;
  release.keysHeld = keys;
  loadToolbar();
  restInView();
  headlessReset();
  headlessScript({press, release, at(-1, -1, 0)});
  pollInput();
}

// A point source in the middle of the view, drawn in red and blue, so frames carry waves and colour.
void placeWaveScene() {
  restInView();
  addPointSource();
  scene.colourMode = 1;
  buildPalette();
}

// Records passes of the main loop between the two clicks; the view of a
// pass is copied into frames when asked for.
void recordPasses(const std::vector<int>& keys, int passes, std::vector<Image>* frames = nullptr) {
  clickButton(kBegin, keys);
  for (int i = 0; i < passes && loop.movieRecording == 1; ++i) {
    mainLoopPass();
    if (frames != nullptr) {
      frames->emplace_back();
      setDrawPage(visiblePage());
      grabImage(frames->back(), 0, 53, 1280, 720);
    }
  }
  if (loop.movieRecording == 1) clickButton(kStop, {});
}

// What ffprobe reads of a movie's video stream.
std::string probe(const std::string& path) {
  return testing::runOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                            path + "'");
}

// What ffmpeg complains of while decoding a whole movie ("" when nothing).
std::string decodeErrors(const std::string& path) {
  return testing::runOutput("ffmpeg -v error -i '" + path + "' -f null - 2>&1");
}

// Ends of the top-level boxes of an MP4 file, with their types.
std::vector<std::pair<std::string, long long>> topBoxes(const std::string& path) {
  std::vector<uint8_t> b;
  std::vector<std::pair<std::string, long long>> boxes;
  if (!readWholeFile(path, b)) return boxes;
  for (size_t at = 0; at + 8 <= b.size();) {
    const size_t size = size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3];
    if (size < 8) break;
    at += size;
    boxes.emplace_back(std::string(b.begin() + long(at - size + 4), b.begin() + long(at - size + 8)), (long long)at);
  }
  return boxes;
}

bool haveFfmpeg() { return testing::haveTool("ffprobe -version") && testing::haveTool("ffmpeg -version"); }

TEST_F(FilesTest, BeginAMovieRecordsMp4WithShiftAndAviWithout) {
  if (!haveFfmpeg()) GTEST_SKIP() << "no ffprobe or ffmpeg";
  struct Case {
    std::vector<int> keys;  // held with the click
    int passes;
    bool planted;           // a file already has the movie's name
    const char* name;
    const char* probed;
  };
  const Case cases[] = {
      {{42}, 30, false, "v10.mp4", "h264,1280,720,yuv420p,25/1,30\n"},
      {{54}, 3, false, "v10.mp4", "h264,1280,720,yuv420p,25/1,3\n"},
      {{42}, 2, true, "v10_2.mp4", "h264,1280,720,yuv420p,25/1,2\n"},
      {{}, 2, false, "v10.avi", "rawvideo,1280,720,bgr24,1021/25,2\n"},
      {{42}, 0, false, "v10.mp4", nullptr},  // nothing to play: no file
  };
  for (const Case& c : cases) {
    freshProgram();
    for (const char* n : {"v10.mp4", "v10_2.mp4", "v10.avi"}) std::filesystem::remove(at(n));
    if (c.planted) std::ofstream(at("v10.mp4")) << "earlier";
    loop.stepCount = 10;
    scene.renderEveryStep = 0;
    recordPasses(c.keys, c.passes);
    EXPECT_EQ(loop.movieRecording, 0) << c.name;
    EXPECT_EQ(scene.renderEveryStep, 1) << c.name;
    EXPECT_EQ(movieFrameCount, c.passes) << c.name;
    if (c.probed == nullptr) {
      EXPECT_EQ(sizeOf(c.name), -1);
      EXPECT_EQ(statusShown, "The movie v10.mp4 had no frames and was removed");
      continue;
    }
    EXPECT_EQ(probe(at(c.name)), c.probed) << c.name;
    EXPECT_EQ(decodeErrors(at(c.name)), "") << c.name;
    bool fragments = false, index = false;  // a plain MP4 has one index and no fragments
    for (const auto& box : topBoxes(at(c.name))) fragments |= box.first == "moof", index |= box.first == "moov";
    EXPECT_FALSE(fragments) << c.name;
    EXPECT_EQ(index, c.keys.size() > 0) << c.name;
    EXPECT_EQ(sizeOf(std::string(c.name) + ".tmp"), -1) << c.name;
    EXPECT_EQ(pagePixelsOf(visiblePage())[35 * kScreenWidth + 1227], 0xD4D0C8u) << "indicator erased";
  }
}

TEST_F(FilesTest, AfterAnMp4TheAviRecorderWritesAviFramesAgain) {
  loop.stepCount = 10;
  recordPasses({42}, 2);  // Shift held with the click: an MP4
  ASSERT_EQ(loop.movieRecording, 0);
  const long long mp4 = sizeOf("v10.mp4");
  ASSERT_GT(mp4, 0);
  // A recording started straight through the AVI recorder, carried on by the main loop.
  movieFileName = "after.avi";
  startMovie();
  ASSERT_EQ(loop.movieRecording, 1);
  for (int i = 0; i < 3; ++i) mainLoopPass();
  stopMovie();
  EXPECT_EQ(movieFrameCount, 3);
  constexpr long long kFrame = 2764800;  // pixel bytes of one AVI frame
  EXPECT_EQ(sizeOf("after.avi"), 2048 + 3 * (kFrame + 8) + 8 + 16 * 3);
  EXPECT_EQ(sizeOf("v10.mp4"), mp4) << "the MP4 is left as it was";
}

TEST_F(FilesTest, Mp4FrameDecodesToThePaintedView) {
  if (!haveFfmpeg()) GTEST_SKIP() << "no ffprobe or ffmpeg";
  placeWaveScene();
  loop.stepCount = 3;
  std::vector<Image> frames;
  recordPasses({42}, 120, &frames);
  const std::string raw = at("frame.rgb");
  testing::runOutput("ffmpeg -v error -y -i '" + at("v3.mp4") + "' -vf select='eq(n\\,117)' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readWholeFile(raw, rgb));
  ASSERT_EQ(rgb.size(), 1280u * 720u * 3u);
  // Mean absolute difference per channel over the pixels the waves have
  // reached (those unlike the resting field), so a plain field cannot hide a fault.
  const uint32_t rest = frames[117].pixels[0] & 0xFFFFFF;
  double diff[3] = {0, 0, 0};
  long lit = 0;
  for (size_t i = 0; i < 1280u * 720u; ++i) {
    const uint32_t c = frames[117].pixels[i] & 0xFFFFFF;
    if (c == rest) continue;
    ++lit;
    for (int k = 0; k < 3; ++k) diff[k] += std::abs(int(rgb[3 * i + size_t(k)]) - int((c >> (16 - 8 * k)) & 0xFF));
  }
  ASSERT_GT(lit, 50000);
  for (int k = 0; k < 3; ++k) EXPECT_LT(diff[k] / double(lit), 7.0) << "channel " << k;
}

// Records an MP4 through the toolbar and the main loop while files may
// grow only to a size: writes beyond it fail (EFBIG), as on a full disk.
void recordMp4WithFileLimit(rlim_t limit, int passes) {
  runWithFileSizeLimit(limit, [&] { recordPasses({42}, passes); });
}

TEST_F(FilesTest, Mp4CutOffByAFullDiskKeepsItsWholeFragmentsAndPlays) {
  if (!haveFfmpeg()) GTEST_SKIP() << "no ffprobe or ffmpeg";
  // A whole recording first, to learn where its fragments end: header
  // (ftyp, moov), then moof + mdat for each second of 25 frames.
  placeWaveScene();
  loop.stepCount = 1;
  mp4PlainAtStop = 0;
  recordPasses({42}, 100);
  mp4PlainAtStop = 1;
  std::vector<long long> ends;  // end of the header, then of each fragment
  for (const auto& [type, end] : topBoxes(at("v1.mp4")))
    if (type == "moov" || type == "mdat") ends.push_back(end);
  ASSERT_EQ(ends.size(), 5u) << "header and four fragments of 25 frames";
  // The encoder holds some frames back, so a fragment goes out a second or
  // so after its last frame: the last two only at the stop.
  struct Case {
    long long limit;  // bytes a file may reach
    long long size;   // what is kept, -1 none
    int frames;
    const char* said;
  };
  const Case cases[] = {
      {ends[0] + 100, -1, 0, "The movie was stopped: %s could not be written; it had no whole frame and was removed"},
      {(ends[1] + ends[2]) / 2, ends[1], 25, "The movie was stopped: %s could not be written; it keeps 25 whole frames"},
      {ends[4] - 1, ends[3], 75, "The movie %s could not be completed; it keeps 75 whole frames"},
  };
  for (const Case& c : cases) {
    freshProgram();
    placeWaveScene();
    loop.stepCount = 100 + c.frames;
    std::string name = std::to_string(loop.stepCount);
    name = "v" + name + ".mp4";
    recordMp4WithFileLimit(rlim_t(c.limit), 100);
    EXPECT_EQ(loop.movieRecording, 0) << c.limit;
    EXPECT_EQ(sizeOf(name), c.size) << c.limit;
    char said[200];
    std::snprintf(said, sizeof said, c.said, name.c_str());
    EXPECT_EQ(statusShown, said) << c.limit;
    EXPECT_EQ(pagePixelsOf(visiblePage())[35 * kScreenWidth + 1227], 0xD4D0C8u) << "indicator erased";
    if (c.frames == 0) continue;
    EXPECT_EQ(probe(at(name)), "h264,1280,720,yuv420p,25/1," + std::to_string(c.frames) + "\n") << c.limit;
    EXPECT_EQ(decodeErrors(at(name)), "") << c.limit;
  }
}

TEST_F(FilesTest, MovieWriterIsChosenByTheExtension) {
  const struct {
    const char* name;
    bool taken;
  } cases[] = {{"run.mp4", true}, {"RUN.MP4", true}, {"run.avi", true}, {"run.Avi", true},
               {"run.mov", false}, {"mp4", false}, {"run", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(movieFormatProblem(c.name).empty(), c.taken) << c.name;
    if (!c.taken) {
      EXPECT_FALSE(startMovieFile(c.name)) << c.name;
    }
  }
  EXPECT_EQ(loop.movieRecording, 0);
}

}  // namespace
}  // namespace kelp
