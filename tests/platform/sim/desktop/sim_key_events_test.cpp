// Synthesized key presses on their two ways: into the session, where the event taps see them and
// an active tap can swallow them before the frontmost application gets them, and straight to one
// process, past every tap and whoever is in front.
#include "platform/sim/desktop/sim_key_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Delivery = sim::SimKeyEvents::Delivery;

constexpr EventMask kKeyEvents = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp);
constexpr ModifierFlags kPasteFlags = modifier::command | modifier::deviceLeftCommand;

class SimKeyEventsTest : public SimDesktopTest {
 protected:
  SimKeyEventsTest()
      : desk(sim().desktop()),
        front(desk.app("com.example.Front", "Front").frontmost()),
        behind(desk.app("com.example.Behind", "Behind")) {}

  KeyEvents& keys() { return platform().keyEvents; }
  sim::SimKeyEvents& simKeys() { return sim().desktop().keyEvents(); }

  std::unique_ptr<EventTap> tap(std::vector<InputEvent>& seen, TapKind kind,
                                EventMask swallowed = 0) {
    return platform().eventTaps.createTap(
        {.kind = kind, .mask = kKeyEvents}, platform().scheduler.mainQueue(),
        [&seen, swallowed](const InputEvent& e) {
          seen.push_back(e);
          return (swallowed & eventMaskBit(e.type)) ? TapVerdict::swallow : TapVerdict::pass;
        });
  }

  void press(KeyEvent event, std::optional<ProcessId> pid = std::nullopt) {
    for (bool down : {true, false}) {
      event.isDown = down;
      const KeyPostStatus status =
          pid ? keys().postToProcess(*pid, event) : keys().postToSession(event);
      EXPECT_EQ(status, KeyPostStatus::posted);
    }
  }

  static std::vector<std::int64_t> codes(const std::vector<Delivery>& deliveries) {
    std::vector<std::int64_t> out;
    for (const auto& d : deliveries) out.push_back(d.event.keyCode);
    return out;
  }

  void run() { sim().scheduler().runUntilIdle(); }

  sim::SimDesktopBuilder desk;
  sim::SimAppBuilder front;
  sim::SimAppBuilder behind;
};

TEST_F(SimKeyEventsTest, SessionKeysPassTheTapsAndReachTheFrontmostApplication) {
  std::vector<InputEvent> watched;
  auto watcher = tap(watched, TapKind::listenOnly);
  sim().desktop().input().moveTo({300, 200});
  press({key_code::v, kPasteFlags});
  EXPECT_TRUE(simKeys().deliveries().empty()) << "keys travel only when the scheduler runs";
  run();

  ASSERT_EQ(watched.size(), 2u);
  EXPECT_EQ(watched[0].type, EventType::keyDown);
  EXPECT_EQ(watched[1].type, EventType::keyUp);
  const auto delivered = simKeys().deliveriesTo(front.pid());
  ASSERT_EQ(delivered.size(), 2u);
  const InputEvent& down = delivered[0].event;
  EXPECT_EQ(down.type, EventType::keyDown);
  EXPECT_EQ(down.keyCode, key_code::v);
  // Exactly the flags posted, which is how a typed left-command V reads.
  EXPECT_EQ(down.flags, ModifierFlags{0x100008});
  EXPECT_EQ(down.location, (Point{300, 200}));
  EXPECT_FALSE(delivered[0].pastTheTaps);
  EXPECT_TRUE(simKeys().deliveriesTo(behind.pid()).empty());
}

TEST_F(SimKeyEventsTest, AnActiveTapSwallowsSessionKeysButNeverSeesKeysPostedToAProcess) {
  std::vector<InputEvent> swallowed;
  auto guard = tap(swallowed, TapKind::active, eventMaskBit(EventType::keyDown));
  press({key_code::rightArrow, 0});
  run();
  EXPECT_EQ(swallowed.size(), 2u);
  // The down went no further; the up passed.
  EXPECT_EQ(codes(simKeys().deliveriesTo(front.pid())), (std::vector<std::int64_t>{124}));
  EXPECT_EQ(simKeys().deliveriesTo(front.pid())[0].event.type, EventType::keyUp);

  swallowed.clear();
  press({key_code::v, kPasteFlags}, behind.pid());
  run();
  EXPECT_TRUE(swallowed.empty());
  const auto delivered = simKeys().deliveriesTo(behind.pid());
  ASSERT_EQ(delivered.size(), 2u) << "a process gets its keys whether or not it is in front";
  EXPECT_TRUE(delivered[0].pastTheTaps);
  EXPECT_EQ(delivered[0].event.type, EventType::keyDown);
  EXPECT_EQ(delivered[1].event.type, EventType::keyUp);
}

