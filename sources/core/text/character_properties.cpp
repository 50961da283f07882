// Character properties straight from ICU's copy of the Unicode character database, so the
// answers match the Unicode version the boundaries and regular expressions use.
#include "core/text/character_properties.h"

#include <unicode/uchar.h>

#include "core/text/utf8.h"

namespace moxel {

namespace {

// `utf8` without the code points `drop` answers true for at either end.
template <typename Drop>
std::string_view trimmed(std::string_view utf8, Drop drop) {
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t next = start;
    if (!drop(decodeUtf8(utf8, next))) break;
    start = next;
  }
  std::size_t end = utf8.size();
  while (end > start) {
    // Step back to the lead byte of the last code point; a bad byte stands for itself.
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(utf8[back]) & 0xC0) == 0x80 &&
           end - back < 4)
      --back;
    std::size_t probe = back;
    const char32_t c = decodeUtf8(utf8, probe);
    // Bytes that do not end in one whole code point end in a bad byte, which is never dropped.
    if (probe != end || !drop(c)) break;
    end = back;
  }
  return utf8.substr(start, end - start);
}

}  // namespace

bool isWhitespace(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool isSpaceSeparator(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isControlOrFormat(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::optional<double> numericValue(char32_t c) {
  const double value = u_getNumericValue(static_cast<UChar32>(c));
  if (value == U_NO_NUMERIC_VALUE) return std::nullopt;
  return value;
}

std::u16string_view trimWhitespace(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!isWhitespace(decodeUtf16(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back over one code point, a surrogate pair as a whole.
    std::size_t back = end - 1;
    if (back > start && text[back] >= 0xDC00 && text[back] <= 0xDFFF && text[back - 1] >= 0xD800 &&
        text[back - 1] <= 0xDBFF) {
      --back;
    }
    std::size_t probe = back;
    if (!isWhitespace(decodeUtf16(text, probe))) break;
    end = back;
  }
  return text.substr(start, end - start);
}

std::string_view trimWhitespace(std::string_view utf8) {
  return trimmed(utf8, isWhitespace);
}

std::string_view trimSpacesAndTabs(std::string_view utf8) {
  return trimmed(utf8, [](char32_t c) { return c == U'\t' || isSpaceSeparator(c); });
}

bool isAllNumeric(std::string_view utf8) {
  if (utf8.empty()) return false;
  for (std::size_t at = 0; at < utf8.size();) {
    if (!numericValue(decodeUtf8(utf8, at))) return false;
  }
  return true;
}

}  // namespace moxel
