// One movie being written: libx264 through libavcodec into libavformat's QuickTime muxer, in
// pieces cut at key frames. Frames are converted and encoded inside append, or by two workers
// that hand each other the pictures through the pipeline below: one converts the next frame
// while the other encodes the one before.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/sim/media/ffmpeg_movies.h"
#include "platform/sim/media/partial_movie_name.h"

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

// A writer of the movie at `destination`, writing into the claimed temporary file, whose
// descriptor it takes over; an error, with the temporary file removed, when the muxer or the
// encoder cannot start.
Movies::WriterResult openFfmpegMovieWriter(std::filesystem::path destination,
                                           ClaimedMovieFile temporary, const MovieFormat& format,
                                           FfmpegMovies::WriterControls controls,
                                           FfmpegMovies::Handover handover,
                                           std::shared_ptr<FfmpegMovies::Pipeline> pipeline);

}  // namespace moxel::sim
