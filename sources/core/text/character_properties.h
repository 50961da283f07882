// Unicode character properties the text rules ask about: what counts as white space when a
// title or a note is trimmed, which characters are numerals in any script, and which ones a
// file name must not hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moxel {

// White space by the Unicode White_Space property: spaces of every width, tabs, line and
// paragraph separators and line feeds (but not zero-width characters).
bool isWhitespace(char32_t c);

// Space separators (the general category Zs): the spaces of every width that sit between words
// on a line, but not tabs or line breaks.
bool isSpaceSeparator(char32_t c);

// Control (Cc) and format (Cf) characters: invisible, and some of them change how the text
// around them reads (a right-to-left override).
bool isControlOrFormat(char32_t c);

// The numeric value the Unicode character database gives `c`: decimal digits of any script,
// and other numerals such as fractions and Roman numerals. Absent for every other character.
std::optional<double> numericValue(char32_t c);

// `text` without white space (as above) at either end.
std::u16string_view trimWhitespace(std::u16string_view text);
std::string_view trimWhitespace(std::string_view utf8);

// `utf8` without space separators and tabs at either end: what a line is trimmed of, its line
// breaks kept.
std::string_view trimSpacesAndTabs(std::string_view utf8);

// True when `utf8` is not empty and every code point in it has a numeric value (as above).
bool isAllNumeric(std::string_view utf8);

}  // namespace moxel
