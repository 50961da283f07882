// Long runs of zero bytes coded without a match search. A screen's filtered rows are mostly
// zeros (a row that repeats the one above filters to nothing but zeros), and a general
// compressor walks every one of them, keeping its search tables up to date byte by byte; a run
// known to be zeros is coded straight away as repeats of the byte before, a few bits per 258
// bytes, as small as a search makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace moxel::sim {

// A stretch [begin, end) of bytes.
struct ZeroRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The stretches of `data` at least `minBytes` long that are zeros but for a few bytes standing
// alone between long spans of zeros (a filtered row's filter byte between rows of zeros), in
// order. Only the data's content decides them.
std::vector<ZeroRun> findZeroRuns(std::span<const std::uint8_t> data, std::size_t minBytes);

// One dynamic deflate block for a run of bytes, coded as literals and as matches that repeat the
// byte before. It may follow any other block of the stream that holds what comes before it.
class ZeroRunBlock {
 public:
  // The block for `run` of `data`, where `data` is what the stream holds when the block starts
  // (up to the run's end): the run's first zeros may repeat a zero just before it.
  ZeroRunBlock(std::span<const std::uint8_t> data, ZeroRun run);

  // At most this many bytes are written.
  std::size_t bound() const;
  // Writes the block from `out`, which starts on a byte boundary of the stream. A block that is
  // not the last ends with an empty stored block, so what follows starts on a byte too. Returns
  // the end.
  std::uint8_t* write(std::uint8_t* out, bool last) const;

 private:
  // A literal byte below 256; a match at distance one of length `token - 256` above.
  std::vector<std::uint16_t> tokens_;
};

}  // namespace moxel::sim
