// The theme's gradients, font faces and the glass shadow's layers.
#include "kit/ui/theme.h"

#include <algorithm>
#include <utility>

namespace moxel {

LinearGradient Theme::plate() {
  return LinearGradient{{{Color::white(0.5), 0}, {Color::rgb255(248, 250, 253, 0.38), 1}},
                        UnitPoint::topLeading(),
                        UnitPoint::bottomTrailing()};
}

LinearGradient Theme::rim() {
  return LinearGradient::evenly({Color::white(0.78), Color::white(0.18), Color::white(0)},
                                UnitPoint::top(), UnitPoint::bottom());
}

Font Theme::font(double size, FontWeight weight) {
  Font font;
  font.family = std::string(family);
  font.size = size;
  switch (weight) {
    case FontWeight::semibold:
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
      font.weight = FontWeight::semibold;
      break;
    case FontWeight::medium:
      font.weight = FontWeight::medium;
      break;
    default:
      font.weight = FontWeight::regular;
      break;
  }
  return font;
}

std::string_view Theme::faceName(FontWeight weight) {
  switch (font(1, weight).weight) {
    case FontWeight::semibold:
      return "Barlow-SemiBold";
    case FontWeight::medium:
      return "Barlow-Medium";
    default:
      return "Barlow-Regular";
  }
}

std::vector<ShadowLayer> GlassShadow::layers() const {
  // A strength past what an opacity can show would only saturate; below zero means none.
  const auto faded = [this](double opacity) {
    return Theme::slate.opacity(std::clamp(opacity * strength, 0.0, 1.0));
  };
  return {{faded(0.09), 16, 0, 10}, {faded(0.06), 4, 0, 2}};
}

ViewPtr GlassShadow::apply(const ViewPtr& content) const {
  return content->shadow(layers());
}

ViewPtr glassShadow(const ViewPtr& content, double strength) {
  return GlassShadow{strength}.apply(content);
}

}  // namespace moxel
