// Press-and-hold and the time throttle, on plain numbers: the thresholds and tolerances decide
// which presses become holds and which moves get through.
#include <gtest/gtest.h>

#include "cursor-monitor/event_throttle.h"
#include "cursor-monitor/hold_tracker.h"

namespace moxel {
namespace {

constexpr double kT0 = 100000.123;

TEST(HoldTracker, AHoldNeedsTimeAndStillness) {
  struct Row {
    const char* name;
    Point drift;         // where the pointer is seen during the press
    double seenAfterMs;  // when
    bool holds;
  };
  const Row rows[] = {
      {"still at the threshold", {0, 0}, 400, true},
      {"before the threshold", {0, 0}, 399.9, false},
      {"drift within tolerance", {3, 4}, 450, true},  // exactly 5 points away
      {"drift past tolerance", {3, 4.01}, 450, false},
  };
  for (const Row& row : rows) {
    HoldTracker hold;
    hold.press({50, 50}, kT0);
    const auto began =
        hold.update(Point{50 + row.drift.x, 50 + row.drift.y}, kT0 + row.seenAfterMs / 1000);
    EXPECT_EQ(began.has_value(), row.holds) << row.name;
    if (began) {
      EXPECT_DOUBLE_EQ(*began, row.seenAfterMs) << row.name;
    }
  }
}

TEST(HoldTracker, StrayingOnceSpoilsThePressEvenWhenThePointerComesBack) {
  HoldTracker hold;
  hold.press({0, 0}, kT0);
  EXPECT_FALSE(hold.update(Point{6, 0}, kT0 + 0.1));
  EXPECT_FALSE(hold.update(Point{0, 0}, kT0 + 0.5));
  EXPECT_FALSE(hold.mouseUp({0, 0}, kT0 + 0.7));
}

TEST(HoldTracker, ReleaseReportsTheWholePressOnlyForHolds) {
  HoldTracker hold;
  hold.press({10, 10}, kT0);
  EXPECT_EQ(hold.update(std::nullopt, kT0 + 0.4), 400.0);
  EXPECT_FALSE(hold.update(std::nullopt, kT0 + 0.5)) << "a hold begins once";
  EXPECT_EQ(hold.mouseUp({30, 30}, kT0 + 0.7), 700.0) << "the release may be anywhere";
  EXPECT_FALSE(hold.downTime);
  EXPECT_FALSE(hold.mouseUp({30, 30}, kT0 + 0.8)) << "no press, no hold";

  // A press released after the threshold counts even though no hold was reported during it,
  // unless the release itself is too far away.
  hold.press({10, 10}, kT0);
  EXPECT_EQ(hold.mouseUp({12, 10}, kT0 + 0.45), 450.0);
  hold.press({10, 10}, kT0);
  EXPECT_FALSE(hold.mouseUp({16, 10}, kT0 + 0.45));
  hold.press({10, 10}, kT0);
  EXPECT_FALSE(hold.mouseUp({10, 10}, kT0 + 0.1));
}

TEST(EventThrottle, LetsOneEventThroughPerInterval) {
  EventThrottle throttle;
  throttle.interval = 0.05;
  EXPECT_TRUE(throttle.admit(kT0));
  EXPECT_FALSE(throttle.admit(kT0 + 0.03));
  EXPECT_TRUE(throttle.admit(kT0 + 0.06));
  EXPECT_TRUE(throttle.admit(kT0 + 0.02)) << "a clock that went back lets the event through";
  EXPECT_EQ(throttle.last, kT0 + 0.02);

  EventThrottle open;
  EXPECT_TRUE(open.admit(kT0));
  EXPECT_TRUE(open.admit(kT0));
}

}  // namespace
}  // namespace moxel
