// Bytes to code points and back, by hand: these run on every text read from outside and must
// treat a bad byte the same way wherever it turns up.
#include "core/text/utf8.h"

#include <cstdint>
#include <cstring>

namespace moxel {
namespace {

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

void appendUtf16(char32_t c, std::u16string& out) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::size_t utf16Units(char32_t c) {
  return c >= 0x10000 ? 2 : 1;
}

}  // namespace

char32_t decodeUtf8(std::string_view text, std::size_t& index) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(index);
  if (b0 < 0x80) {
    ++index;
    return b0;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, least = 0x10000;
  }
  if (length == 0 || index + length > text.size()) {
    ++index;
    return kReplacementCharacter;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(index + k);
    if ((b & 0xC0) != 0x80) {
      ++index;
      return kReplacementCharacter;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || isSurrogate(c)) {
    ++index;
    return kReplacementCharacter;
  }
  index += length;
  return c;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || isSurrogate(c)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t before = i;
    if (decodeUtf8(text, i) == kReplacementCharacter && i - before != 3) return false;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) appendUtf8(decodeUtf8(text, i), out);
  return out;
}

std::u32string toUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(decodeUtf8(text, i));
  return out;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) appendUtf16(decodeUtf8(text, i), out);
  return out;
}

char32_t decodeUtf16(std::u16string_view text, std::size_t& index) {
  const char16_t unit = text[index++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && index < text.size()) {
    const char16_t low = text[index];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++index;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return kReplacementCharacter;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) appendUtf8(decodeUtf16(text, i), out);
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) appendUtf8(c, out);
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += utf16Units(decodeUtf8(text, i));
  return units;
}

std::size_t utf8OffsetOfUtf16Index(std::string_view text, std::size_t utf16Index) {
  std::size_t units = 0;
  std::size_t i = 0;
  // An editor asks this at every keystroke of a long note, most of which is ASCII: eight bytes
  // below 0x80 are eight units, read a word at a time.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (i + 8 <= text.size() && units + 8 <= utf16Index) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if (word & kHighBits) break;
    i += 8;
    units += 8;
  }
  while (i < text.size() && units < utf16Index) units += utf16Units(decodeUtf8(text, i));
  return i;
}

std::size_t utf16IndexOfUtf8Offset(std::string_view text, std::size_t byteOffset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size() && i < byteOffset;) {
    units += utf16Units(decodeUtf8(text, i));
  }
  return units;
}

}  // namespace moxel
