// The writer's file as libavformat sees it: its bytes go to a descriptor of our own rather than
// through FFmpeg's file protocol, so that each piece is handed to the system the moment it is
// cut, whatever becomes of this process next, and a full disk is told apart from other
// failures.
#pragma once

#include <cstdint>

namespace moxel::sim {

struct MovieFileOutput {
  int fd = -1;
  // Bytes the disk still takes; negative: as many as it has. Set by the test control only.
  std::int64_t room = -1;
  bool diskFull = false;
};

// libavformat's write and seek callbacks; `opaque` is the MovieFileOutput.
int writeToMovieFile(void* opaque, std::uint8_t* bytes, int size);
std::int64_t seekInMovieFile(void* opaque, std::int64_t offset, int whence);

}  // namespace moxel::sim
