// Where user-perceived characters (extended grapheme clusters) and words begin and end, by the
// Unicode segmentation rules. A caret, a selection or a cut that respects these never splits an
// accented letter, a flag or a family emoji. Indices are UTF-16 code units unless the function
// takes UTF-8, in which case bad bytes count as one U+FFFD each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/utf16_range.h"

namespace moxel {

// Every cluster boundary of `text`, from 0 to `text.size()` inclusive, in order; an empty text
// has the single boundary 0.
std::vector<std::size_t> graphemeBoundaries(std::u16string_view text);

// The first cluster boundary after `index`, or `text.size()` at the end.
std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t index);

// The last cluster boundary before `index`, or 0 at the start.
std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t index);

// `index` itself when it is a cluster boundary, otherwise the boundary before it.
std::size_t graphemeStartAtOrBefore(std::u16string_view text, std::size_t index);

std::size_t graphemeCount(std::u16string_view text);
std::size_t graphemeCount(std::string_view utf8);

// The longest prefix of `utf8` made of at most `maxClusters` clusters, always valid UTF-8.
std::string graphemePrefix(std::string_view utf8, std::size_t maxClusters);

// The longest prefix of `utf8` that is at most `maxBytes` bytes long and ends at a cluster
// boundary, so a name cut to fit a limit never ends in half a character.
std::string_view graphemePrefixWithinBytes(std::string_view utf8, std::size_t maxBytes);

// The word that holds `index` (letters, digits, ideographs, with the apostrophes and points
// the word rules keep inside), or the run of spaces or punctuation there when `index` is not in
// a word; an index at the end gives the last segment. Empty at 0 in an empty text.
Utf16Range wordAt(std::u16string_view text, std::size_t index);

// The end of the first word that ends after `index`, or `text.size()`: where Option-Right
// lands.
std::size_t nextWordEnd(std::u16string_view text, std::size_t index);

// The start of the last word that starts before `index`, or 0: where Option-Left lands.
std::size_t previousWordStart(std::u16string_view text, std::size_t index);

}  // namespace moxel
