// The movie files of this platform, written and read with FFmpeg: H.264 High profile from
// libx264 in a QuickTime movie, BT.709 colour in 4:2:0, timestamps in the movie's timescale.
// Every frame is cropped, scaled and converted by CropScaleConverter, which takes fractions of a
// pixel, in bands on threads of its own; one worker converts while another encodes the picture
// converted before, so that taking a frame costs the recorder's clock next to nothing and the
// conversion's time hides behind the encoder's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/movies.h"

namespace moxel::sim {

class FfmpegMovies final : public Movies {
 public:
  // x264's speed preset; the fastest ones that still use the High profile's tools.
  static constexpr const char* encoderPreset = "superfast";
  // x264's settings past the preset. A screen recording is mostly still, sharp-edged pictures
  // at a generous bit rate, where B-frames, sub-pixel refinement, adaptive quantisation and
  // partition searches buy little, yet they were most of the encoder's time per frame. CABAC
  // and the 8x8 transform stay, so the movie keeps the High profile's tools. The threads share
  // each frame in slices rather than each taking a frame of its own: a display-sized frame with
  // its reference planes is some 25 MB, and frame threads kept several in flight for a little
  // more speed than the display's rate needs.
  // A fixed number of threads, never "as many as the machine has": x264's output then depends
  // on nothing but the frames and these settings, so two runs of one scenario write the same
  // movie on any machine, and four cores still keep up with the display.
  static constexpr int encoderThreads = 4;
  static constexpr const char* encoderOptions =
      "bframes=0:subme=0:scenecut=0:aq-mode=0:weightp=0:sync-lookahead=0:partitions=none:"
      "sliced-threads=1";

  // The longest stretch of movie between two key frames, in seconds. Each key frame cuts a
  // piece of the file, handed to the system as it is cut: what a crash can cost.
  static constexpr double pieceSeconds = 2.0;

  // How a writer takes its frames.
  enum class Handover {
    // The caller converts and encodes each frame inside append, on one thread.
    onCaller,
    // Workers convert (in bands, on `conversionThreads` threads) and encode, the next frame
    // converted while the one before is encoded; append never waits and refuses a frame
    // (notReady) while `queuedFrames` wait already, as on a real clock, where a frame that comes
    // too late is worth less than the next one.
    realTime,
    // Workers as above, but append waits for room in the queue instead of refusing the frame
    // (unless held): every frame is taken and the workers go as fast as they can, for a movie
    // made from frames that are all at hand.
    waitForRoom,
    // Workers as above, but append returns once they have encoded the frame (unless held): on
    // a virtual clock the encoder's time is no time at all, and every run of one scenario writes
    // the same movie, with failures found at the same frame.
    lockstep,
  };
  static constexpr int conversionThreads = 4;
  // Frames taken and not yet converted. Each holds a display-sized picture the capture would
  // otherwise draw the next frame into, so the queue stays short.
  static constexpr int queuedFrames = 3;
  // Pictures converted and not yet encoded: the one the encoder takes and the next.
  static constexpr int convertedFrames = 2;

  explicit FfmpegMovies(Handover handover = Handover::lockstep);
  ~FfmpegMovies() override;

  WriterResult makeWriter(const std::filesystem::path& destination,
                          const MovieFormat& format) override;
  std::vector<UnfinishedMovie> unfinishedMovies(const std::filesystem::path& folder) override;
  std::optional<double> salvage(const std::filesystem::path& file) override;
  std::optional<double> duration(const std::filesystem::path& movie) override;
  std::optional<MoviePoster> frame(const std::filesystem::path& movie, double atSeconds,
                                   int maxSide) override;

  // Where a writer's finish stops, as a process killed there would: before its final link
  // into place, or after it and before the temporary name is removed. No file is touched
  // after that point.
  enum class Halt { never, beforeFinalLink, afterFinalLink };
  struct WriterControls {
    // The disk takes the movie's start and this many pieces whole, then a few bytes of the
    // next, then is full; negative: it never fills.
    int piecesBeforeDiskFull = -1;
    Halt halt = Halt::never;
  };
  // Test controls, for the next writer made only.
  void fillDiskAfterPieces(int pieces) { controls_.piecesBeforeDiskFull = pieces; }
  void haltNextFinish(Halt where) { controls_.halt = where; }
  // Test control: every writer's workers, and those of writers made later, take no frame from
  // their queue until released, as a stalled encoder; the queue fills and appends are refused
  // (a lockstep writer stops waiting meanwhile). Finishing a writer encodes what it holds.
  void holdEncoding(bool held);

  // A writer's queue and what its workers and its caller share, under one lock.
  struct Pipeline;

 private:
  Handover handover_;
  WriterControls controls_;
  bool held_ = false;
  std::vector<std::weak_ptr<Pipeline>> pipelines_;
  // The number in the last temporary name claimed; see partial_movie_name.h.
  std::uint64_t temporaryCounter_ = 0;
};

}  // namespace moxel::sim
