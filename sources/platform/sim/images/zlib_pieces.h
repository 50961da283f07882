// One zlib stream made of pieces deflated side by side, as parallel gzip tools make theirs: a
// screen-sized PNG is written while the receiving application waits, and one core deflates it
// several times slower than the cores of the machine together. Each piece but the last ends in
// an empty stored block (a sync flush), so the next piece starts on a byte boundary, and the
// pieces' checksums are combined into the stream's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace moxel::sim {

// Compresses `data` as one zlib stream and appends it to `out`. Piece i ends at `pieceEnds[i]`
// (ascending, the last at `data.size()`); the pieces are shared out over up to `threads`
// threads. `prepare(i)` runs on the thread that compresses piece i just before it does, so the
// caller can produce that part of `data` there. The bytes depend only on the data and the
// pieces, never on the threads. False when `pieceEnds` does not cover the data or a worker ran
// out of memory; throws std::bad_alloc when memory runs out otherwise.
bool zlibCompressInPieces(std::span<const std::uint8_t> data,
                          std::span<const std::size_t> pieceEnds, unsigned threads,
                          const std::function<void(std::size_t piece)>& prepare,
                          std::vector<std::uint8_t>& out);

// The Adler-32 of two pieces in a row, from theirs and the second's length.
std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

}  // namespace moxel::sim
