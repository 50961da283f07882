// The quieter palette of the settings window and the welcome guide: near-black ink on light
// fills, apart from the companion's own bluish theme, as system settings panes look.
#pragma once

#include "ui/view_style.h"

namespace moxel {

struct SettingsInk {
  static constexpr Color primary = Color::rgb255(29, 29, 31);
  static constexpr Color secondary = Color::rgb255(110, 110, 115);
  static constexpr Color faint = Color::rgb255(161, 161, 166);
  static constexpr Color fill = Color::rgb255(242, 242, 245);
  static constexpr Color accent = Color{0.243, 0.539, 0.877, 1};

  // Text in the system face, as both windows set their words.
  static TextStyle text(double size, FontWeight weight, Color color, double lineSpacing = 0) {
    TextStyle style;
    style.font = Font{"", weight, size};
    style.color = color;
    style.lineSpacing = lineSpacing;
    return style;
  }
};

}  // namespace moxel
