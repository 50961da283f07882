// A screenshot session whose overlay vanished without the session ending is declared stale
// once, after the grace period.
#include <gtest/gtest.h>

#include "core/capture_watchdog.h"

namespace moxel {
namespace {

struct Observation {
  bool visible;
  double at;
  bool reportsStale;
};

void expectTimeline(CaptureWatchdog& watchdog, const std::vector<Observation>& timeline) {
  for (const auto& o : timeline) {
    EXPECT_EQ(watchdog.observe(o.visible, o.at), o.reportsStale)
        << (o.visible ? "visible" : "gone") << " at " << o.at;
  }
}

TEST(CaptureWatchdog, ReportsStaleOnceThreeSecondsAfterTheOverlayWent) {
  CaptureWatchdog watchdog;
  watchdog.sessionStarted(true);
  EXPECT_TRUE(watchdog.isWatching());
  expectTimeline(watchdog, {{true, 10, false},
                            {false, 10.25, false},
                            {false, 13.0, false},
                            {false, 13.24, false},
                            {false, 13.25, true},
                            {false, 13.5, false},
                            {true, 14, false},
                            {false, 20, false}});
  EXPECT_TRUE(watchdog.isStale());
  EXPECT_FALSE(watchdog.isWatching());

  watchdog.sessionStarted(true);  // a new session watches afresh
  EXPECT_FALSE(watchdog.isStale());
  expectTimeline(watchdog, {{true, 30, false}, {false, 31, false}, {false, 34, true}});
}

TEST(CaptureWatchdog, FirstObservationPastTheGraceReportsIt) {
  CaptureWatchdog watchdog;
  watchdog.sessionStarted(true);
  expectTimeline(watchdog, {{true, 10, false}, {false, 10.25, false}, {false, 14.1, true}});
}

TEST(CaptureWatchdog, AnOverlayNotYetSeenStartsNoTimer) {
  CaptureWatchdog watchdog;
  watchdog.sessionStarted(true);
  expectTimeline(watchdog, {{false, 0, false},
                            {false, 5, false},
                            {false, 9, false},
                            {true, 10, false},
                            {false, 11, false},
                            {false, 13.9, false},
                            {false, 14, true}});
}

TEST(CaptureWatchdog, TheOverlayComingBackRestartsTheGrace) {
  CaptureWatchdog watchdog;
  watchdog.sessionStarted(true);
  expectTimeline(watchdog, {{true, 10, false},
                            {false, 11, false},
                            {true, 12, false},
                            {false, 13, false},
                            {false, 14.5, false},  // 3.5 s after the first loss
                            {false, 15.99, false},
                            {false, 16, true}});
}

TEST(CaptureWatchdog, WholeScreenShotsAndEndedSessionsAreNotWatched) {
  CaptureWatchdog watchdog;
  EXPECT_FALSE(watchdog.isWatching());
  expectTimeline(watchdog, {{true, 0, false}, {false, 1, false}, {false, 10, false}});

  watchdog.sessionStarted(false);
  EXPECT_FALSE(watchdog.isWatching());
  expectTimeline(watchdog, {{true, 0, false}, {false, 1, false}, {false, 10, false}});
  EXPECT_FALSE(watchdog.isStale());

  watchdog.sessionStarted(true);
  expectTimeline(watchdog, {{true, 20, false}, {false, 21, false}});
  watchdog.sessionEnded();
  EXPECT_FALSE(watchdog.isWatching());
  expectTimeline(watchdog, {{false, 30, false}});
  EXPECT_FALSE(watchdog.isStale());

  // The next session does not inherit the old one's loss of the overlay.
  watchdog.sessionStarted(true);
  expectTimeline(watchdog, {{false, 40, false},
                            {true, 41, false},
                            {false, 42, false},
                            {false, 44.9, false},
                            {false, 45, true}});
}

}  // namespace
}  // namespace moxel
