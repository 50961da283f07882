// The switch row of the settings: what it shows with and without a detail, the switch's
// position, and that a new detail fades in.
#include "kit/ui/toggle_row.h"

#include <gtest/gtest.h>

#include "kit/ui/settings_ink.h"
#include "support/fixed_advance_measurer.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

class ToggleRowTest : public ::testing::Test {
 protected:
  LaidOutView layout(const ToggleRow& row, double now = 0) {
    ViewContext context{animator, now};
    return layoutView(row.body(context), {360, 200}, measurer);
  }
  static const Color* trackColor(const LaidOutView& switchNode) {
    const LaidOutView& track = switchNode.children.front().children.front();
    const auto* shape = track.view->as<View::ShapeView>();
    return shape ? &std::get<Color>(shape->fills.front()) : nullptr;
  }

  ViewAnimator animator;
  FixedAdvanceMeasurer measurer;
};

TEST_F(ToggleRowTest, WithoutDetailOnlyTheTitleSitsBesideTheSwitch) {
  const ToggleRow row("Launch at login", std::nullopt, false);
  const auto tree = layout(row);
  EXPECT_EQ(tree.find(row.detailTag()), nullptr);
  const auto* toggle = tree.find(row.switchTag());
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->frame.size(), (Size{ToggleRow::kSwitchWidth, ToggleRow::kSwitchHeight}));
  // The spacer pushes the switch to the trailing edge.
  EXPECT_EQ(toggle->frame.maxX(), tree.frame.maxX());
  // The title line is shorter than the switch, so the switch decides the row's height.
  EXPECT_EQ(tree.frame.height, ToggleRow::kSwitchHeight);

  const ToggleRow detailed("Notes", "Hold ⌥ on empty space", false);
  const auto withDetail = layout(detailed);
  const auto* detail = withDetail.find(detailed.detailTag());
  ASSERT_NE(detail, nullptr);
  EXPECT_DOUBLE_EQ(detail->frame.y - withDetail.frame.y,
                   13 * FixedAdvanceMeasurer::kLineHeightFactor + 3);
}

TEST_F(ToggleRowTest, TheSwitchShowsTheValueItIsBuiltWith) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    const ToggleRow row("Screenshots", std::nullopt, on);
    const LaidOutView tree = layout(row);
    const LaidOutView* toggle = tree.find(row.switchTag());
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(trackColor(*toggle), nullptr);
    EXPECT_EQ(*trackColor(*toggle) == SettingsInk::primary, on);
    // The knob sits at the end the value names.
    const LaidOutView& knob = toggle->children.back();
    EXPECT_EQ(knob.frame.maxX() == toggle->frame.maxX(), on);
    EXPECT_EQ(knob.frame.x == toggle->frame.x, !on);
  }
}

TEST_F(ToggleRowTest, ANewDetailFadesInOverAFifthOfASecondAndASameDetailDoesNot) {
  const auto opacity = [&](const std::string& detail, double now) {
    const ToggleRow row("Recording", detail, false);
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
