// Hover changes fade over 0.15 s; colours do not animate, so the hovered look is a layer
// whose opacity does.
#include "kit/ui/paper_card.h"

#include "kit/ui/card_shadow.h"
#include "kit/ui/settings_ink.h"

namespace moxel {

namespace {

AnimatedValue hoverValue(ViewContext& context, const std::string& key, bool hovering) {
  return context.animator.value(key + ".hover", hovering ? 1 : 0, context.nowSeconds,
                                Animation::easeOut(0.15));
}

}  // namespace

ViewPtr PaperCard::body() const {
  return moxel::shape(shape, {Color::white()}, {Stroke{Color::black(0.08), 0.5, 0.25}})
      ->background(CardShadow{shape, 1.3}.body());
}

ViewPtr PaperCloseButton::body(ViewContext& context) const {
  const AnimatedValue hover = hoverValue(context, kTag, context.isHovered(kTag));
  TextStyle faint{.font = Font{"", FontWeight::semibold, 10}, .color = SettingsInk::faint};
  TextStyle dark = faint;
  dark.color = SettingsInk::primary;
  // The glyph darkens by fading the dark one in over the faint one.
  auto glyph = zstack(Alignment::center(), {text("✕", faint), text("✕", dark)->opacity(hover)});
  auto circle = shape(Shape::circle(), {SettingsInk::fill})->opacity(hover);
  return glyph->frame(24, 24)->background(std::move(circle))->tagged(kTag);
}

ViewPtr InkButton::body(ViewContext& context) const {
  const AnimatedValue hover = hoverValue(context, tag(), context.isHovered(tag()));
  TextStyle style{.font = Font{"", FontWeight::medium, 12}, .color = Color::white()};
  // 1 at rest, 0.82 hovered: the hovered capsule fades out a touch.
  AnimatedValue opacity = hover;
  opacity.effect = [](double v) { return 1 - 0.18 * v; };
  auto capsule = shape(Shape::capsule(), {SettingsInk::primary})->opacity(opacity);
  return text(title_, style)
      ->padding(EdgeInsets::symmetric(13, 5))
      ->background(std::move(capsule))
      ->tagged(tag());
}

}  // namespace moxel
