// The simulated clocks: where they start, that they move together as time passes, and that the
// wall clock can be set apart from the monotonic one, as a user or the network sets it.
#include <gtest/gtest.h>

#include <chrono>

#include "core/date.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

class SimClockTest : public SimDesktopTest {
 protected:
  CivilTime localNow() {
    return civilTime(platform().clock.now(), platform().clock.utcOffset(platform().clock.now()));
  }
};

TEST_F(SimClockTest, StartsFarAboveZeroOnAMondayAfternoonInCentralEurope) {
  EXPECT_EQ(platform().clock.monotonicSeconds(), 100000.0);
  EXPECT_EQ(platform().clock.utcOffset(platform().clock.now()), 1h);
  EXPECT_EQ(localNow(), (CivilTime{2026, 1, 5, 14, 0, 0, 0}));
  EXPECT_EQ(civilTime(platform().clock.now(), 0s), (CivilTime{2026, 1, 5, 13, 0, 0, 0}));
}

class ConfiguredClockTest : public SimDesktopTest {
 protected:
  ConfiguredClockTest()
      : SimDesktopTest({.monotonicStartSeconds = 5000,
                        .wallClockStart = {2025, 12, 31, 23, 59, 59, 0},
                        .utcOffset = -5h}) {}
};

TEST_F(ConfiguredClockTest, StartsWhereConfiguredAndMovesBothClocksTogether) {
  EXPECT_EQ(platform().clock.monotonicSeconds(), 5000.0);
  EXPECT_EQ(civilTime(platform().clock.now(), -5h), (CivilTime{2025, 12, 31, 23, 59, 59, 0}));

  sim().scheduler().advance(1.25);
  EXPECT_EQ(platform().clock.monotonicSeconds(), 5001.25);
  EXPECT_EQ(civilTime(platform().clock.now(), -5h), (CivilTime{2026, 1, 1, 0, 0, 0, 250000}));
}

TEST_F(SimClockTest, AWallClockJumpLeavesMonotonicTimeAlone) {
  const Date before = platform().clock.now();
  sim().scheduler().jumpWallClock(-3600);
  EXPECT_EQ(platform().clock.monotonicSeconds(), 100000.0);
  EXPECT_EQ(platform().clock.now(), before - 1h);

  // Afterwards both move on together again, the wall clock from where it was set.
  sim().scheduler().advance(10);
  EXPECT_EQ(platform().clock.monotonicSeconds(), 100010.0);
  EXPECT_EQ(platform().clock.now(), before - 1h + 10s);
}

TEST_F(SimClockTest, WorkBlockedOnTheQueueReadsItsOwnLaterTime) {
  auto queue = platform().scheduler.makeSerialQueue("moxel.paste-probe");
  const Date start = platform().clock.now();
  Date answeredAt;
  queue->async([&] {
    platform().scheduler.block(0.25);
    answeredAt = platform().clock.now();
  });
  sim().scheduler().advance(0);
  EXPECT_EQ(answeredAt, start + 250ms);
  // The test's own time has not moved.
  EXPECT_EQ(platform().clock.now(), start);
}

}  // namespace
}  // namespace moxel
