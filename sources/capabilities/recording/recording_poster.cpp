// A movie whose length cannot be read still gets its first frame as a poster.
#include "capabilities/recording/recording_poster.h"

#include <algorithm>

namespace moxel {

std::optional<RecordingPoster> recordingPoster(Movies& movies, const std::filesystem::path& movie,
                                               int maxSide) {
  const auto duration = movies.duration(movie);
  const double seconds = duration.value_or(0);
  const double at = duration ? std::min(seconds / 2, 0.3) : 0;
  auto frame = movies.frame(movie, at, maxSide);
  if (!frame) return std::nullopt;
  return RecordingPoster{std::move(frame->image), seconds};
}

}  // namespace moxel
