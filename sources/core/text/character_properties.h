// Unicode character properties the text rules ask about: what counts as white space when a
// title or a note is trimmed, and which characters are numerals in any script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moxel {

// White space by the Unicode White_Space property: spaces of every width, tabs, line and
// paragraph separators and line feeds (but not zero-width characters).
bool isWhitespace(char32_t c);

// The numeric value the Unicode character database gives `c`: decimal digits of any script,
// and other numerals such as fractions and Roman numerals. Absent for every other character.
std::optional<double> numericValue(char32_t c);

// `text` without white space (as above) at either end.
std::u16string_view trimWhitespace(std::u16string_view text);
std::string_view trimWhitespace(std::string_view utf8);

}  // namespace moxel
