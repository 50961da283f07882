// The Unicode questions note titles and file names ask: user-perceived characters, the white
// space the title rules trim, numerals in collision numbers. Texts are UTF-8; bytes that are not
// valid UTF-8 count as one replacement character each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moxel::notetext {

// Extended grapheme clusters in the text.
std::size_t graphemeCount(std::string_view utf8);
// The text up to the end of its `count`-th grapheme cluster (all of it when it has fewer).
std::string_view firstGraphemes(std::string_view utf8, std::size_t count);
// The longest prefix of at most `maxBytes` bytes that ends on a grapheme boundary.
std::string_view prefixWithinBytes(std::string_view utf8, std::size_t maxBytes);

// Space separators (Zs) and the horizontal tab, trimmed from both ends.
std::string_view trimSpacesAndTabs(std::string_view utf8);
// Space separators, tab, line feed, vertical tab, form feed, carriage return, next line, line
// separator and paragraph separator, trimmed from both ends.
std::string_view trimWhitespaceAndNewlines(std::string_view utf8);

// Every code point of the non-empty text has a Unicode numeric value.
bool isAllNumeric(std::string_view utf8);

// Decodes one code point at `at`, advancing it; an invalid byte gives U+FFFD and advances by one.
char32_t decodeAt(std::string_view utf8, std::size_t& at);
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace moxel::notetext
