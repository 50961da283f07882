// Scripted input on its way through the event taps: click counts as the platform counts them,
// the order of taps and what an active tap swallows, and the system switching taps off.
#include "platform/sim/desktop/sim_event_taps.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/sim/desktop/sim_input.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr EventMask kMouse =
    eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
    eventMaskBit(EventType::rightMouseDown) | eventMaskBit(EventType::rightMouseUp) |
    eventMaskBit(EventType::mouseMoved) | eventMaskBit(EventType::leftMouseDragged) |
    eventMaskBit(EventType::rightMouseDragged) | eventMaskBit(EventType::otherMouseDown) |
    eventMaskBit(EventType::otherMouseUp) | eventMaskBit(EventType::scrollWheel);
constexpr EventMask kKeys = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp) |
                            eventMaskBit(EventType::flagsChanged);

class SimEventTapsTest : public SimDesktopTest {
 protected:
  sim::SimInput& input() { return sim().desktop().input(); }
  sim::SimEventTaps& taps() { return sim().desktop().eventTaps(); }

  // A tap that records what it sees and answers `verdict` for the types in `swallowed`.
  std::unique_ptr<EventTap> recorder(std::vector<InputEvent>& seen, EventMask mask,
                                     TapKind kind = TapKind::listenOnly, EventMask swallowed = 0,
                                     Queue* queue = nullptr,
                                     TapPlacement placement = TapPlacement::head) {
    return platform().eventTaps.createTap(
        {.kind = kind, .placement = placement, .mask = mask},
        queue ? *queue : platform().scheduler.mainQueue(), [&seen, swallowed](const InputEvent& e) {
          seen.push_back(e);
          return (swallowed & eventMaskBit(e.type)) ? TapVerdict::swallow : TapVerdict::pass;
        });
  }

  static std::vector<EventType> types(const std::vector<InputEvent>& events) {
    std::vector<EventType> out;
    for (const auto& e : events) out.push_back(e.type);
    return out;
  }

  void run() { sim().scheduler().runUntilIdle(); }
};

TEST_F(SimEventTapsTest, InputWaitsForTheSchedulerAndArrivesInOrder) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, kMouse);
  input().moveTo({10, 20});
  input().click({10, 20});
  EXPECT_TRUE(seen.empty());
  run();
  EXPECT_EQ(types(seen), (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseDown,
                                                 EventType::leftMouseUp}));
  EXPECT_EQ(seen[1].location, (Point{10, 20}));
  EXPECT_EQ(seen[1].timestampSeconds, platform().clock.monotonicSeconds());
}

TEST_F(SimEventTapsTest, ClickCountsFollowButtonIntervalAndDistance) {
  struct Row {
    const char* what;
    std::int64_t firstButton;
    double pause;
    Point secondAt;
    std::int64_t secondButton;
    std::int64_t expectedCount;
  };
  const Row rows[] = {
      {"quick second click", mouse_button::left, 0.3, {100, 100}, mouse_button::left, 2},
      {"exactly the interval", mouse_button::left, 0.5, {100, 100}, mouse_button::left, 2},
      {"just past the interval", mouse_button::left, 0.501, {100, 100}, mouse_button::left, 1},
      {"a few points away", mouse_button::left, 0.1, {103, 100}, mouse_button::left, 2},
      {"at the distance limit", mouse_button::left, 0.1, {100, 104}, mouse_button::left, 2},
      {"too far away", mouse_button::left, 0.1, {105, 100}, mouse_button::left, 1},
      {"another button", mouse_button::left, 0.1, {100, 100}, mouse_button::right, 1},
      {"right twice", mouse_button::right, 0.1, {100, 100}, mouse_button::right, 2},
      {"middle twice", mouse_button::middle, 0.1, {100, 100}, mouse_button::middle, 2},
  };
  for (const auto& row : rows) {
    std::vector<InputEvent> seen;
    auto tap = recorder(seen, kMouse | eventMaskBit(EventType::otherMouseDragged));
    // Far from the previous row's clicks, and long after them.
    sim().scheduler().advance(10);
    input().click({100, 100}, 1, row.firstButton);
    sim().scheduler().advance(row.pause);
    input().click(row.secondAt, 1, row.secondButton);
    run();
    ASSERT_FALSE(seen.empty()) << row.what;
    // The second press and its release carry the count.
    const InputEvent& up = seen.back();
    const InputEvent& down = seen[seen.size() - 2];
    EXPECT_EQ(down.clickCount, row.expectedCount) << row.what;
    EXPECT_EQ(up.clickCount, row.expectedCount) << row.what;
    EXPECT_EQ(down.buttonNumber, row.secondButton) << row.what;
    input().moveTo({600, 600});
    run();
  }
}

