// The picture a recording's card shows: a frame from early in the movie, and the movie's
// length, read back from the finished file.
#pragma once

#include <filesystem>
#include <optional>

#include "core/image.h"
#include "platform/movies.h"

namespace moxel {

struct RecordingPoster {
  Image image;
  double durationSeconds = 0;
};

// The frame shown 0.3 s in (or halfway through a shorter movie), scaled to fit `maxSide`
// pixels; absent when no frame of the movie decodes.
std::optional<RecordingPoster> recordingPoster(Movies& movies, const std::filesystem::path& movie,
                                               int maxSide);

}  // namespace moxel
