// Timed view animations: the curves at the start, middle and end of a change on virtual time,
// and the animator that carries a moving value across rebuilds of a view tree.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/sim/desktop/sim_clock.h"
#include "platform/sim/desktop/sim_scheduler.h"
#include "ui/view_animation.h"

namespace moxel {
namespace {

struct CurveCase {
  const char* name;
  Animation animation;
  double atHalfLow;  // the value halfway through lies in [low, high]
  double atHalfHigh;
};

class AnimationCurveTable : public ::testing::TestWithParam<CurveCase> {};

TEST_P(AnimationCurveTable, StartsAtFromEndsExactlyAtToAndPassesTheMiddleAsItsCurveSays) {
  const CurveCase& row = GetParam();
  sim::SimClock clock(100000.0, CivilTime{2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1});
  sim::SimScheduler scheduler(clock);
  const double start = clock.monotonicSeconds();
  const AnimatedValue value(10, 20, start, row.animation);
  const double duration = row.animation.durationSeconds;

  EXPECT_DOUBLE_EQ(value.valueAt(clock.monotonicSeconds()), 10);
  EXPECT_TRUE(value.isAnimating(clock.monotonicSeconds()));
  scheduler.advance(duration / 2);
  const double half = value.valueAt(clock.monotonicSeconds());
  EXPECT_GE(half, row.atHalfLow);
  EXPECT_LE(half, row.atHalfHigh);
  scheduler.advance(duration / 2);
  EXPECT_DOUBLE_EQ(value.valueAt(clock.monotonicSeconds()), 20);
  EXPECT_FALSE(value.isAnimating(clock.monotonicSeconds()));
  scheduler.advance(5);
  EXPECT_DOUBLE_EQ(value.valueAt(clock.monotonicSeconds()), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, AnimationCurveTable,
    ::testing::Values(CurveCase{"Linear", Animation::linear(0.2), 15 - 1e-9, 15 + 1e-9},
                      // The platform's ease curves are the cubic Béziers (0.42, 0, 1, 1),
                      // (0, 0, 0.58, 1) and (0.42, 0, 0.58, 1): 31.5 %, 68.5 % and 50 % at half
                      // time.
                      CurveCase{"EaseIn", Animation::easeIn(0.26), 13.10, 13.20},
                      CurveCase{"EaseOut", Animation::easeOut(0.18), 16.80, 16.90},
                      CurveCase{"EaseInOut", Animation::easeInOut(0.42), 15 - 1e-6, 15 + 1e-6},
                      // Half of its settling time in, a stiff spring is all but there.
                      CurveCase{"Spring", Animation::spring(0.22, 0.72), 19.5, 20.5}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Animation, UnderdampedSpringOvershootsOnceItsResponseHasPassed) {
  const Animation spring = Animation::spring(0.22, 0.72);
  EXPECT_GT(spring.durationSeconds, 0.22);
  EXPECT_LT(spring.durationSeconds, 1.0);
  double peak = 0;
  for (double t = 0; t < spring.durationSeconds; t += 0.005)
    peak = std::max(peak, spring.progress(t));
  EXPECT_GT(peak, 1.01);
  EXPECT_LT(peak, 1.1);
  // Critically damped and overdamped springs never pass their target.
  for (const double damping : {1.0, 1.5}) {
    const Animation calm = Animation::spring(0.3, damping);
    for (double t = 0; t < calm.durationSeconds; t += 0.005) EXPECT_LE(calm.progress(t), 1.0);
  }
}

TEST(Animation, AValueThatDoesNotAnimateJumpsAndAZeroDurationDoesToo) {
  EXPECT_DOUBLE_EQ(AnimatedValue(7).valueAt(0), 7);
  const AnimatedValue instant(0, 1, 10, Animation::easeOut(0));
  EXPECT_DOUBLE_EQ(instant.valueAt(10), 1);
  EXPECT_FALSE(instant.isAnimating(10));
}

// A repeating animation starts over after each run, or runs back when it auto-reverses, and
// never ends.
TEST(Animation, RepeatingAnimationsStartOverOrSwingBackForever) {
  const struct {
    bool autoreverse;
    double at;
    double value;
  } rows[] = {
      {true, 0, 0.45},        {true, 0.65, 0.725},
      {true, 1.3, 1},         {true, 1.95, 0.725},
      {true, 2.6, 0.45},      {true, 3.9, 1},
      {true, 2600.65, 0.725}, {false, 0.65, 0.725},
      {false, 1.29999, 1},    {false, 1.3 + 0.65, 0.725},
  };
  for (const auto& row : rows) {
    const AnimatedValue dot(0.45, 1, 10, Animation::easeInOut(1.3).repeatForever(row.autoreverse));
    EXPECT_NEAR(dot.valueAt(10 + row.at), row.value, 1e-4) << row.autoreverse << " at " << row.at;
    EXPECT_TRUE(dot.isAnimating(10 + row.at));
  }
}

TEST(Animation, EffectShapesTheShownValueFromTheAnimatedOne) {
  // A shake animates a phase from 3 to 4 and shows a shrinking sideways swing.
  AnimatedValue phase(3, 4, 0, Animation::easeInOut(0.42));
  phase.effect = [](double p) {
    const double f = p - std::floor(p);
    return std::sin(6 * std::numbers::pi * f) * 7 * (1 - f);
  };
  EXPECT_NEAR(phase.valueAt(0), 0, 1e-9);
  EXPECT_NEAR(phase.valueAt(0.42), 0, 1e-9);
  EXPECT_NEAR(phase.finalValue(), 0, 1e-9);
  double widest = 0;
  for (double t = 0; t < 0.42; t += 0.002) widest = std::max(widest, std::abs(phase.valueAt(t)));
  EXPECT_GT(widest, 4);
  EXPECT_LT(widest, 7);
}

class ViewAnimatorTest : public ::testing::Test {
 protected:
  ViewAnimator animator;
  const Animation fade = Animation::linear(1);
};

TEST_F(ViewAnimatorTest, FirstSightRestsAtTheTargetUnlessItEnters) {
  EXPECT_DOUBLE_EQ(animator.value("hint/opacity", 1, 50, fade).valueAt(50), 1);
  // An entering card grows from 0.45.
  const AnimatedValue grow = animator.value("card/scale", 1, 50, fade, 0.45);
  EXPECT_DOUBLE_EQ(grow.valueAt(50), 0.45);
  EXPECT_DOUBLE_EQ(grow.valueAt(51), 1);
  EXPECT_TRUE(animator.isAnimating(50.5));
  EXPECT_FALSE(animator.isAnimating(51));
}

TEST_F(ViewAnimatorTest, ANewTargetStartsFromWhatIsShownAndAnUnchangedOneKeepsMoving) {
  animator.value("o", 1, 0, fade);
  animator.value("o", 0, 10, fade);  // fading out from 1 over a second
  // Rebuilt halfway with the same target: the fade carries on.
  EXPECT_DOUBLE_EQ(animator.value("o", 0, 10.5, fade).valueAt(10.75), 0.25);
  // Turned back at 10.5, from 0.5 where it is, not from 0 where it was headed.
  const AnimatedValue back = animator.value("o", 1, 10.5, fade);
  EXPECT_DOUBLE_EQ(back.valueAt(10.5), 0.5);
  EXPECT_DOUBLE_EQ(back.valueAt(11), 0.75);
  EXPECT_DOUBLE_EQ(back.valueAt(11.5), 1);
  // Without an animation a change jumps.
  EXPECT_DOUBLE_EQ(animator.value("o", 0, 12, std::nullopt).valueAt(12), 0);
}

TEST_F(ViewAnimatorTest, SweepForgetsWhatTheLastBuildDidNotAskFor) {
  animator.value("kept", 1, 0, fade);
  animator.value("gone", 1, 0, fade);
  animator.sweep();
  animator.value("kept", 0, 1, fade);
  animator.sweep();
  EXPECT_EQ(animator.size(), 1u);
  // A key that comes back is new again: it rests instead of animating from its old value.
  EXPECT_DOUBLE_EQ(animator.value("gone", 0, 2, fade).valueAt(2), 0);
}

}  // namespace
}  // namespace moxel