TEST_F(SimEventTapsTest, QuickClicksCountUpAndDragsCarryThePressCount) {
  std::vector<InputEvent> seen;
  auto tap = recorder(
      seen, eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseDragged));
  input().click({50, 50}, 3);
  input().mouseDown();
  input().moveTo({52, 51});
  input().mouseUp();
  run();
  std::vector<std::int64_t> counts;
  for (const auto& e : seen) counts.push_back(e.clickCount);
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2, 3, 4, 4}));
  EXPECT_EQ(seen.back().type, EventType::leftMouseDragged);
}

TEST_F(SimEventTapsTest, MovesBecomeDragsOfTheHeldButton) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, kMouse | eventMaskBit(EventType::otherMouseDragged));
  // The pointer starts at the origin, so the drag begins with its press.
  input().drag({0, 0}, {30, 0}, 3);
  input().mouseDown(mouse_button::right);
  input().moveTo({40, 0});
  input().mouseUp(mouse_button::right);
  input().mouseDown(mouse_button::middle);
  input().moveTo({50, 0});
  input().mouseUp(mouse_button::middle);
  run();
  EXPECT_EQ(types(seen),
            (std::vector<EventType>{
                EventType::leftMouseDown, EventType::leftMouseDragged, EventType::leftMouseDragged,
                EventType::leftMouseDragged, EventType::leftMouseUp, EventType::rightMouseDown,
                EventType::rightMouseDragged, EventType::rightMouseUp, EventType::otherMouseDown,
                EventType::otherMouseDragged, EventType::otherMouseUp}));
  EXPECT_EQ(seen[2].location, (Point{20, 0}));
  EXPECT_EQ(seen[9].buttonNumber, mouse_button::middle);
  EXPECT_EQ(input().pressedButtons(), 0u);
}

TEST_F(SimEventTapsTest, TheInputStateKnowsTheHeldButtonsAndTheLastEventOfEachKind) {
  InputState& state = platform().inputState;
  EXPECT_EQ(state.pressedMouseButtons(), 0u);
  EXPECT_EQ(state.secondsSinceLastEvent(EventType::leftMouseUp), std::nullopt);
  input().click({10, 10});
  sim().scheduler().advance(0.25);
  input().mouseDown(mouse_button::right);
  // The hardware's state, before any tap has seen the press.
  EXPECT_EQ(state.pressedMouseButtons(), 1u << mouse_button::right);
  EXPECT_DOUBLE_EQ(*state.secondsSinceLastEvent(EventType::leftMouseUp), 0.25);
  EXPECT_DOUBLE_EQ(*state.secondsSinceLastEvent(EventType::rightMouseDown), 0);
  input().mouseUp(mouse_button::right);
  EXPECT_EQ(state.pressedMouseButtons(), 0u);
}

TEST_F(SimEventTapsTest, KeysScrollsAndModifierFlags) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, kKeys | eventMaskBit(EventType::scrollWheel));
  input().flagsChanged(modifier::option);
  input().scroll(0, -12);
  input().scrollLines(0, 2, modifier::shift);
  input().keyDown(22, modifier::command | modifier::shift, true);
  input().keyUp(22);
  input().flagsChanged(0);
  run();
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].flags, modifier::option);
  EXPECT_EQ(seen[1].flags, modifier::option);
  EXPECT_EQ(seen[1].scrollPointDeltaY, -12);
  EXPECT_TRUE(seen[1].scrollIsContinuous);
  EXPECT_EQ(seen[2].flags, modifier::option | modifier::shift);
  EXPECT_EQ(seen[2].scrollLineDeltaY, 2);
  EXPECT_FALSE(seen[2].scrollIsContinuous);
  EXPECT_EQ(seen[3].keyCode, 22);
  EXPECT_TRUE(seen[3].isAutorepeat);
  EXPECT_EQ(seen[3].flags, modifier::option | modifier::command | modifier::shift);
  EXPECT_EQ(seen[4].flags, modifier::option);
  EXPECT_EQ(seen[5].flags, 0u);
}

TEST_F(SimEventTapsTest, AnActiveTapSwallowsAnEventBeforeLaterTapsAndTheApplication) {
  std::vector<InputEvent> listener, summoner, application;
  taps().setApplicationReceiver([&](const InputEvent& e) { application.push_back(e); });
  auto listening = recorder(listener, kMouse);
  // Placed at the head after the listener, so events reach it first.
  auto active = recorder(summoner, kMouse, TapKind::active, eventMaskBit(EventType::leftMouseDown));
  input().click({10, 10});
  run();
  EXPECT_EQ(types(summoner),
            (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseDown,
                                    EventType::leftMouseUp}));
  EXPECT_EQ(types(listener),
            (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseUp}));
  EXPECT_EQ(types(application), types(listener));

  // A tap placed at the tail comes after the listener: the listener sees everything.
  active.reset();
  listener.clear();
  std::vector<InputEvent> tail;
  auto late = recorder(tail, kMouse, TapKind::active, eventMaskBit(EventType::leftMouseDown),
                       nullptr, TapPlacement::tail);
  input().click({10, 10});
  run();
  EXPECT_EQ(types(listener),
            (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseUp}));
  EXPECT_EQ(types(tail), types(listener));
}

