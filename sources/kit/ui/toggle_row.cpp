// The toggle row's layout and its switch.
#include "kit/ui/toggle_row.h"

#include <utility>

#include "kit/ui/settings_ink.h"

namespace moxel {
namespace {

constexpr double kKnobInset = 1.5;
constexpr Color kOffTrack = Color::rgb255(217, 217, 222);

}  // namespace

ToggleRow::ToggleRow(std::string title, std::optional<std::string> detail, bool isOn)
    : title_(std::move(title)), detail_(std::move(detail)), isOn_(isOn) {}

ViewPtr ToggleRow::switchView() const {
  const bool on = isOn_;
  const double knob = kSwitchHeight - 2 * kKnobInset;
  auto knobView = shape(Shape::circle(), {Color::white()})
                      ->frame(knob, knob)
                      ->shadow(ShadowLayer{Color::black(0.2), 1, 0, 0.5})
                      ->padding(kKnobInset);
  return shape(Shape::capsule(), {on ? SettingsInk::primary : kOffTrack})
      ->frame(kSwitchWidth, kSwitchHeight)
      ->overlay(std::move(knobView), on ? Alignment::trailing() : Alignment::leading())
      ->tagged(switchTag());
}

ViewPtr ToggleRow::body(ViewContext& context) const {
  TextStyle titleStyle;
  titleStyle.font = Font{"", FontWeight::medium, 13};
  titleStyle.color = SettingsInk::primary;
  std::vector<ViewPtr> texts{text(title_, titleStyle)};
  if (detail_) {
    TextStyle detailStyle;
    detailStyle.font = Font{"", FontWeight::regular, 12};
    detailStyle.color = SettingsInk::secondary;
    detailStyle.lineSpacing = 1.5;
    // A new detail fades in where the old one was.
    const AnimatedValue shown = context.replacement(detailTag(), *detail_, Animation::easeOut(0.2));
    texts.push_back(
        text(*detail_, detailStyle)->fixedSize(false, true)->opacity(shown)->tagged(detailTag()));
  }
  // The view layer aligns rows by their tops; the switch is about as tall as the title line,
  // which puts it where a first-baseline alignment would.
  return hstack(
             VerticalAlignment::top, 14,
             {vstack(HorizontalAlignment::leading, 3, std::move(texts)), spacer(8), switchView()})
      ->tagged(tag());
}

}  // namespace moxel
