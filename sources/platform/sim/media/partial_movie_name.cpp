// A name is claimed with O_EXCL, so a leftover of an earlier run under the same number is never
// written over: the claim moves on to the next number.
#include "platform/sim/media/partial_movie_name.h"

#include <fcntl.h>

#include <cerrno>

namespace moxel::sim {

namespace {

constexpr std::string_view kPartialSuffix = ".partial";

}  // namespace

std::optional<ClaimedMovieFile> claimPartialMovie(const std::filesystem::path& destination,
                                                  std::uint64_t& counter) {
  for (;;) {
    const auto candidate =
        destination.parent_path() / ("." + destination.filename().string() + "." +
                                     std::to_string(++counter) + std::string(kPartialSuffix));
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return ClaimedMovieFile{candidate, fd};
    if (errno != EEXIST) return std::nullopt;
  }
}

std::optional<std::string> destinationOfPartial(std::string_view name) {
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

}  // namespace moxel::sim
