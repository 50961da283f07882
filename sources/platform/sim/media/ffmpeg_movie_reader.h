// Finished movies read back with FFmpeg, for a card's poster, a movie's length and the check
// that a salvaged file still plays. Reading never changes the file.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/movies.h"

namespace moxel::sim {

// The movie's length in seconds; absent when the file cannot be read as a movie.
std::optional<double> readMovieDuration(const std::filesystem::path& movie);
// The frame shown at `atSeconds`, scaled down to fit `maxSide` pixels each way; absent when no
// frame decodes.
std::optional<MoviePoster> readMovieFrame(const std::filesystem::path& movie, double atSeconds,
                                          int maxSide);

}  // namespace moxel::sim
