// FFmpeg's contexts are C objects with their own release functions; each is held by a small
// owner here so that every early return of a failed step leaves nothing open and no temporary
// file behind. The movie's bytes go to the file through a descriptor of our own rather than
// FFmpeg's file protocol, so that each piece is handed to the system the moment it is cut and
// a full disk is told apart from other failures.
#include "platform/sim/media/ffmpeg_movies.h"

#include "core/movie_boxes.h"
#include "platform/sim/media/banded_converter.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace moxel::sim {

struct FfmpegMovies::Pipeline {
  // One frame taken and not yet converted.
  struct Job {
    Image frame;
    Rect source;
    std::int64_t pts = 0;
    bool key = false;
  };
  // One picture converted and not yet sent to the encoder: the slot whose planes hold it.
  struct Converted {
    int slot = 0;
    std::int64_t pts = 0;
    bool key = false;
  };
  std::mutex mutex;
  // Told when a job is queued, converted or encoded, the hold changes or the workers are to stop.
  std::condition_variable changed;
  std::deque<Job> jobs;
  std::deque<Converted> converted;
  // How many pictures waiting for (or in) the encoder each slot's planes stand for; a slot is
  // converted into only when nothing waits for it.
  std::array<int, FfmpegMovies::convertedFrames> waiting{};
  // The converter has taken a job and not yet handed its picture on.
  bool converting = false;
  // The encoder has taken a picture and not yet encoded it.
  bool encoding = false;
  // The converter has stopped; the encoder stops once it has sent what is converted.
  bool converterDone = false;
  bool held = false;
  bool stopping = false;
  std::optional<MovieError> failure;
};

