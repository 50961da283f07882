// ICU answers the grapheme and character-property questions, so titles are counted the way
// people see them and not by bytes.
#include "core/notes/note_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace moxel::notetext {
namespace {

// Calls `boundary(byteOffset)` for each grapheme boundary after the start, in order, until it
// answers false.
template <typename Visit>
void forEachBoundary(std::string_view utf8, Visit boundary) {
  if (utf8.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), std::int64_t(utf8.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    utext_close(text);
    // Without ICU's data every code point counts as a character.
    std::size_t at = 0;
    while (at < utf8.size()) {
      decodeAt(utf8, at);
      if (!boundary(at)) return;
    }
    return;
  }
  it->setText(text, status);
  for (std::int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
    if (!boundary(std::size_t(b))) break;
  }
  it.reset();
  utext_close(text);
}

bool isSpaceOrTab(char32_t c) {
  return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case 0x0B:
    case 0x0C:
    case U'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
  }
}

template <typename Predicate>
std::string_view trimmed(std::string_view utf8, Predicate drop) {
  std::size_t first = utf8.size(), last = utf8.size();
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t begin = at;
    if (!drop(decodeAt(utf8, at))) {
      if (first == utf8.size()) first = begin;
      last = at;
    }
  }
  if (first == utf8.size()) return utf8.substr(0, 0);
  return utf8.substr(first, last - first);
}

}  // namespace

char32_t decodeAt(std::string_view utf8, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++at;
    return 0xFFFD;
  }
  if (at + length > utf8.size()) {
    ++at;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return 0xFFFD;
  }
  at += length;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::size_t graphemeCount(std::string_view utf8) {
  std::size_t count = 0;
  forEachBoundary(utf8, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string_view firstGraphemes(std::string_view utf8, std::size_t count) {
  if (count == 0) return utf8.substr(0, 0);
  std::size_t end = utf8.size();
  std::size_t seen = 0;
  forEachBoundary(utf8, [&](std::size_t b) {
    if (++seen < count) return true;
    end = b;
    return false;
  });
  return utf8.substr(0, end);
}

std::string_view prefixWithinBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  std::size_t end = 0;
  forEachBoundary(utf8, [&](std::size_t b) {
    if (b > maxBytes) return false;
    end = b;
    return true;
  });
  return utf8.substr(0, end);
}

std::string_view trimSpacesAndTabs(std::string_view utf8) {
  return trimmed(utf8, isSpaceOrTab);
}

std::string_view trimWhitespaceAndNewlines(std::string_view utf8) {
  return trimmed(utf8, isWhitespaceOrNewline);
}

bool isAllNumeric(std::string_view utf8) {
  if (utf8.empty()) return false;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const char32_t c = decodeAt(utf8, at);
    if (u_getNumericValue(UChar32(c)) == U_NO_NUMERIC_VALUE) return false;
  }
  return true;
}

}  // namespace moxel::notetext
