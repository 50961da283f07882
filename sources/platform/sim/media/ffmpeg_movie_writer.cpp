// Every early return of a failed step leaves nothing open and no temporary file behind. The
// file's bytes go through MovieFileOutput, so a piece is on the disk once it is cut; a failure
// keeps what reached the disk whole.
#include "platform/sim/media/ffmpeg_movie_writer.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/sim/media/banded_converter.h"
#include "platform/sim/media/ffmpeg_file_output.h"
#include "platform/sim/media/ffmpeg_movie_reader.h"
#include "platform/sim/media/ffmpeg_owners.h"
#include "platform/sim/media/movie_salvage.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace moxel::sim {

namespace {

namespace fs = std::filesystem;
using Job = FfmpegMovies::Pipeline::Job;
using Converted = FfmpegMovies::Pipeline::Converted;

class FfmpegMovieWriter final : public MovieWriter {
 public:
  FfmpegMovieWriter(fs::path destination, ClaimedMovieFile temporary, MovieFormat format,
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
    output_->pb = avio_alloc_context(buffer, kIoBufferBytes, 1, &file_, nullptr, writeToMovieFile,
                                     seekInMovieFile);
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
      if (!kept || !readMovieFrame(temporary_, 0, 16)) {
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

  // Fixed when the writer is made.
  fs::path destination_;
  fs::path temporary_;
  MovieFormat format_;
  FfmpegMovies::WriterControls controls_;
  FfmpegMovies::Handover handover_;
  // Shared with the workers, and with the writers' maker for its hold; its lock guards it.
  std::shared_ptr<FfmpegMovies::Pipeline> pipeline_;

  // The encoding worker's while the workers run; the caller's before they start, after they
  // stop and when there are none: the file, the muxer and the encoder.
  MovieFileOutput file_;
  bool firstKeyWritten_ = false;
  int piecesWritten_ = 0;
  AVFormatContext* output_ = nullptr;
  AVStream* stream_ = nullptr;
  CodecContextPtr codec_;
  PacketPtr packet_;

  // The planes pictures are converted into and sent from; only the first while frames are
  // converted and encoded in turn. Made before the workers start. A slot is written by the
  // converting worker and read by the encoding one, never both at once: the pipeline's
  // `waiting` says when the converter may take it again.
  std::array<FramePtr, FfmpegMovies::convertedFrames> slots_;

  // The converting worker's while the workers run, the caller's otherwise: the picture and area
  // converted last, the slot that holds them, and the converter.
  Image converted_;
  Rect convertedSource_;
  int lastSlot_ = -1;
  std::optional<BandedConverter> converter_;

  // The caller's thread's alone: the times of the frames handed over, how many were taken,
  // whether the writer is done, and the two workers.
  std::optional<std::int64_t> lastPts_;
  std::optional<std::int64_t> lastKeyPts_;
  std::int64_t framesWritten_ = 0;
  bool finished_ = false;
  std::thread encoder_;
  std::thread converterThread_;
};

}  // namespace

Movies::WriterResult openFfmpegMovieWriter(fs::path destination, ClaimedMovieFile temporary,
                                           const MovieFormat& format,
                                           FfmpegMovies::WriterControls controls,
                                           FfmpegMovies::Handover handover,
                                           std::shared_ptr<FfmpegMovies::Pipeline> pipeline) {
  auto writer =
      std::make_unique<FfmpegMovieWriter>(std::move(destination), std::move(temporary), format,
                                          controls, handover, std::move(pipeline));
  if (auto failed = writer->open()) {
    writer->cancel();
    return *failed;
  }
  return std::unique_ptr<MovieWriter>(std::move(writer));
}

}  // namespace moxel::sim