namespace {

namespace fs = std::filesystem;
using Job = FfmpegMovies::Pipeline::Job;
using Converted = FfmpegMovies::Pipeline::Converted;

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct InputClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

constexpr std::string_view kPartialSuffix = ".partial";

// A fresh name beside the destination, ".NAME.NUMBER.partial", claimed exclusively so two
// recordings never share one; the open file's descriptor comes with it, for reading back too.
struct ClaimedFile {
  fs::path path;
  int fd = -1;
};
std::optional<ClaimedFile> claimTemporary(const fs::path& destination) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto candidate = destination.parent_path() /
                           ("." + destination.filename().string() + "." +
                            std::to_string(random() % 1000000) + std::string(kPartialSuffix));
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return ClaimedFile{candidate, fd};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The destination a temporary name stands for; absent when the name is not one of ours.
std::optional<std::string> destinationOf(std::string_view name) {
  if (name.size() <= 1 + kPartialSuffix.size() || name.front() != '.' ||
      !name.ends_with(kPartialSuffix)) {
    return std::nullopt;
  }
  name.remove_prefix(1);
  name.remove_suffix(kPartialSuffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  for (const char c : name.substr(dot + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(name.substr(0, dot));
}

// The writer's file as libavformat sees it. Every byte goes straight to the descriptor: what
// the muxer has flushed is the system's, whatever becomes of this process next.
struct MovieFile {
  int fd = -1;
  // Bytes the disk still takes; negative: as many as it has. Set by the test control only.
  std::int64_t room = -1;
  bool diskFull = false;
};

int writeToFile(void* opaque, std::uint8_t* bytes, int size) {
  auto* file = static_cast<MovieFile*>(opaque);
  int left = size;
  while (left > 0) {
    std::int64_t chunk = left;
    if (file->room >= 0) chunk = std::min(chunk, file->room);
    if (chunk == 0) {
      file->diskFull = true;
      return AVERROR(ENOSPC);
    }
    const ssize_t written = ::write(file->fd, bytes, std::size_t(chunk));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) file->diskFull = true;
      return AVERROR(errno);
    }
    if (file->room >= 0) file->room -= written;
    bytes += written;
    left -= int(written);
  }
  return size;
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<MovieFile*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(file->fd, &status) == 0 ? std::int64_t(status.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(file->fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : std::int64_t(at);
}

// Cuts the file back to the boxes written whole; false when that leaves no fragment and no
// finished index, or the file cannot be read or cut.
bool cutToWholeBoxes(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const auto size = std::uint64_t(status.st_size);
  const MovieBoxScan scan =
      scanMovieBoxes(size, [fd](std::uint64_t offset, std::uint8_t* into, std::size_t length) {
        const ssize_t got = ::pread(fd, into, length, off_t(offset));
        return got < 0 ? std::size_t(0) : std::size_t(got);
      });
  if (scan.wholeBytes == 0) return false;
  return scan.wholeBytes == size || ::ftruncate(fd, off_t(scan.wholeBytes)) == 0;
}

// Colour tags and conversion coefficients agree: BT.709 in video range.
void setBt709(SwsContext* sws, bool fromRgb) {
  int* inverse = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                               &saturation) < 0) {
    return;
  }
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  if (fromRgb) {
    sws_setColorspaceDetails(sws, inverse, 1, bt709, 0, brightness, contrast, saturation);
  } else {
    sws_setColorspaceDetails(sws, bt709, 0, table, 1, brightness, contrast, saturation);
  }
}

std::optional<MoviePoster> readFrame(const fs::path& movie, double atSeconds, int maxSide);

class FfmpegMovieWriter final : public MovieWriter {
 public:
  FfmpegMovieWriter(fs::path destination, ClaimedFile temporary, MovieFormat format,
                    FfmpegMovies::WriterControls controls, FfmpegMovies::Handover handover,
                    std::shared_ptr<FfmpegMovies::Pipeline> pipeline)
      : destination_(std::move(destination)),
        temporary_(std::move(temporary.path)),
        format_(format),
        controls_(controls),
        handover_(handover),
        pipeline_(std::move(pipeline)) {
    file_.fd = temporary.fd;
  }

  // What a crash would leave: the pieces already handed to the system stay in the file, and
  // whatever the muxer and the encoder still held is gone. The frames already taken are
  // encoded first, so that what is left depends on the frames alone, not on how far the
  // workers had come.
  ~FfmpegMovieWriter() override {
    stopWorker(true);
    closeOutput();
  }
  FfmpegMovieWriter(const FfmpegMovieWriter&) = delete;
  FfmpegMovieWriter& operator=(const FfmpegMovieWriter&) = delete;

  std::optional<MovieError> open() {
    if (avformat_alloc_output_context2(&output_, nullptr, "mov", temporary_.c_str()) < 0 ||
        !output_) {
      return MovieError{"can't make a QuickTime movie"};
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return MovieError{"no H.264 encoder"};
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) return MovieError{"no H.264 encoder"};
    auto* c = codec_.get();
    c->width = format_.width;
    c->height = format_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, format_.timescale};
    c->framerate = AVRational{format_.framesPerSecond, 1};
    c->bit_rate = format_.averageBitRate;
    c->profile = FF_PROFILE_H264_HIGH;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->gop_size = static_cast<int>(format_.framesPerSecond * FfmpegMovies::pieceSeconds);
    c->thread_count = FfmpegMovies::encoderThreads;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", FfmpegMovies::encoderPreset, 0);
    av_opt_set(c->priv_data, "profile", "high", 0);
    av_opt_set(c->priv_data, "x264-params", FfmpegMovies::encoderOptions, 0);
    // A picture forced to be a key frame starts a piece that decodes on its own.
    av_opt_set(c->priv_data, "forced-idr", "1", 0);
    if (const int error = avcodec_open2(c, codec, nullptr); error < 0) {
      return MovieError{"the encoder refused the format: " + avError(error)};
    }
    stream_ = avformat_new_stream(output_, nullptr);
    if (!stream_) return MovieError{"can't add a video track"};
    stream_->time_base = c->time_base;
    avcodec_parameters_from_context(stream_->codecpar, c);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return MovieError{"out of memory"};
    output_->pb =
        avio_alloc_context(buffer, kIoBufferBytes, 1, &file_, nullptr, writeToFile, seekInFile);
    if (!output_->pb) {
      av_free(buffer);
      return MovieError{"out of memory"};
    }
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "video_track_timescale", format_.timescale, 0);
    // Pieces ("fragments"), each cut at a key frame, after an index that names the track alone:
    // a file cut after any piece plays up to it.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int error = avformat_write_header(output_, &options);
    av_dict_free(&options);
    if (error < 0) return MovieError{"can't start the movie: " + avError(error)};
    if (!flushToFile()) return failure().value_or(MovieError{"can't start the movie"});
    packet_.reset(av_packet_alloc());
    if (!packet_) return MovieError{"out of memory"};
    // Converting and encoding in turn, as the caller does, or as the workers do when each frame
    // waits for the one before, needs one picture's planes; workers that take frames ahead need
    // more, which the next frame is converted into while the encoder takes the one before.
    const bool inTurn = handover_ == FfmpegMovies::Handover::onCaller ||
                        handover_ == FfmpegMovies::Handover::lockstep;
    const std::size_t slots = inTurn ? 1 : FfmpegMovies::convertedFrames;
    for (std::size_t i = 0; i < slots; ++i) {
      FramePtr& slot = slots_[i];
      slot.reset(av_frame_alloc());
      if (!slot) return MovieError{"out of memory"};
      slot->format = c->pix_fmt;
      slot->width = c->width;
      slot->height = c->height;
      slot->color_primaries = c->color_primaries;
      slot->color_trc = c->color_trc;
      slot->colorspace = c->colorspace;
      slot->color_range = c->color_range;
      if (av_frame_get_buffer(slot.get(), 0) < 0) return MovieError{"out of memory"};
      // Touched now, while the recording starts, so that the first frames do not wait for the
      // system to hand the planes' memory over page by page.
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? slot->height : slot->height / 2;
        std::memset(slot->data[plane], 0, std::size_t(slot->linesize[plane]) * std::size_t(rows));
      }
    }
    converter_.emplace(
        format_.width, format_.height,
        handover_ == FfmpegMovies::Handover::onCaller ? 1 : FfmpegMovies::conversionThreads);
    if (handover_ != FfmpegMovies::Handover::onCaller) {
      encoder_ = std::thread([this] { encodeConverted(); });
      converterThread_ = std::thread([this] { convertJobs(); });
    }
    return std::nullopt;
  }

  AppendResult append(const Image& frame, Rect source, double presentationSeconds) override {
    if (finished_ || failure()) return AppendResult::failed;
    if (frame.isNull()) return fail("an empty frame");
    const std::int64_t pts = std::llround(presentationSeconds * format_.timescale);
    if (lastPts_ && pts <= *lastPts_) return AppendResult::skipped;
    // A key frame at least every piece's length of movie time, however the ticks fell, so a
    // crash never costs more than that.
    const bool key = !lastKeyPts_ || pts - *lastKeyPts_ >= std::llround(FfmpegMovies::pieceSeconds *
                                                                        format_.timescale);
    Job job{frame, source, pts, key};
    if (handover_ == FfmpegMovies::Handover::onCaller) {
      if (!encode(job)) return AppendResult::failed;
    } else {
      const bool lockstep = handover_ == FfmpegMovies::Handover::lockstep;
      const auto idle = [this] {
        const auto& p = *pipeline_;
        return p.held || (p.jobs.empty() && !p.converting && p.converted.empty() && !p.encoding);
      };
      const auto room = [this] {
        return pipeline_->held || pipeline_->failure ||
               pipeline_->jobs.size() < std::size_t(FfmpegMovies::queuedFrames);
      };
      std::unique_lock lock(pipeline_->mutex);
      if (lockstep) pipeline_->changed.wait(lock, idle);
      if (handover_ == FfmpegMovies::Handover::waitForRoom) pipeline_->changed.wait(lock, room);
      if (pipeline_->failure) return AppendResult::failed;
      if (pipeline_->jobs.size() >= std::size_t(FfmpegMovies::queuedFrames)) {
        return AppendResult::notReady;
      }
      pipeline_->jobs.push_back(std::move(job));
      pipeline_->changed.notify_all();
      // Done before the caller goes on, so the movie never depends on how far the workers came.
      if (lockstep) {
        pipeline_->changed.wait(lock, idle);
        // As the caller's own encoding would have said at once.
        if (pipeline_->failure) return AppendResult::failed;
      }
    }
    lastPts_ = pts;
    if (key) lastKeyPts_ = pts;
    ++framesWritten_;
    return AppendResult::appended;
  }

  std::int64_t framesWritten() const override { return framesWritten_; }
  std::optional<MovieError> failure() const override {
    std::lock_guard lock(pipeline_->mutex);
    return pipeline_->failure;
  }

  std::optional<MovieError> finish() override {
    if (finished_) return MovieError{"finished already"};
    finished_ = true;
    stopWorker(true);
    if (!failure() && framesWritten_ == 0) {
      fail("no frames");
      closeOutput();
      ::unlink(temporary_.c_str());
      return failure();
    }
    if (!failure()) {
      if (avcodec_send_frame(codec_.get(), nullptr) < 0) {
        fail("the encoder failed to finish");
      } else if (drain()) {
        fillDiskIfDue();
        if (const int error = av_write_trailer(output_); error < 0) {
          fail(file_.diskFull ? std::string("disk full")
                              : "can't finish the movie: " + avError(error));
        } else {
          flushToFile();
        }
      }
    }
    if (auto failed = failure()) {
      // What reached the disk whole is the movie; a piece cut off by the failure is not.
      const bool kept = cutToWholeBoxes(file_.fd);
      closeOutput();
      if (!kept || !salvageable(temporary_)) {
        ::unlink(temporary_.c_str());
        return failed;
      }
    } else {
      closeOutput();
    }
    if (controls_.halt == FfmpegMovies::Halt::beforeFinalLink) return MovieError{"halted"};
    // link refuses an existing name, so a movie never replaces another file. A movie that
    // cannot be put in place stays under its temporary name, where the next start finds it.
    if (::link(temporary_.c_str(), destination_.c_str()) != 0) {
      return MovieError{"can't save " + destination_.string() + ": " +
                        std::generic_category().message(errno) + "; kept as " +
                        temporary_.string()};
    }
    if (controls_.halt == FfmpegMovies::Halt::afterFinalLink) return MovieError{"halted"};
    ::unlink(temporary_.c_str());
    return std::nullopt;
  }

  void cancel() override {
    stopWorker(false);
    closeOutput();
    finished_ = true;
    ::unlink(temporary_.c_str());
  }

  // Whether a frame of the file decodes.
  static bool salvageable(const fs::path& movie);

 private:
  AppendResult fail(std::string why) {
    std::lock_guard lock(pipeline_->mutex);
    if (!pipeline_->failure) pipeline_->failure = MovieError{std::move(why)};
    return AppendResult::failed;
  }

  // Converts and encodes one frame in append, when there are no workers.
  bool encode(const Job& job) {
    if (!isRepeat(job) && !convert(job, 0)) return false;
    return send({0, job.pts, job.key});
  }

  // A still screen comes as the same picture tick after tick, over the same area; its planes
  // are those of the picture converted last already.
  bool isRepeat(const Job& job) const {
    return lastSlot_ >= 0 && job.frame.sharesPixelsWith(converted_) &&
           job.source == convertedSource_;
  }

  // Converts the job's picture into the planes of `slot`, which nothing waits for.
  bool convert(const Job& job, int slot) {
    AVFrame* planes = slots_[std::size_t(slot)].get();
    // The encoder copies what it is sent and keeps no reference once its packets are taken;
    // should it hold one all the same, the slot gets planes of its own.
    if (av_frame_make_writable(planes) < 0) return fail("out of memory"), false;
    // Resampled from exactly where the area lies, so a moving view glides instead of snapping
    // from pixel to pixel.
    converter_->convert(job.frame, job.source,
                        {planes->data[0], planes->linesize[0], planes->data[1], planes->linesize[1],
                         planes->data[2], planes->linesize[2]});
    // Kept so that its pixels can't be drawn over while the planes stand for them.
    converted_ = job.frame;
    convertedSource_ = job.source;
    lastSlot_ = slot;
    return true;
  }

  // Sends a converted picture to the encoder and writes the packets it has ready.
  bool send(const Converted& picture) {
    AVFrame* frame = slots_[std::size_t(picture.slot)].get();
    frame->pts = picture.pts;
    frame->pict_type = picture.key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (const int error = avcodec_send_frame(codec_.get(), frame); error < 0) {
      return fail("the encoder failed: " + avError(error)), false;
    }
    return drain();
  }

  // The slot a job's picture goes into: the last one converted when it is the same picture over
  // the same area, else one nothing waits for; absent while every slot is waited for.
  std::optional<int> slotFor(const Job& job) const {
    if (isRepeat(job)) return lastSlot_;
    for (std::size_t i = 0; i < pipeline_->waiting.size(); ++i) {
      if (slots_[i] && pipeline_->waiting[i] == 0) return int(i);
    }
    return std::nullopt;
  }

  // The converting worker: takes the queue's frames in order and converts each into a slot
  // nothing waits for, so that the next frame is converted while the encoder takes the one
  // before. After a failure it only empties the queue. It stops once told to with nothing left.
  void convertJobs() {
    auto& p = *pipeline_;
    for (;;) {
      Job job;
      int slot = 0;
      bool repeat = false;
      bool skip = false;
      {
        std::unique_lock lock(p.mutex);
        p.changed.wait(lock, [&] {
          if (p.jobs.empty()) return p.stopping;
          return (!p.held || p.stopping) && (p.failure || slotFor(p.jobs.front()));
        });
        if (p.jobs.empty()) {
          p.converterDone = true;
          break;
        }
        job = std::move(p.jobs.front());
        p.jobs.pop_front();
        p.converting = true;
        skip = p.failure.has_value();
        if (!skip) {
          repeat = isRepeat(job);
          slot = *slotFor(job);
          ++p.waiting[std::size_t(slot)];
        }
      }
      const bool converted = skip || repeat || convert(job, slot);
      // The frame's pixels go back to whoever drew them before anyone hears it is converted.
      job.frame = {};
      {
        std::lock_guard lock(p.mutex);
        p.converting = false;
        if (!skip && converted) {
          p.converted.push_back({slot, job.pts, job.key});
        } else if (!skip) {
          --p.waiting[std::size_t(slot)];
        }
      }
      p.changed.notify_all();
    }
    p.changed.notify_all();
  }

  // The encoding worker: sends the converted pictures in order and writes their packets,
  // skipping what comes after a failure, until the converter has stopped and nothing is left.
  void encodeConverted() {
    auto& p = *pipeline_;
    for (;;) {
      Converted picture;
      bool skip = false;
      {
        std::unique_lock lock(p.mutex);
        p.changed.wait(lock, [&] { return !p.converted.empty() || p.converterDone; });
        if (p.converted.empty()) return;
        picture = p.converted.front();
        p.converted.pop_front();
        p.encoding = true;
        skip = p.failure.has_value();
      }
      if (!skip) send(picture);
      {
        std::lock_guard lock(p.mutex);
        p.encoding = false;
        --p.waiting[std::size_t(picture.slot)];
      }
      p.changed.notify_all();
    }
  }

  // Stops the workers, once they have encoded what they hold or, when not `encodeQueued`, only
  // the frames in their hands.
  void stopWorker(bool encodeQueued) {
    if (!converterThread_.joinable()) return;
    {
      std::lock_guard lock(pipeline_->mutex);
      pipeline_->stopping = true;
      if (!encodeQueued) {
        pipeline_->jobs.clear();
        for (const Converted& picture : pipeline_->converted)
          --pipeline_->waiting[std::size_t(picture.slot)];
        pipeline_->converted.clear();
      }
    }
    pipeline_->changed.notify_all();
    converterThread_.join();
    encoder_.join();
  }

  bool drain() {
    for (;;) {
      const int got = avcodec_receive_packet(codec_.get(), packet_.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        fail("the encoder failed: " + avError(got));
        return false;
      }
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // A key frame closes the piece before it, which the muxer puts out whole as it takes
      // the key frame.
      const bool closesPiece = (packet_->flags & AV_PKT_FLAG_KEY) && firstKeyWritten_;
      if (packet_->flags & AV_PKT_FLAG_KEY) firstKeyWritten_ = true;
      if (closesPiece) fillDiskIfDue();
      const int error = av_write_frame(output_, packet_.get());
      av_packet_unref(packet_.get());
      if (error < 0) return writeFailed(error);
      if (closesPiece) {
        if (!flushToFile()) return false;
        ++piecesWritten_;
      }
    }
  }

  // The test control's full disk: it takes the pieces it was told to take whole, and a little
  // of the next one.
  void fillDiskIfDue() {
    if (controls_.piecesBeforeDiskFull >= 0 && piecesWritten_ >= controls_.piecesBeforeDiskFull &&
        file_.room < 0) {
      file_.room = kBytesTakenOfTheFailingPiece;
    }
  }

  // Hands what the muxer has put out to the system.
  bool flushToFile() {
    avio_flush(output_->pb);
    if (output_->pb->error < 0) return writeFailed(output_->pb->error);
    return true;
  }

  bool writeFailed(int error) {
    fail(file_.diskFull ? std::string("disk full") : "can't write the movie: " + avError(error));
    return false;
  }

  // Frees what FFmpeg holds without writing anything more, and closes the file.
  void closeOutput() {
    converted_ = {};
    lastSlot_ = -1;
    converter_.reset();
    for (auto& slot : slots_) slot.reset();
    if (output_) {
      if (output_->pb) {
        av_freep(&output_->pb->buffer);
        avio_context_free(&output_->pb);
      }
      avformat_free_context(output_);
      output_ = nullptr;
    }
    const bool hadEncoder = codec_ != nullptr;
    codec_.reset();
    if (file_.fd >= 0) ::close(file_.fd);
    file_.fd = -1;
    // The encoder's threads leave well over a hundred megabytes free in their own heaps, where
    // the application's later allocations never reach them; they go back to the system now
    // rather than stay resident for the rest of the run.
    if (hadEncoder) ::malloc_trim(0);
  }

  static constexpr int kIoBufferBytes = 64 * 1024;
  static constexpr std::int64_t kBytesTakenOfTheFailingPiece = 100;

  fs::path destination_;
  fs::path temporary_;
  MovieFormat format_;
  FfmpegMovies::WriterControls controls_;
  FfmpegMovies::Handover handover_;
  // Shared with the worker, and with the writers' maker for its hold.
  std::shared_ptr<FfmpegMovies::Pipeline> pipeline_;
  // Everything below but the last three (the caller's) belongs to the worker while it runs.
  MovieFile file_;
  bool firstKeyWritten_ = false;
  int piecesWritten_ = 0;
  std::optional<std::int64_t> lastKeyPts_;
  AVFormatContext* output_ = nullptr;
  AVStream* stream_ = nullptr;
  CodecContextPtr codec_;
  PacketPtr packet_;
  // The planes pictures are converted into and sent from; only the first while frames are
  // converted and encoded in turn.
  std::array<FramePtr, FfmpegMovies::convertedFrames> slots_;
  // The converter's: the picture and area converted last, and the slot that holds them.
  Image converted_;
  Rect convertedSource_;
  int lastSlot_ = -1;
  std::optional<BandedConverter> converter_;
  std::optional<std::int64_t> lastPts_;
  std::int64_t framesWritten_ = 0;
  bool finished_ = false;
  std::thread encoder_;
  std::thread converterThread_;
};

