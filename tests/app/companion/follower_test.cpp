// The follower: where it wants the panel for a pointer (beside it, flipped away from the right
// and bottom edges of the screen under it or nearest to it), and how it gets there on virtual
// time: placed at once on the first tick, then eased a share of the way on each tick.
#include "app/companion/follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

TEST(FollowerTargetTest, PlacesTheCardsBesideThePointerAndFlipsThemAwayFromEdges) {
  const std::vector<FollowerScreen> laptop{{{0, 0, 1440, 900}, {0, 0, 1440, 876}}};
  const std::vector<FollowerScreen> withDock{{{0, 0, 1440, 900}, {0, 70, 1440, 806}}};
  const std::vector<FollowerScreen> twoScreens{{{0, 0, 1440, 900}, {0, 0, 1440, 876}},
                                               {{1440, 0, 1000, 800}, {1440, 0, 1000, 800}}};
  const std::vector<FollowerScreen> apart{{{0, 0, 100, 100}, {0, 0, 100, 100}},
                                          {{200, 0, 100, 100}, {200, 0, 100, 100}}};
  struct Row {
    const char* name;
    Point pointer;
    std::vector<FollowerScreen> screens;
    Point origin;
  };
  // The panel's origin puts the card area's top-left corner 14 right of and 18 below the
  // pointer, 18 in from the panel's top-left corner: (p.x + 14 - 18, p.y - 18 + 18 - 170).
  const Row rows[] = {
      {"beside and below", {500, 500}, laptop, {496, 330}},
      {"100 from the right edge flips left", {1340, 500}, laptop, {1182, 330}},
      {"200 from the right edge stays", {1240, 500}, laptop, {1236, 330}},
      {"141 above the bottom flips up", {500, 141}, laptop, {496, 131}},
      {"142 above the bottom stays", {500, 142}, laptop, {496, -28}},
      {"the corner flips both ways", {1400, 20}, laptop, {1242, 10}},
      {"the Dock's top is the bottom edge", {500, 200}, withDock, {496, 190}},
      {"the top row belongs to no frame; the nearest is the same", {500, 900}, laptop, {496, 730}},
      {"off every screen the nearest decides", {2600, 300}, twoScreens, {2442, 130}},
      {"equally near screens: the earlier wins", {150, 50}, apart, {-8, 40}},
      {"without screens nothing flips", {1430, 10}, {}, {1426, -160}},
  };
  for (const auto& row : rows) {
    const Point origin = Follower::targetOrigin(row.pointer, {14, 18}, row.screens);
    EXPECT_DOUBLE_EQ(origin.x, row.origin.x) << row.name;
    EXPECT_DOUBLE_EQ(origin.y, row.origin.y) << row.name;
  }
}

class FollowerTest : public SimDesktopTest {
 protected:
  // The pointer in the window system's space of the 1440 × 900 primary display.
  void pointTo(Point windowSystem) {
    sim().desktop().input().moveTo(platform().displays.globalFromWindowSystem(windowSystem));
  }
  Point target(Point windowSystem) const {
    return Follower::targetOrigin(windowSystem, {14, 18}, {{{0, 0, 1440, 900}, {0, 0, 1440, 876}}});
  }
  void tick(int ticks = 1) { sim().scheduler().advance(ticks * Follower::kTickIntervalSeconds); }
  Point placed() { return panel.panel().frame().origin(); }
  std::size_t repeatingTimers() {
    std::size_t count = 0;
    for (const auto& work : sim().scheduler().pending()) count += work.repeats;
    return count;
  }

  MoxelState state{platform().clock, platform().scheduler, platform().random};
  MoxelPanel panel{platform(), state};
  Follower follower{platform(), panel};
};