TEST_F(SimKeyEventsTest, ASessionKeyGoesToWhoeverIsInFrontWhenItArrives) {
  // An active tap on a queue that answers late holds the key while the front changes: the
  // window server picks the receiver when the key has passed the taps, not when it was posted.
  auto slow = platform().scheduler.makeSerialQueue("slow tap");
  std::vector<InputEvent> seen;
  auto holder = platform().eventTaps.createTap({.kind = TapKind::active, .mask = kKeyEvents}, *slow,
                                               [&](const InputEvent& e) {
                                                 seen.push_back(e);
                                                 platform().scheduler.block(0.2);
                                                 return TapVerdict::pass;
                                               });
  press({key_code::escape, 0});
  sim().scheduler().advance(0.1);
  sim().desktop().applications().bringToFront(behind.pid());
  run();
  EXPECT_TRUE(simKeys().deliveriesTo(front.pid()).empty());
  EXPECT_EQ(codes(simKeys().deliveriesTo(behind.pid())), (std::vector<std::int64_t>{53, 53}));
}

TEST_F(SimKeyEventsTest, TypedKeysTakeTheSameWayToTheApplication) {
  std::vector<InputEvent> handled;
  simKeys().setKeyHandler(front.pid(), [&](const InputEvent& e) {
    EXPECT_TRUE(platform().scheduler.mainQueue().isCurrent());
    handled.push_back(e);
  });
  sim().desktop().input().keyDown(key_code::a, modifier::command);
  sim().desktop().input().keyUp(key_code::a, modifier::command);
  run();
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].flags, modifier::command);

  simKeys().setKeyHandler(front.pid(), {});
  press({key_code::a, 0});
  run();
  EXPECT_EQ(handled.size(), 2u) << "a removed handler hears nothing more";
  EXPECT_EQ(simKeys().deliveriesTo(front.pid()).size(), 4u) << "yet the keys arrived";
}

TEST_F(SimKeyEventsTest, AProcessThatQuitReceivesNothingAndNobodySaysSo) {
  const ProcessId gone = behind.pid();
  press({key_code::v, kPasteFlags}, gone);
  sim().desktop().quit(gone);
  run();
  EXPECT_TRUE(simKeys().deliveriesTo(gone).empty());
  EXPECT_EQ(keys().postToProcess(gone, {key_code::v, kPasteFlags}), KeyPostStatus::posted);
  EXPECT_EQ(simKeys().posts().size(), 3u);
}

class UntrustedKeyEventsTest : public SimDesktopTest {
 protected:
  UntrustedKeyEventsTest() : SimDesktopTest({.accessibilityTrusted = false}) {}
};

TEST_F(UntrustedKeyEventsTest, AProcessWithoutAccessibilityTrustPostsNothing) {
  sim::SimDesktopBuilder desk(sim().desktop());
  const auto target = desk.app("com.example.Target", "Target").frontmost();
  EXPECT_EQ(platform().keyEvents.postToSession({key_code::v, modifier::command}),
            KeyPostStatus::denied);
  EXPECT_EQ(platform().keyEvents.postToProcess(target.pid(), {key_code::v, modifier::command}),
            KeyPostStatus::denied);
  sim().scheduler().runUntilIdle();
  EXPECT_TRUE(sim().desktop().keyEvents().deliveries().empty());
  ASSERT_EQ(sim().desktop().keyEvents().posts().size(), 2u);
  EXPECT_EQ(sim().desktop().keyEvents().posts()[1].status, KeyPostStatus::denied);
}

}  // namespace
}  // namespace moxel
