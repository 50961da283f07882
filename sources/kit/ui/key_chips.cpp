// Key caps and the splitting of a shortcut text into caps. Splitting walks UTF-8 by character,
// keeping combining marks and variation selectors with the character they modify; a byte that
// is not valid UTF-8 stands as a character of its own, so no text makes it fail.
#include "kit/ui/key_chips.h"

#include <array>
#include <cstdint>
#include <optional>

#include "core/text/utf8.h"
#include "kit/ui/settings_ink.h"

namespace moxel {
namespace {

constexpr std::array<char32_t, 6> kKeyGlyphs = {U'\u2318', U'\u21E7', U'\u2325',
                                                U'\u2303', U'\u232B', U'\u238B'};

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
    const std::size_t start = at;
    const char32_t codePoint = decodeUtf8(word, at);
    const std::string_view piece = word.substr(start, at - start);
    hasKeyGlyph = hasKeyGlyph || isKeyGlyph(codePoint);
    if (!out.empty() && extendsPrevious(codePoint)) {
      out.back() += piece;
    } else {
      out.emplace_back(piece);
    }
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