TEST_F(FollowerTest, TheFirstTickPlacesAndShowsThePanelThenEachTickEasesAShare) {
  pointTo({300, 400});
  EXPECT_FALSE(panel.panel().isVisible());
  follower.start();
  tick();
  EXPECT_EQ(placed(), target({300, 400}));
  EXPECT_TRUE(panel.panel().isVisible());

  pointTo({700, 500});
  const Point from = placed(), to = target({700, 500});
  const double k = 1 - std::exp(-16.0 / 120);  // about 0.125
  // Virtual time counts whole nanoseconds, so a tick is not exactly 1/120 s.
  const double tolerance = 1e-4;
  tick();
  EXPECT_NEAR(placed().x, from.x + k * (to.x - from.x), tolerance);
  EXPECT_NEAR(placed().y, from.y + k * (to.y - from.y), tolerance);
  tick();
  EXPECT_NEAR(placed().x, from.x + (1 - (1 - k) * (1 - k)) * (to.x - from.x), tolerance);

  // After a pause the first step covers at most 55 % of what is left.
  follower.stop();
  sim().scheduler().advance(3);
  follower.start();
  const Point before = placed();
  tick();
  const double capped = 1 - std::exp(-0.05 * 16);
  EXPECT_NEAR(placed().x, before.x + capped * (to.x - before.x), tolerance);
  EXPECT_NEAR(capped, 0.551, 0.001);
}

TEST_F(FollowerTest, ARestingCompanionCostsNoWindowMoves) {
  int moves = 0;
  panel.panel().setFrameChangeHandler([&](Rect) { ++moves; });
  pointTo({600, 600});
  follower.start();
  sim().scheduler().advance(3);
  EXPECT_NEAR(placed().x, target({600, 600}).x, 0.05);
  const int settled = moves;
  sim().scheduler().advance(2);
  EXPECT_EQ(moves, settled);
  pointTo({601, 600});
  sim().scheduler().advance(1);
  EXPECT_GT(moves, settled);
}

TEST_F(FollowerTest, StartingTwiceMakesOneTimerAndStopThenStartWorksAgain) {
  const std::size_t before = repeatingTimers();
  follower.start();
  follower.start();
  EXPECT_EQ(repeatingTimers(), before + 1);
  EXPECT_TRUE(follower.isRunning());
  follower.stop();
  EXPECT_FALSE(follower.isRunning());
  EXPECT_EQ(repeatingTimers(), before);

  // Stopped, hiding the application is not undone.
  sim().panels().hideApplication();
  tick();
  EXPECT_TRUE(platform().panels.isApplicationHidden());
  platform().panels.unhideWithoutActivating();
  follower.start();
  EXPECT_EQ(repeatingTimers(), before + 1);
}

TEST_F(FollowerTest, HidingTheApplicationNeverHidesTheCompanion) {
  pointTo({400, 400});
  follower.start();
  tick();
  ASSERT_TRUE(panel.panel().isVisible());
  sim().panels().hideApplication();
  EXPECT_FALSE(panel.panel().isVisible());
  sim().scheduler().advance(0.001);  // the notice arrives before the next tick
  EXPECT_FALSE(platform().panels.isApplicationHidden());
  EXPECT_TRUE(panel.panel().isVisible());
}

TEST_F(FollowerTest, NewScreensOrSpacesBringThePanelForwardOnceItHasBeenPlaced) {
  RunningApplication menuBarTool;
  menuBarTool.bundleIdentifier = "com.example.bar";
  const ProcessId other = sim().desktop().launch(menuBarTool);
  const auto frontmost = [&] { return sim().desktop().windowServer().stack().front().id; };
  follower.start();
  // Not yet placed: a notice shows nothing.
  sim().panels().post(WindowSystemNotice::screenParametersDidChange);
  sim().scheduler().advance(0.001);
  EXPECT_FALSE(panel.panel().isVisible());

  tick();
  sim::SimWindow bar;
  bar.ownerPid = other;
  bar.layer = window_layer::statusBar;
  bar.bounds = {0, 0, 1440, 24};
  const WindowId barId = sim().desktop().windowServer().open(bar);
  ASSERT_EQ(frontmost(), barId);
  for (const auto notice :
       {WindowSystemNotice::screenParametersDidChange, WindowSystemNotice::activeSpaceDidChange}) {
    sim().desktop().windowServer().orderFront(barId);
    sim().panels().post(notice);
    sim().scheduler().advance(0.001);
    EXPECT_EQ(frontmost(), panel.panel().windowId());
  }
  // Stopped, the follower no longer listens.
  follower.stop();
  sim().desktop().windowServer().orderFront(barId);
  sim().panels().post(WindowSystemNotice::activeSpaceDidChange);
  sim().scheduler().advance(0.001);
  EXPECT_EQ(frontmost(), barId);
}

}  // namespace
}  // namespace moxel