InputPtr openMovie(const fs::path& movie) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, movie.c_str(), nullptr, nullptr) < 0) return nullptr;
  InputPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

bool FfmpegMovieWriter::salvageable(const fs::path& movie) {
  return readFrame(movie, 0, 16).has_value();
}

}  // namespace

FfmpegMovies::FfmpegMovies(Handover handover) : handover_(handover) {
  // Failures come back as results; the libraries' own chatter would only fill the test logs.
  av_log_set_level(AV_LOG_FATAL);
}

FfmpegMovies::~FfmpegMovies() = default;

void FfmpegMovies::holdEncoding(bool held) {
  held_ = held;
  std::erase_if(pipelines_, [](const std::weak_ptr<Pipeline>& p) { return p.expired(); });
  for (const auto& weak : pipelines_) {
    if (const auto pipeline = weak.lock()) {
      {
        std::lock_guard lock(pipeline->mutex);
        pipeline->held = held;
      }
      pipeline->changed.notify_all();
    }
  }
}

Movies::WriterResult FfmpegMovies::makeWriter(const fs::path& destination,
                                              const MovieFormat& format) {
  if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2 ||
      format.framesPerSecond <= 0 || format.timescale <= 0) {
    return MovieError{"a movie of " + std::to_string(format.width) + " x " +
                      std::to_string(format.height) + " pixels can't be made"};
  }
  std::error_code error;
  if (fs::exists(destination, error)) {
    return MovieError{destination.string() + " exists already"};
  }
  const auto temporary = claimTemporary(destination);
  if (!temporary) {
    return MovieError{"can't write in " + destination.parent_path().string() + ": " +
                      std::generic_category().message(errno)};
  }
  auto pipeline = std::make_shared<Pipeline>();
  pipeline->held = held_;
  std::erase_if(pipelines_, [](const std::weak_ptr<Pipeline>& p) { return p.expired(); });
  pipelines_.push_back(pipeline);
  auto writer = std::make_unique<FfmpegMovieWriter>(destination, *temporary, format, controls_,
                                                    handover_, std::move(pipeline));
  controls_ = {};
  if (auto failed = writer->open()) {
    writer->cancel();
    return *failed;
  }
  return std::unique_ptr<MovieWriter>(std::move(writer));
}

