// Key caps and the splitting of a shortcut text into caps. Splitting walks UTF-8 by character,
// keeping combining marks and variation selectors with the character they modify; a byte that
// is not valid UTF-8 stands as a character of its own, so no text makes it fail.
#include "kit/ui/key_chips.h"

#include <array>
#include <cstdint>
#include <optional>

#include "kit/ui/settings_ink.h"

namespace moxel {
namespace {

constexpr std::array<char32_t, 6> kKeyGlyphs = {U'\u2318', U'\u21E7', U'\u2325',
                                                U'\u2303', U'\u232B', U'\u238B'};

struct Decoded {
  char32_t codePoint = 0;
  std::size_t length = 1;
};

// The character starting at `at`, or the lone byte when it does not start valid UTF-8.
Decoded decode(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return std::uint8_t(s[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > s.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {0xFFFD, 1};
  }
  return {cp, length};
}

// Marks that belong to the character before them rather than standing alone.
bool extendsPrevious(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D;
}

bool isKeyGlyph(char32_t cp) {
  for (const char32_t glyph : kKeyGlyphs) {
    if (cp == glyph) return true;
  }
  return false;
}

// The word's characters, each with its combining marks.
std::vector<std::string> characters(std::string_view word, bool& hasKeyGlyph) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < word.size();) {
    const Decoded d = decode(word, at);
    const std::string_view piece = word.substr(at, d.length);
    hasKeyGlyph = hasKeyGlyph || isKeyGlyph(d.codePoint);
    if (!out.empty() && extendsPrevious(d.codePoint)) {
      out.back() += piece;
    } else {
      out.emplace_back(piece);
    }
    at += d.length;
  }
  return out;
}

}  // namespace

std::vector<std::string> KeyChips::split(std::string_view shortcut) {
  std::vector<std::string> caps;
  std::size_t at = 0;
  while (at < shortcut.size()) {
    const std::size_t end = std::min(shortcut.find(' ', at), shortcut.size());
    if (end > at) {
      const std::string_view word = shortcut.substr(at, end - at);
      bool hasKeyGlyph = false;
      auto chars = characters(word, hasKeyGlyph);
      if (hasKeyGlyph) {
        for (auto& c : chars) caps.push_back(std::move(c));
      } else {
        caps.emplace_back(word);
      }
    }
    at = end + 1;
  }
  return caps;
}

ViewPtr KeyChip::body() const {
  TextStyle style;
  style.font = Font{"", FontWeight::medium, 11.5};
  style.color = pressed ? Color::white() : SettingsInk::secondary;
  View::Frame box;
  box.minWidth = 22;
  box.minHeight = 22;
  box.alignment = Alignment::center();
  auto cap = text(label, style)
                 ->padding(EdgeInsets{0, 6, 0, 6})
                 ->frame(box)
                 ->background(shape(Shape::roundedRectangle(6.5),
                                    {pressed ? SettingsInk::primary : SettingsInk::fill}));
  if (pressed) cap = cap->offset(0, 1);
  return cap->fixedSize()->tagged(tag());
}

ViewPtr KeyChips::body() const {
  std::vector<ViewPtr> caps;
  caps.reserve(keys_.size());
  for (const auto& key : keys_) caps.push_back(KeyChip{key, false}.body());
  return hstack(VerticalAlignment::center, 3, std::move(caps))->tagged(std::string(kTag));
}

}  // namespace moxel
