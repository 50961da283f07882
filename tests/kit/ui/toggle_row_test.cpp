// The switch row of the settings: what it shows with and without a detail, that its switch
// writes through the binding, and that a new detail fades in.
#include "kit/ui/toggle_row.h"

#include <gtest/gtest.h>

#include "kit/ui/settings_ink.h"
#include "support/fixed_advance_measurer.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

class ToggleRowTest : public ::testing::Test {
 protected:
  BoolBinding binding() {
    return {[this] { return value; }, [this](bool on) { value = on; }};
  }
  LaidOutView layout(const ToggleRow& row, double now = 0) {
    ViewContext context{animator, now};
    return layoutView(row.body(context), {360, 200}, measurer);
  }
  static const Color* trackColor(const LaidOutView& switchNode) {
    const LaidOutView& track = switchNode.children.front().children.front();
    const auto* shape = track.view->as<View::ShapeView>();
    return shape ? &std::get<Color>(shape->fills.front()) : nullptr;
  }

  bool value = false;
  ViewAnimator animator;
  FixedAdvanceMeasurer measurer;
};

TEST_F(ToggleRowTest, WithoutDetailOnlyTheTitleSitsBesideTheSwitch) {
  const ToggleRow row("Launch at login", std::nullopt, binding());
  const auto tree = layout(row);
  EXPECT_EQ(tree.find(row.detailTag()), nullptr);
  const auto* toggle = tree.find(row.switchTag());
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->frame.size(), (Size{ToggleRow::kSwitchWidth, ToggleRow::kSwitchHeight}));
  // The spacer pushes the switch to the trailing edge.
  EXPECT_EQ(toggle->frame.maxX(), tree.frame.maxX());
  // The title line is shorter than the switch, so the switch decides the row's height.
  EXPECT_EQ(tree.frame.height, ToggleRow::kSwitchHeight);

  const ToggleRow detailed("Notes", "Hold ⌥ on empty space", binding());
  const auto withDetail = layout(detailed);
  const auto* detail = withDetail.find(detailed.detailTag());
  ASSERT_NE(detail, nullptr);
  EXPECT_DOUBLE_EQ(detail->frame.y - withDetail.frame.y,
                   13 * FixedAdvanceMeasurer::kLineHeightFactor + 3);
}

TEST_F(ToggleRowTest, TheSwitchWritesThroughTheBindingAndShowsTheValue) {
  const ToggleRow row("Screenshots", std::nullopt, binding());
  ASSERT_NE(trackColor(*layout(row).find(row.switchTag())), nullptr);
  EXPECT_NE(*trackColor(*layout(row).find(row.switchTag())), SettingsInk::primary);
  row.toggle();
  EXPECT_TRUE(value);
  EXPECT_TRUE(row.isOn());
  EXPECT_EQ(*trackColor(*layout(row).find(row.switchTag())), SettingsInk::primary);
  row.toggle();
  EXPECT_FALSE(value);

  // A row without a binding neither crashes nor claims to be on.
  const ToggleRow loose("Loose", std::nullopt, {});
  loose.toggle();
  EXPECT_FALSE(loose.isOn());
}

TEST_F(ToggleRowTest, ANewDetailFadesInOverAFifthOfASecondAndASameDetailDoesNot) {
  const auto opacity = [&](const std::string& detail, double now) {
    const ToggleRow row("Recording", detail, binding());
    const auto tree = layout(row, now);
    const auto* node = tree.find(row.detailTag());
    EXPECT_NE(node, nullptr);
    return node->view->as<View::OpacityEffect>()->opacity;
  };
  // Shown as it is the first time, without a fade.
  EXPECT_EQ(opacity("Needs screen recording", 10).valueAt(10), 1);
  EXPECT_EQ(opacity("Needs screen recording", 11).valueAt(11), 1);

  const AnimatedValue fading = opacity("Ready", 12);
  ASSERT_TRUE(fading.animation.has_value());
  EXPECT_EQ(fading.animation->curve, AnimationCurve::easeOut);
  EXPECT_EQ(fading.animation->durationSeconds, 0.2);
  EXPECT_EQ(fading.valueAt(12), 0);
  EXPECT_GT(fading.valueAt(12.1), 0.5);  // ease-out: most of the way by half time
  EXPECT_LT(fading.valueAt(12.1), 1);
  EXPECT_EQ(fading.valueAt(12.2), 1);
  EXPECT_FALSE(fading.isAnimating(12.2));
}

}  // namespace
}  // namespace moxel
