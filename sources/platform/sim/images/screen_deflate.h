// A deflate compressor for a screen's filtered rows. They are nearly all zeros, with sparse busy
// bytes (text, edges, gradients) between: a general compressor keeps its search tables up to
// date through every zero, while here a run of zeros is coded at once as repeats of the byte
// before, and only the busy bytes are searched for matches, lazily along hash chains as zlib
// searches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace moxel::sim {

// Appends raw deflate blocks for `data` to `out`: the last of the stream when `last`, otherwise
// followed by an empty stored block so what comes next starts on a byte. Matches reach back no
// further than the data's start.
void deflateScreen(std::span<const std::uint8_t> data, bool last, std::vector<std::uint8_t>& out);

}  // namespace moxel::sim
