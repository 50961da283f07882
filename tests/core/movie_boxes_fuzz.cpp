// Any bytes as a movie left by an interrupted recording: the scan never reads outside the file,
// never crashes, and what it calls whole is a prefix that scans the same again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/movie_boxes.h"

namespace {

moxel::MovieBoxScan scanPrefix(const std::uint8_t* data, std::size_t size) {
  return moxel::scanMovieBoxes(
      size, [data, size](std::uint64_t offset, std::uint8_t* into, std::size_t length) {
        if (offset >= size) std::abort();  // asked for bytes the file does not have
        const std::size_t got = std::min<std::size_t>(length, size - offset);
        std::memcpy(into, data + offset, got);
        return got;
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const moxel::MovieBoxScan first = scanPrefix(data, size);
  if (first.wholeBytes > size || first.fragments < 0) std::abort();
  if (first.wholeBytes == 0 && first.fragments != 0) std::abort();
  // Cut back to its whole part, the file is all whole.
  const moxel::MovieBoxScan again = scanPrefix(data, std::size_t(first.wholeBytes));
  if (again != first) std::abort();
  return 0;
}