std::vector<UnfinishedMovie> FfmpegMovies::unfinishedMovies(const fs::path& folder) {
  std::vector<UnfinishedMovie> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto destination = destinationOf(name);
    if (!destination || !it->is_regular_file(error) || it->is_symlink(error)) continue;
    found.push_back({it->path(), folder / *destination});
  }
  std::sort(found.begin(), found.end(),
            [](const UnfinishedMovie& a, const UnfinishedMovie& b) { return a.file < b.file; });
  return found;
}

std::optional<double> FfmpegMovies::salvage(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  const bool cut = cutToWholeBoxes(fd);
  ::close(fd);
  if (!cut || !readFrame(file, 0, 16)) return std::nullopt;
  return duration(file).value_or(0);
}

std::optional<double> FfmpegMovies::duration(const fs::path& movie) {
  const auto input = openMovie(movie);
  if (!input) return std::nullopt;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    const AVStream* stream = input->streams[index];
    if (stream->duration > 0) return double(stream->duration) * av_q2d(stream->time_base);
  }
  if (input->duration > 0) return double(input->duration) / AV_TIME_BASE;
  return std::nullopt;
}

std::optional<MoviePoster> FfmpegMovies::frame(const fs::path& movie, double atSeconds,
                                               int maxSide) {
  return readFrame(movie, atSeconds, maxSide);
}

