// The boxes are read with pread on a descriptor opened without following links, so a salvaged
// name that turns out to be a link never cuts the file it leads to.
#include "platform/sim/media/movie_salvage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/movie_boxes.h"
#include "platform/sim/media/ffmpeg_movie_reader.h"
#include "platform/sim/media/partial_movie_name.h"

namespace moxel::sim {

namespace fs = std::filesystem;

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

std::vector<UnfinishedMovie> findUnfinishedMovies(const fs::path& folder) {
  std::vector<UnfinishedMovie> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto destination = destinationOfPartial(name);
    if (!destination || !it->is_regular_file(error) || it->is_symlink(error)) continue;
    found.push_back({it->path(), folder / *destination});
  }
  std::sort(found.begin(), found.end(),
            [](const UnfinishedMovie& a, const UnfinishedMovie& b) { return a.file < b.file; });
  return found;
}

std::optional<double> salvageMovie(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  const bool cut = cutToWholeBoxes(fd);
  ::close(fd);
  if (!cut || !readMovieFrame(file, 0, 16)) return std::nullopt;
  return readMovieDuration(file).value_or(0);
}

}  // namespace moxel::sim
