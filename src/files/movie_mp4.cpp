// The MP4 recorder. Frames are converted from the page's 0x00RRGGBB pixels
// to yuv420p (BT.709, limited range, tagged so) and encoded with x264 at a
// key frame every second. While recording, the file is a fragmented MP4: a
// header that lists no samples, then one fragment per second, each cut just
// before a key frame and sent out to the disk before the next begins. So
// whatever happens later, the file up to its last whole fragment plays: a
// write error (a full disk) or an encoder error cuts it back there, ends
// the recording and says how many frames it keeps. A clean stop rewrites
// the movie as a plain MP4 into a second temporary file, the form every
// player and presentation program reads. The file is written under a
// temporary name of this process and takes its own name (or the next free
// one, never replacing a file) only once it is whole.
#include "files/movie_mp4.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "core/loop.h"
#include "files/movie.h"
#include "platform/platform.h"
#include "render/status.h"

namespace kelp {

int mp4FramesPerSecond = 25;  // frames per second
int mp4Quality = 20;          // x264 crf
int mp4PlainAtStop = 1;       // 0 or 1

namespace {

// A file a muxer writes through the file service.
struct MuxerFile {
  int file = -1;          // handle, -1 when none
  uint64_t position = 0;  // where the muxer's next byte goes
  uint64_t size = 0;      // bytes the muxer has written so far
  bool failed = false;    // a write to the file failed
};

// The open recording: encoder, muxer, their file and how much of it is whole.
struct Mp4Recording {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVIOContext* io = nullptr;
  MuxerFile out;             // the movie file, under its temporary name
  std::string temporary;     // that name
  uint64_t wholeEnd = 0;     // end of the last fragment that reached the disk
  long wholeFrames = 0;      // frames in the fragments before wholeEnd
  long packets = 0;          // encoded frames handed to the muxer
  long framesSent = 0;       // frames handed to the encoder
};

Mp4Recording rec;

}  // namespace

// Name of the MP4 movie started at a step.
std::string mp4NameForStep(long step) {
  char name[40];
  std::snprintf(name, sizeof name, "v%ld.mp4", step);
  return name;
}

// Erases the recording indicator: its disc in the panel colour.
static void eraseIndicator() {
  fillCircle(1227, 35, 8, 0xD4D0C8);
  markScreenDirty();
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using MuxerBytes = const uint8_t*;
#else
using MuxerBytes = uint8_t*;
#endif

// Writes the muxer's bytes at its position in its file.
static int writeMuxerBytes(void* opaque, MuxerBytes bytes, int count) {
  MuxerFile& f = *static_cast<MuxerFile*>(opaque);
  if (f.failed || !fileWrite(f.file, f.position, bytes, size_t(count))) {
    f.failed = true;
    return AVERROR(EIO);
  }
  f.position += uint64_t(count);
  f.size = std::max(f.size, f.position);
  return count;
}

// Moves the muxer's position in its file, or tells the size written.
static int64_t seekMuxer(void* opaque, int64_t offset, int whence) {
  MuxerFile& f = *static_cast<MuxerFile*>(opaque);
  if (whence & AVSEEK_SIZE) return int64_t(f.size);
  whence &= ~AVSEEK_FORCE;
  int64_t at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? int64_t(f.position) + offset
             : whence == SEEK_END ? int64_t(f.size) + offset : -1;
  if (at < 0) return AVERROR(EINVAL);
  f.position = uint64_t(at);
  return at;
}

// Makes an MP4 muxer that writes into a file through the file service.
static bool openFileMuxer(AVFormatContext*& format, AVIOContext*& io, MuxerFile& out) {
  if (avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0) return false;
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return false;
  io = avio_alloc_context(buffer, kBufferBytes, 1, &out, nullptr, writeMuxerBytes, seekMuxer);
  if (io == nullptr) {
    av_free(buffer);
    return false;
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return true;
}

// Frees a muxer made by openFileMuxer.
static void freeFileMuxer(AVFormatContext*& format, AVIOContext*& io) {
  if (format != nullptr) avformat_free_context(format);
  format = nullptr;
  if (io != nullptr) {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
}

// Sends a muxer's gathered bytes to the disk; false when some did not get there.
static bool sendOut(AVIOContext* io, MuxerFile& out) {
  avio_flush(io);
  if (!fileFlush(out.file)) out.failed = true;
  return !out.failed && io->error == 0;
}

// Opens x264 for frames of a size; false when there is no H.264 encoder.
static bool openEncoder(int width, int height) {
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (h264 == nullptr) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (h264 == nullptr || (rec.codec = avcodec_alloc_context3(h264)) == nullptr) return false;
  AVCodecContext* c = rec.codec;
  const int fps = std::clamp(mp4FramesPerSecond, 1, 240);
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->gop_size = fps;  // a key frame, and so a fragment, every second
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MP4 keeps the parameter sets in its header
  av_opt_set(c->priv_data, "preset", "veryfast", 0);
  av_opt_set(c->priv_data, "crf", std::to_string(std::clamp(mp4Quality, 0, 51)).c_str(), 0);
  return avcodec_open2(c, h264, nullptr) >= 0;
}

// Prepares the page-to-yuv420p conversion and the frame it fills.
static bool openConverter(int width, int height) {
  rec.scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (rec.scaler == nullptr) return false;
  sws_setColorspaceDetails(rec.scaler, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                           0, 1 << 16, 1 << 16);
  rec.frame = av_frame_alloc();
  rec.packet = av_packet_alloc();
  if (rec.frame == nullptr || rec.packet == nullptr) return false;
  rec.frame->format = AV_PIX_FMT_YUV420P;
  rec.frame->width = width;
  rec.frame->height = height;
  return av_frame_get_buffer(rec.frame, 0) >= 0;
}

// Sets up the fragmenting MP4 muxer writing through the file service.
static bool openMuxer() {
  if (!openFileMuxer(rec.format, rec.io, rec.out)) return false;
  rec.stream = avformat_new_stream(rec.format, nullptr);
  if (rec.stream == nullptr || avcodec_parameters_from_context(rec.stream->codecpar, rec.codec) < 0) return false;
  rec.stream->time_base = rec.codec->time_base;
  rec.stream->avg_frame_rate = rec.codec->framerate;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_custom+empty_moov+default_base_moof", 0);
  const int written = avformat_write_header(rec.format, &options);
  av_dict_free(&options);
  return written >= 0;
}

// Ends the fragment of the frames muxed so far and sends it to the disk.
static bool cutFragment() {
  if (rec.packets > rec.wholeFrames && av_write_frame(rec.format, nullptr) < 0) return false;
  if (!sendOut(rec.io, rec.out)) return false;
  rec.wholeEnd = rec.out.position;
  rec.wholeFrames = rec.packets;
  return true;
}

// Frees the encoder, the muxer and the conversion.
static void freeRecording() {
  freeFileMuxer(rec.format, rec.io);
  avcodec_free_context(&rec.codec);
  sws_freeContext(rec.scaler);
  av_frame_free(&rec.frame);
  av_packet_free(&rec.packet);
  rec = Mp4Recording{};
}

// Cuts the file back to its whole fragments, closes it and ends the
// recording; the frames kept become movieFrameCount. A file left with no
// frame would play nothing and is removed.
static void closeAtWholeFragments() {
  if (rec.out.file >= 0) {
    if (!fileTruncate(rec.out.file, rec.wholeEnd)) rec.wholeFrames = 0;
    fileClose(rec.out.file);
    if (rec.wholeFrames > 0 && !fileTakeFreeName(rec.temporary, movieFileName)) rec.wholeFrames = 0;
    if (rec.wholeFrames > 0) movieFilesNamed.push_back(movieFileName);
    fileRemove(rec.temporary);
  }
  movieFrameCount = int(rec.wholeFrames);
  freeRecording();
  loop.movieRecording = 0;
  eraseIndicator();
}

// Opens movieFileName (or the next free name of its step) and writes the header.
bool startMp4Movie() {
  loop.movieRecording = 1;
  movieX = std::abs(movieX);
  movieY = std::abs(movieY);
  movieWidth = std::abs(movieWidth) & ~1;  // yuv420p needs even sizes: the odd last column or row is left out
  movieHeight = std::abs(movieHeight) & ~1;
  movieOutOfScreen = movieX + movieWidth > screenWidth() || movieY + movieHeight > screenHeight() ? 1 : 0;
  movieFrameCount = 0;
  freeRecording();
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are of no use on the terminal
  movieFilesNamed.clear();
  rec.temporary = temporaryPathOf(movieFileName);  // named once complete, never replacing a file
  rec.out.file = fileCreateTemporary(rec.temporary);
  const bool opened = rec.out.file >= 0 && movieWidth > 0 && movieHeight > 0 && openEncoder(movieWidth, movieHeight) &&
                      openConverter(movieWidth, movieHeight) && openMuxer() && cutFragment();
  if (opened) return true;
  if (rec.out.file >= 0) {
    fileClose(rec.out.file);
    fileRemove(rec.temporary);  // nothing of it is worth keeping
  }
  freeRecording();
  loop.movieRecording = 0;
  eraseIndicator();
  showMessage("The movie " + movieFileName + " could not be created");
  return false;
}

// Hands the encoder's finished packets to the muxer, cutting a fragment
// before each key frame; false on an encoder or write error.
static bool muxPackets() {
  for (;;) {
    const int got = avcodec_receive_packet(rec.codec, rec.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    if ((rec.packet->flags & AV_PKT_FLAG_KEY) != 0 && !cutFragment()) {
      av_packet_unref(rec.packet);
      return false;
    }
    av_packet_rescale_ts(rec.packet, rec.codec->time_base, rec.stream->time_base);
    rec.packet->stream_index = rec.stream->index;
    const int muxed = av_write_frame(rec.format, rec.packet);
    av_packet_unref(rec.packet);
    if (muxed < 0 || rec.out.failed) return false;
    ++rec.packets;
  }
}

// What a movie cut back to its whole fragments kept, for the status line.
static std::string keptText() {
  if (movieFrameCount == 0) return "; it had no whole frame and was removed";
  return "; it keeps " + std::to_string(movieFrameCount) + " whole frames";
}

// Ends the recording after an error, keeping the whole fragments, and says so.
static void stopAfterError() {
  const bool writing = rec.out.failed || (rec.io != nullptr && rec.io->error != 0);
  closeAtWholeFragments();
  const std::string name = movieFileName;  // the name it took
  showMessage("The movie was stopped: " + name + (writing ? " could not be written" : " could not be encoded") +
              keptText());
}

// Encodes the visible view as the next frame.
void recordMp4Frame() {
  if (loop.movieRecording != 1 || movieOutOfScreen == 1 || rec.out.file < 0) return;
  const uint32_t* page = pagePixelsOf(visiblePage()) + size_t(movieY) * size_t(screenWidth()) + size_t(movieX);
  const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(page)};
  const int strides[1] = {screenWidth() * 4};
  const bool converted = av_frame_make_writable(rec.frame) >= 0 &&
                         sws_scale(rec.scaler, planes, strides, 0, movieHeight, rec.frame->data, rec.frame->linesize) > 0;
  rec.frame->pts = rec.framesSent++;
  if (!converted || avcodec_send_frame(rec.codec, rec.frame) < 0 || !muxPackets()) stopAfterError();
}

// Copies every packet of an opened movie into a muxer; false on an error.
static bool copyPackets(AVFormatContext* in, AVFormatContext* format, AVStream* stream) {
  AVPacket* packet = av_packet_alloc();
  bool ok = packet != nullptr;
  while (ok && av_read_frame(in, packet) >= 0) {
    av_packet_rescale_ts(packet, in->streams[0]->time_base, stream->time_base);
    packet->stream_index = 0;
    packet->pos = -1;
    ok = av_write_frame(format, packet) >= 0;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return ok;
}

// Writes the movie of an opened fragmented file as a plain MP4 into a muxer's file.
static bool writePlainMovie(AVFormatContext* in, MuxerFile& out) {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  bool ok = openFileMuxer(format, io, out);
  AVStream* stream = ok ? avformat_new_stream(format, nullptr) : nullptr;
  ok = stream != nullptr && avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar) >= 0;
  if (ok) {
    stream->codecpar->codec_tag = 0;
    stream->time_base = in->streams[0]->time_base;
    stream->avg_frame_rate = in->streams[0]->avg_frame_rate;
  }
  ok = ok && avformat_write_header(format, nullptr) >= 0 && copyPackets(in, format, stream);
  ok = ok && av_write_trailer(format) >= 0 && sendOut(io, out);
  freeFileMuxer(format, io);
  return ok;
}

// Rewrites a finished fragmented movie as a plain MP4, with one index after
// its frames, which every player reads, into a second temporary file; its
// name, or "" when there was no room for it (the fragmented file serves then).
static std::string flattenMovie(const std::string& fragmented) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, fragmented.c_str(), nullptr, nullptr) < 0) return "";
  bool ok = avformat_find_stream_info(in, nullptr) >= 0 && in->nb_streams == 1;
  const std::string temporary = temporaryPathOf(movieFileName, 'b');
  MuxerFile out;
  out.file = ok ? fileCreateTemporary(temporary) : -1;
  ok = out.file >= 0 && writePlainMovie(in, out);
  if (out.file >= 0 && !fileClose(out.file)) ok = false;
  avformat_close_input(&in);
  if (!ok) fileRemove(temporary);
  return ok ? temporary : "";
}

// Encodes what the encoder still holds, completes the file and gives it its
// name (the first free one) as a plain MP4, or as it is when that cannot be made.
bool finishMp4Movie() {
  if (rec.out.file < 0) {
    loop.movieRecording = 0;
    eraseIndicator();
    return false;
  }
  presentScreen();
  bool complete = avcodec_send_frame(rec.codec, nullptr) >= 0 && muxPackets() && cutFragment();
  complete = complete && av_write_trailer(rec.format) >= 0 && sendOut(rec.io, rec.out);
  if (!complete) {
    closeAtWholeFragments();
    showMessage("The movie " + movieFileName + " could not be completed" + keptText());
    return false;
  }
  complete = fileClose(rec.out.file);
  movieFrameCount = int(rec.packets);
  const std::string fragmented = rec.temporary;
  freeRecording();
  loop.movieRecording = 0;
  eraseIndicator();
  if (movieFrameCount == 0) {  // nothing to play: not worth a file
    fileRemove(fragmented);
    showMessage("The movie " + movieFileName + " had no frames and was removed");
    return complete;
  }
  const std::string plain = complete && mp4PlainAtStop == 1 ? flattenMovie(fragmented) : "";
  const std::string& done = plain.empty() ? fragmented : plain;
  if (complete && fileTakeFreeName(done, movieFileName)) movieFilesNamed.push_back(movieFileName);
  else complete = false;
  if (!plain.empty()) fileRemove(plain);  // left only when it could not be named
  fileRemove(fragmented);
  return complete;
}

// Closes the open recording and removes its file, which never got its name.
void abandonMp4Movie() {
  if (rec.out.file >= 0) {
    fileClose(rec.out.file);
    fileRemove(rec.temporary);
  }
  freeRecording();
  loop.movieRecording = 0;
  eraseIndicator();
}

}  // namespace kelp