namespace {

std::optional<MoviePoster> readFrame(const fs::path& movie, double atSeconds, int maxSide) {
  const auto input = openMovie(movie);
  if (!input || maxSide <= 0) return std::nullopt;
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return std::nullopt;
  const AVStream* stream = input->streams[index];
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return std::nullopt;
  }
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const std::int64_t target =
      start + std::llround(std::max(0.0, atSeconds) / av_q2d(stream->time_base));
  av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);

  PacketPtr packet(av_packet_alloc());
  FramePtr decoded(av_frame_alloc());
  FramePtr chosen(av_frame_alloc());
  if (!packet || !decoded || !chosen) return std::nullopt;
  bool have = false;
  const auto receive = [&]() {
    // The last frame at or before the time is the one shown then; the first one is taken when
    // none lies before it.
    while (avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
      const std::int64_t pts =
          decoded->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : decoded->best_effort_timestamp;
      if (!have || pts <= target) {
        av_frame_unref(chosen.get());
        av_frame_move_ref(chosen.get(), decoded.get());
        have = true;
      }
      av_frame_unref(decoded.get());
      if (pts >= target) return true;
    }
    return false;
  };
  bool done = false;
  while (!done && av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
      done = receive();
    }
    av_packet_unref(packet.get());
  }
  if (!done) {
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
  }
  if (!have) return std::nullopt;

  const double fit = std::min(1.0, double(maxSide) / std::max(chosen->width, chosen->height));
  const int width = std::max(1, static_cast<int>(std::lround(chosen->width * fit)));
  const int height = std::max(1, static_cast<int>(std::lround(chosen->height * fit)));
  SwsPtr scaler(sws_getContext(chosen->width, chosen->height,
                               static_cast<AVPixelFormat>(chosen->format), width, height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler) return std::nullopt;
  setBt709(scaler.get(), false);
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pixels.data())};
  const int strides[1] = {width * 4};
  sws_scale(scaler.get(), chosen->data, chosen->linesize, 0, chosen->height, planes, strides);
  for (auto& pixel : pixels) pixel |= 0xFF000000u;
  const double shownAt =
      double((chosen->best_effort_timestamp == AV_NOPTS_VALUE ? start
                                                              : chosen->best_effort_timestamp) -
             start) *
      av_q2d(stream->time_base);
  return MoviePoster{Image(width, height, std::move(pixels)), shownAt};
}

}  // namespace

}  // namespace moxel::sim
