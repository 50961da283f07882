// The movie service wires its parts together: each writer gets a temporary name of its own and
// a pipeline the test controls can reach; salvage and reading go to their own files.
#include "platform/sim/media/ffmpeg_movies.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/sim/media/ffmpeg_movie_reader.h"
#include "platform/sim/media/ffmpeg_movie_writer.h"
#include "platform/sim/media/movie_salvage.h"
#include "platform/sim/media/partial_movie_name.h"

extern "C" {
#include <libavutil/log.h>
}

namespace moxel::sim {

namespace fs = std::filesystem;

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
  auto temporary = claimPartialMovie(destination, temporaryCounter_);
  if (!temporary) {
    return MovieError{"can't write in " + destination.parent_path().string() + ": " +
                      std::generic_category().message(errno)};
  }
  auto pipeline = std::make_shared<Pipeline>();
  pipeline->held = held_;
  std::erase_if(pipelines_, [](const std::weak_ptr<Pipeline>& p) { return p.expired(); });
  pipelines_.push_back(pipeline);
  const WriterControls controls = controls_;
  controls_ = {};
  return openFfmpegMovieWriter(destination, std::move(*temporary), format, controls, handover_,
                               std::move(pipeline));
}

std::vector<UnfinishedMovie> FfmpegMovies::unfinishedMovies(const fs::path& folder) {
  return findUnfinishedMovies(folder);
}

std::optional<double> FfmpegMovies::salvage(const fs::path& file) {
  return salvageMovie(file);
}

std::optional<double> FfmpegMovies::duration(const fs::path& movie) {
  return readMovieDuration(movie);
}

std::optional<MoviePoster> FfmpegMovies::frame(const fs::path& movie, double atSeconds,
                                               int maxSide) {
  return readMovieFrame(movie, atSeconds, maxSide);
}

}  // namespace moxel::sim
