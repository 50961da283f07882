// The companion's visual vocabulary, shared by the host and the capabilities' floating windows:
// its palette, its interface font by weight, two corner radii, two gradients and the soft glass
// shadow that lifts a card off whatever lies behind the panel. Keeping them in one place is
// what makes a note window, the timer pill and the companion look like one application.
#pragma once

#include <string_view>
#include <vector>

#include "ui/view.h"
#include "ui/view_style.h"

namespace moxel {

struct Theme {
  static constexpr Color slate = Color::rgb255(28, 38, 58);
  static constexpr Color text = Color::rgb255(42, 51, 70);
  static constexpr Color muted = Color::rgb255(90, 100, 120);
  static constexpr Color accent = Color::rgb255(59, 130, 246);
  static constexpr Color hairline = slate.opacity(0.08);
  static constexpr Color hairlineStrong = slate.opacity(0.14);

  static constexpr double radius = 14;
  static constexpr double radiusSm = 8;

  // The note pill's frosted face: brighter at the top-leading corner.
  static LinearGradient plate();
  // The light catching the upper edge of a card.
  static LinearGradient rim();

  // The interface font, whose three faces cover every weight: the heavier weights share the
  // semibold face, the lighter ones the regular face.
  static Font font(double size, FontWeight weight);
  // The face `font` picks for a weight ("Barlow-SemiBold", "Barlow-Medium", "Barlow-Regular").
  static std::string_view faceName(FontWeight weight);

  static constexpr std::string_view family = "Barlow";
};

// Two soft shadows under a glass card: a wide one that lifts it and a close one that grounds
// it. Only their opacities follow the strength, so a lower card reads as further down without
// its shadow changing shape.
struct GlassShadow {
  double strength = 1;

  std::vector<ShadowLayer> layers() const;
  ViewPtr apply(const ViewPtr& content) const;
};

// The glass shadow at `strength` on `content`.
ViewPtr glassShadow(const ViewPtr& content, double strength);

}  // namespace moxel
