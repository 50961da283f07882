// The quiet button's capsule, its label and its hover fade.
#include "kit/ui/quiet_button.h"

#include <utility>

#include "kit/ui/settings_ink.h"

namespace moxel {

QuietButton::QuietButton(std::string title, std::string tag)
    : title_(std::move(title)), tag_(std::move(tag)) {}

ViewPtr QuietButton::body(ViewContext& context) const {
  TextStyle style;
  style.font = Font{"", FontWeight::medium, 12};
  style.color = SettingsInk::primary;
  // The hovered fill fades in over the resting one, since colours themselves do not animate.
  const bool hovering = context.isHovered(tag());
  const AnimatedValue hover = context.animator.value(tag() + ".hover", hovering ? 1 : 0,
                                                     context.nowSeconds, Animation::easeOut(0.15));
  auto capsule =
      zstack(Alignment::center(), {shape(Shape::capsule(), {SettingsInk::fill}),
                                   shape(Shape::capsule(), {kHoverFill})->opacity(hover)});
  return text(title_, style)
      ->padding(EdgeInsets{4.5, 11, 4.5, 11})
      ->background(std::move(capsule))
      ->tagged(tag());
}

}  // namespace moxel
