// Both callbacks answer FFmpeg's own error codes, so a failed write reaches the muxer and from
// there the writer, which then reads `diskFull` to say why.
#include "platform/sim/media/ffmpeg_file_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace moxel::sim {

int writeToMovieFile(void* opaque, std::uint8_t* bytes, int size) {
  auto* file = static_cast<MovieFileOutput*>(opaque);
  int left = size;
  while (left > 0) {
    std::int64_t chunk = left;
    if (file->room >= 0) chunk = std::min(chunk, file->room);
    if (chunk == 0) {
      file->diskFull = true;
      return AVERROR(ENOSPC);
    }
    const ssize_t written = ::write(file->fd, bytes, std::size_t(chunk));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) file->diskFull = true;
      return AVERROR(errno);
    }
    if (file->room >= 0) file->room -= written;
    bytes += written;
    left -= int(written);
  }
  return size;
}

std::int64_t seekInMovieFile(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<MovieFileOutput*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(file->fd, &status) == 0 ? std::int64_t(status.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(file->fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : std::int64_t(at);
}

}  // namespace moxel::sim
