// How much of a QuickTime movie left behind by an interrupted recording is whole. A recording is
// written in fragments, each a fragment header followed by its media, so a file cut anywhere
// still holds every fragment written before the cut; what follows the last whole fragment is
// dropped, so that players never meet half a box. Only the top-level box headers are read,
// which keeps this cheap on a movie of any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace moxel {

struct MovieBoxScan {
  // The length of the prefix that holds only whole boxes: it ends after the last whole fragment,
  // or after the movie's index when no fragment is whole. Zero when the file does not begin
  // with a file type and a movie index.
  std::uint64_t wholeBytes = 0;
  // Fragments (a fragment header followed by its media) that lie whole inside that prefix.
  int fragments = 0;
  friend bool operator==(const MovieBoxScan&, const MovieBoxScan&) = default;
};

// Reads up to `length` bytes at `offset` into `into`; answers how many it read.
using MovieBytesAt =
    std::function<std::size_t(std::uint64_t offset, std::uint8_t* into, std::size_t length)>;

// Walks the top-level boxes of a file of `size` bytes. Never fails: whatever it does not
// understand ends the whole prefix there.
MovieBoxScan scanMovieBoxes(std::uint64_t size, const MovieBytesAt& bytesAt);

}  // namespace moxel
