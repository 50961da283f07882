// One zlib stream made of pieces deflated side by side, as parallel gzip tools make theirs: a
// screen-sized PNG is written while the receiving application waits, and one core deflates it
// several times slower than the cores of the machine together. Each piece ends in an empty
// stored block (a sync flush), so the next piece starts on a byte boundary, and the pieces'
// checksums are combined into the stream's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace moxel::sim {

// Compresses `data` as one zlib stream at libdeflate's `level` and appends it to `out`. Piece i
// ends at `pieceEnds[i]` (ascending, the last at `data.size()`); the pieces are shared out over up
// to `threads` threads. `prepare(i)` runs on the thread that compresses piece i just before it
// does, so the caller can produce that part of `data` there. Long runs of zeros are coded
// without the compressor. The bytes depend only on the data, the pieces and the level, never on
// the threads. False when a piece could not be deflated; throws std::bad_alloc when memory runs
// out.
bool zlibCompressInPieces(std::span<const std::uint8_t> data,
                          std::span<const std::size_t> pieceEnds, int level, unsigned threads,
                          const std::function<void(std::size_t piece)>& prepare,
                          std::vector<std::uint8_t>& out);

// Where the last block of a raw deflate stream starts and where the stream ends, in bits from
// its first byte; absent when `stream` is not one whole deflate stream.
struct FinalBlock {
  std::size_t headerBit = 0;
  std::size_t endBit = 0;
};
std::optional<FinalBlock> findFinalBlock(std::span<const std::uint8_t> stream);

// The Adler-32 of two pieces in a row, from theirs and the second's length.
std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

}  // namespace moxel::sim
