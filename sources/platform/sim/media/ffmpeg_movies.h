// The movie files of this platform, written and read with FFmpeg: H.264 High profile from
// libx264 in a QuickTime movie, BT.709 colour in 4:2:0, timestamps in the movie's timescale. A
// frame whose recorded area lies on whole pixels at the movie's size is converted by libswscale;
// any other is cropped, scaled and converted by CropScaleConverter, which takes fractions.
#pragma once

#include <filesystem>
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
  // and the 8x8 transform stay, so the movie keeps the High profile's tools.
  // A fixed number of threads, never "as many as the machine has": x264's output then depends
  // on nothing but the frames and these settings, so two runs of one scenario write the same
  // movie on any machine, and four cores still keep up with the display.
  static constexpr int encoderThreads = 4;
  static constexpr const char* encoderOptions =
      "bframes=0:subme=0:scenecut=0:aq-mode=0:weightp=0:sync-lookahead=0:partitions=none";

  // The longest stretch of movie between two key frames, in seconds. Each key frame cuts a
  // piece of the file, handed to the system as it is cut: what a crash can cost.
  static constexpr double pieceSeconds = 2.0;

  FfmpegMovies();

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

 private:
  WriterControls controls_;
};

}  // namespace moxel::sim
