// The screenshot monitor's own tap: what it hears, on which thread, how it keeps itself on,
// and that nothing reaches its handlers once it has stopped, not even an event already on its
// way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screenshot-monitor/screenshot_event_tap.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class ScreenshotEventTapTest : public SimDesktopTest {
 protected:
  std::unique_ptr<ScreenshotEventTap> makeTap() {
    auto tap = std::make_unique<ScreenshotEventTap>(platform().eventTaps, platform().scheduler);
    ScreenshotEventTap* raw = tap.get();
    tap->onMouse = [this, raw](EventType type, Point p) {
      heard.push_back("mouse " + std::to_string(static_cast<int>(type)) + " " +
                      std::to_string(static_cast<int>(p.x)) + "," +
                      std::to_string(static_cast<int>(p.y)));
      onTapThread.push_back(raw->isOnTapThread());
    };
    tap->onKeyDown = [this, raw](std::int64_t keyCode, bool isRepeat) {
      heard.push_back("key " + std::to_string(keyCode) + (isRepeat ? " repeat" : ""));
      onTapThread.push_back(raw->isOnTapThread());
    };
    return tap;
  }
  sim::SimInput& input() { return sim().desktop().input(); }
  void settle() { sim().scheduler().advance(0); }

  std::vector<std::string> heard;
  std::vector<bool> onTapThread;
};

TEST_F(ScreenshotEventTapTest, HearsTheLeftButtonAndKeysOnItsOwnThread) {
  auto tap = makeTap();
  ASSERT_TRUE(tap->start());
  EXPECT_TRUE(tap->isActive());
  const auto taps = sim().desktop().eventTaps().taps();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].kind, TapKind::listenOnly);
  EXPECT_EQ(taps[0].queueLabel, "vesk.screenshot-monitor.tap");

  input().moveTo({10, 20});
  input().mouseDown();
  input().moveTo({30, 40});
  input().mouseUp();
  input().click({50, 60}, 1, mouse_button::right);
  input().click({70, 80}, 1, mouse_button::middle);
  input().scroll(0, 5);
  input().keyDown(53);
  input().keyDown(0, modifier::command, true);
  input().keyUp(53);
  input().flagsChanged(modifier::shift);
  settle();

  EXPECT_EQ(heard, (std::vector<std::string>{"mouse 1 10,20", "mouse 6 30,40", "mouse 2 30,40",
                                             "key 53", "key 0 repeat"}));
  EXPECT_EQ(onTapThread, std::vector<bool>(heard.size(), true));
  EXPECT_FALSE(tap->isOnTapThread());
}

TEST_F(ScreenshotEventTapTest, WithoutAccessibilityThereIsNoTap) {
  sim().permissions().setAccessibilityTrusted(false);
  auto tap = makeTap();
  EXPECT_FALSE(tap->start());
  EXPECT_FALSE(tap->isActive());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  tap->stop();  // harmless
}

TEST_F(ScreenshotEventTapTest, SwitchesItselfBackOnWhenTheSystemSwitchesItOff) {
  auto tap = makeTap();
  ASSERT_TRUE(tap->start());
  for (EventType notice : {EventType::tapDisabledByTimeout, EventType::tapDisabledByUserInput}) {
    sim().desktop().eventTaps().disableAllTaps(notice);
    EXPECT_FALSE(tap->isActive());
    settle();
    EXPECT_TRUE(tap->isActive());
  }
  EXPECT_TRUE(heard.empty());
}

TEST_F(ScreenshotEventTapTest, NothingReachesTheHandlersAfterStopNotEvenEventsOnTheirWay) {
  auto tap = makeTap();
  ASSERT_TRUE(tap->start());
  input().click({10, 10});
  input().keyDown(53);
  tap->stop();
  settle();
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(tap->isActive());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  tap->stop();
  // A stopped tap is not started again; its owner makes a new one.
  EXPECT_FALSE(tap->start());
}

TEST_F(ScreenshotEventTapTest, DestroyingATapStopsIt) {
  auto tap = makeTap();
  ASSERT_TRUE(tap->start());
  input().click({10, 10});
  tap.reset();
  settle();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
}

}  // namespace
}  // namespace moxel
