// A text measurer with a fixed advance per character, so that the expected frames of a layout
// test are plain arithmetic and no font on the machine changes them.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "ui/text_measurer.h"

namespace moxel {

class FixedAdvanceMeasurer final : public TextMeasurer {
 public:
  static constexpr double kAdvance = 6;
  static constexpr double kLineHeightFactor = 1.2;

  Size measure(std::string_view text, const TextStyle& style,
               std::optional<double> maxWidth) override {
    // Characters, not bytes: continuation bytes of UTF-8 take no room of their own.
    double characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const double natural = characters * kAdvance;
    const double width = maxWidth && style.lineLimit ? std::min(natural, *maxWidth) : natural;
    return {width, style.font.size * kLineHeightFactor};
  }
};

}  // namespace moxel
