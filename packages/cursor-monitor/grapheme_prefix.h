// Texts read from other applications are capped by user-perceived characters, not bytes, so
// that a cap never splits an accented letter, a flag or a family emoji, and never leaves half
// of a UTF-8 sequence behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moxel {

// The longest prefix of `text` made of at most `maxClusters` extended grapheme clusters.
// Bytes that are not valid UTF-8 each read as one U+FFFD, so the result is always valid UTF-8.
std::string graphemePrefix(std::string_view text, std::size_t maxClusters);

// How many extended grapheme clusters `text` holds, counted the same way.
std::size_t graphemeCount(std::string_view text);

}  // namespace moxel
