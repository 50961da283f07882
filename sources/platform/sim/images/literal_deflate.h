// Deflate without matches: every byte a literal, coded by a Huffman code made for its block.
// Filtered rows of a photograph are small noisy differences that repeat too rarely for matches
// to pay: coding their bytes alone makes nearly the file a match search makes, several times
// faster. Flat screens are the opposite, so the writer asks which kind a picture is first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace moxel::sim {

// Appends a zlib stream of `data` made of literal-only blocks to `out`.
void zlibCompressLiterals(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// About how many bytes literal-only blocks would make of `data`: the sum of each byte's code
// length under a code made for all of it.
std::size_t literalSizeEstimate(std::span<const std::uint8_t> data);

}  // namespace moxel::sim