TEST_F(SimEventTapsTest, AListenOnlyTapCannotSwallow) {
  std::vector<InputEvent> first, second;
  auto later = recorder(second, kMouse);
  auto earlier = recorder(first, kMouse, TapKind::listenOnly, kMouse);
  input().click({1, 1});
  run();
  EXPECT_EQ(types(second), types(first));
  EXPECT_EQ(second.size(), 3u);
}

TEST_F(SimEventTapsTest, TapsOnQueuesOfTheirOwnKeepTheEventsOrder) {
  auto thread = platform().scheduler.makeSerialQueue("test.tap-thread");
  std::vector<InputEvent> onThread, onMain;
  auto listening = recorder(onThread, kMouse, TapKind::listenOnly, 0, thread.get());
  auto active = recorder(onMain, kMouse, TapKind::active, eventMaskBit(EventType::mouseMoved));
  input().moveTo({1, 1});
  input().click({1, 1});
  input().moveTo({2, 2});
  run();
  EXPECT_EQ(types(onThread),
            (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseUp}));
  EXPECT_EQ(onMain.size(), 4u);
}

TEST_F(SimEventTapsTest, TheSystemSwitchesATapOffAndTellsIt) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, eventMaskBit(EventType::leftMouseDown));
  ASSERT_EQ(taps().taps().size(), 1u);
  taps().disableTap(taps().taps()[0].id, EventType::tapDisabledByUserInput);
  input().click({5, 5});
  run();
  // The notice arrives whatever the mask; the click does not.
  EXPECT_EQ(types(seen), (std::vector<EventType>{EventType::tapDisabledByUserInput}));
  EXPECT_FALSE(tap->isEnabled());

  tap->setEnabled(true);
  EXPECT_TRUE(tap->isEnabled());
  input().click({5, 5});
  run();
  EXPECT_EQ(seen.back().type, EventType::leftMouseDown);
}

TEST_F(SimEventTapsTest, WithoutAccessibilityTrustTapsAreRefusedAndStayOff) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, eventMaskBit(EventType::leftMouseDown));
  sim().permissions().setAccessibilityTrusted(false);
  std::vector<InputEvent> unused;
  EXPECT_EQ(recorder(unused, kMouse), nullptr);

  // The next event finds the trust gone: the tap is switched off and told so.
  input().click({5, 5});
  run();
  EXPECT_EQ(types(seen), (std::vector<EventType>{EventType::tapDisabledByUserInput}));
  tap->setEnabled(true);
  EXPECT_FALSE(tap->isEnabled());

  sim().permissions().setAccessibilityTrusted(true);
  tap->setEnabled(true);
  EXPECT_TRUE(tap->isEnabled());
}

TEST_F(SimEventTapsTest, AnActiveTapThatAnswersTooLateIsSwitchedOffAndTheEventGoesOn) {
  std::vector<InputEvent> slowSeen, later;
  auto laterTap = recorder(later, kMouse);
  auto slow = platform().eventTaps.createTap(
      {.kind = TapKind::active, .placement = TapPlacement::head, .mask = kMouse},
      platform().scheduler.mainQueue(), [&](const InputEvent& e) {
        slowSeen.push_back(e);
        if (e.type == EventType::leftMouseDown) platform().scheduler.block(1.5);
        return TapVerdict::swallow;
      });
  input().mouseDown();
  run();
  EXPECT_EQ(types(slowSeen),
            (std::vector<EventType>{EventType::leftMouseDown, EventType::tapDisabledByTimeout}));
  EXPECT_EQ(types(later), (std::vector<EventType>{EventType::leftMouseDown}));
  EXPECT_FALSE(slow->isEnabled());
}

TEST_F(SimEventTapsTest, ARemovedTapHearsNothingMoreEvenWhatWasOnItsWay) {
  std::vector<InputEvent> seen;
  auto tap = recorder(seen, kMouse);
  input().click({5, 5});
  sim().scheduler().advance(0);  // routed: the callbacks are posted but some may wait
  tap.reset();
  input().click({6, 6});
  run();
  for (const auto& e : seen) EXPECT_NE(e.location, (Point{6, 6}));
  EXPECT_TRUE(taps().taps().empty());
}

TEST_F(SimEventTapsTest, ATapMayRemoveItselfFromItsOwnCallback) {
  std::unique_ptr<EventTap> tap;
  int calls = 0;
  tap = platform().eventTaps.createTap(
      {.kind = TapKind::active, .placement = TapPlacement::head, .mask = kMouse},
      platform().scheduler.mainQueue(), [&](const InputEvent&) {
        ++calls;
        tap.reset();
        return TapVerdict::pass;
      });
  input().click({5, 5});
  run();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace moxel
