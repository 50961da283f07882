// The cursor monitor's event stream for scripted input. Every gesture goes the real way: the
// simulated hands post events, the window server routes them through the monitor's tap on the
// main queue, and the test reads what the listener received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cursor-monitor/cursor_monitor.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Options = CursorMonitor::Options;

// Options without enrichment, as the stream tests need them.
Options plain(double moveThrottle = 0.05) {
  Options options;
  options.moveThrottle = moveThrottle;
  options.enrichInteractions = false;
  return options;
}

Options enriched(double moveThrottle, std::optional<std::set<CursorAction>> actions,
                 bool ignoreOwnWindows = true) {
  Options options;
  options.moveThrottle = moveThrottle;
  options.enrichedActions = std::move(actions);
  options.ignoreOwnWindows = ignoreOwnWindows;
  return options;
}

// Pointer events and the monitor's notices alike, in the keyed form's record, in delivery order.
struct Delivered {
  CursorEventRecord event;
  std::optional<CursorContext> context;
};

class CursorMonitorTest : public SimDesktopTest {
 protected:
  CursorMonitor& makeMonitor(Options options = {}) {
    monitor = std::make_unique<CursorMonitor>(platform(), std::move(options));
    monitor->onEvent = [this](const CursorEvent& event,
                              const std::optional<CursorContext>& context) {
      delivered.push_back({CursorEventRecord(event), context});
    };
    monitor->onNotice = [this](const CursorEventRecord& notice) {
      delivered.push_back({notice, std::nullopt});
    };
    return *monitor;
  }
  CursorMonitor& startMonitor(Options options = {}) {
    CursorMonitor& m = makeMonitor(std::move(options));
    EXPECT_TRUE(m.start());
    settle();
    delivered.clear();  // the "ready"
    return m;
  }

  sim::SimInput& input() { return sim().desktop().input(); }
  // Lets what the input posted reach the listener, without moving the clock.
  void settle() { sim().scheduler().advance(0); }
  void wait(double seconds) { sim().scheduler().advance(seconds); }

  // "ACTION" for pointer events, the kind for the others, in delivery order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& d : delivered) out.push_back(d.event.action.value_or(d.event.type()));
    return out;
  }
  std::vector<Delivered> without(std::string_view action) const {
    std::vector<Delivered> out;
    for (const auto& d : delivered) {
      if (d.event.action != action) out.push_back(d);
    }
    return out;
  }

  std::vector<Delivered> delivered;
  std::unique_ptr<CursorMonitor> monitor;
};

TEST_F(CursorMonitorTest, StartsOnceStopsAndStartsAgain) {
  CursorMonitor& m = makeMonitor();
  EXPECT_FALSE(m.isRunning());
  EXPECT_TRUE(m.start());
  EXPECT_TRUE(m.start());
  EXPECT_TRUE(m.isRunning());
  EXPECT_EQ(names(), std::vector<std::string>{"ready"});
  ASSERT_EQ(sim().desktop().eventTaps().taps().size(), 1u);
  const auto tap = sim().desktop().eventTaps().taps().front();
  EXPECT_EQ(tap.kind, TapKind::listenOnly);
  EXPECT_EQ(tap.mask, 0x64000FEu);
  EXPECT_EQ(tap.queueLabel, "main");

  m.stop();
  m.stop();
  EXPECT_FALSE(m.isRunning());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  input().click({10, 10});
  wait(1);
  EXPECT_EQ(names(), std::vector<std::string>{"ready"}) << "nothing delivered while stopped";

  EXPECT_TRUE(m.start());
  input().click({20, 20});
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"ready", "ready", "MOVE", "CLICK"}));
}

TEST_F(CursorMonitorTest, WithoutAccessibilityTrustThereIsNoTapAndNothingIsDelivered) {
  sim().permissions().setAccessibilityTrusted(false);
  CursorMonitor& m = makeMonitor();
  EXPECT_FALSE(m.start());
  EXPECT_FALSE(m.isRunning());
  wait(20);
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(sim().scheduler().pending().empty()) << "no timers were left behind";
}

TEST_F(CursorMonitorTest, ClicksAreReportedWhenTheButtonGoesDown) {
  startMonitor(plain());
  input().moveTo({100, 100});
  settle();
  delivered.clear();

  struct Row {
    const char* name;
    std::int64_t platformButton;
    int presses;
    std::vector<std::string> actions;
    int button;
  };
  const Row rows[] = {
      {"left triple", mouse_button::left, 3, {"CLICK", "DOUBLE_CLICK", "DOUBLE_CLICK"}, 0},
      {"middle double", mouse_button::middle, 2, {"CLICK", "CLICK"}, 1},
      {"extra button", 4, 1, {"CLICK"}, 1},
      {"right double", mouse_button::right, 2, {"RIGHT_CLICK", "RIGHT_CLICK"}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    delivered.clear();
    input().click({100, 100}, row.presses, row.platformButton);
    settle();
    ASSERT_EQ(names(), row.actions) << "releases give nothing";
    for (std::size_t i = 0; i < delivered.size(); ++i) {
      const CursorEventRecord& e = delivered[i].event;
      EXPECT_EQ(e.type(), "cursor-event");
      EXPECT_EQ(e.button, row.button);
      EXPECT_EQ(e.clickCount, int(i) + 1);
      EXPECT_EQ(e.x, 100.0);
      EXPECT_EQ(e.y, 100.0);
      EXPECT_FALSE(e.holdDurationMs);
      EXPECT_FALSE(e.uiElementIsEditableText) << "not enriched";
      EXPECT_FALSE(delivered[i].context);
    }
    wait(1);  // the next row starts a fresh click count
  }
}

TEST_F(CursorMonitorTest, AStillPressIsAHoldAndItsReleaseEndsIt) {
  startMonitor(plain());
  input().moveTo({200, 150});
  settle();
  delivered.clear();

  input().mouseDown();
  wait(0.399);
  EXPECT_EQ(names(), std::vector<std::string>{"CLICK"});
  wait(0.001);
  ASSERT_EQ(names(), (std::vector<std::string>{"CLICK", "HOLD_START"}));
  const CursorEventRecord& start = delivered[1].event;
  EXPECT_GE(*start.holdDurationMs, 400.0);
  EXPECT_EQ(start.x, 200.0);
  EXPECT_EQ(start.y, 150.0);
  EXPECT_EQ(start.button, 0);
  EXPECT_EQ(start.clickCount, 1);

  wait(0.3);
  input().moveTo({203, 150});
  input().mouseUp();
  settle();
  ASSERT_EQ(names(), (std::vector<std::string>{"CLICK", "HOLD_START", "DRAG", "HOLD_END"}));
  const CursorEventRecord& end = delivered[3].event;
  EXPECT_DOUBLE_EQ(*end.holdDurationMs, 700.0);
  EXPECT_EQ(end.x, 203.0) << "the release point";
  EXPECT_EQ(end.clickCount, 1);
}

TEST_F(CursorMonitorTest, DriftDecidesWhetherAPressIsAHold) {
  struct Row {
    const char* name;
    Point driftTo;
    double releaseAfter;
    std::vector<std::string> holdEvents;
  };
  const Row rows[] = {
      {"drifting 4 points", {304, 300}, 0.6, {"HOLD_START", "HOLD_END"}},
      {"drifting 6 points, then back", {306, 300}, 0.6, {}},
      {"a quick click", {300, 300}, 0.1, {}},
  };
  startMonitor(plain(0));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    input().moveTo({300, 300});
    settle();
    delivered.clear();
    input().mouseDown();
    wait(0.05);
    input().moveTo(row.driftTo);
    wait(0.05);
    input().moveTo({300, 300});
    wait(row.releaseAfter - 0.1);
    input().mouseUp();
    wait(1);
    std::vector<std::string> holds;
    for (const auto& name : names()) {
      if (name.starts_with("HOLD")) holds.push_back(name);
    }
    EXPECT_EQ(holds, row.holdEvents);
  }
}

// A drag that arrives past the threshold before the hold check runs reports the hold itself; the
// monitor's own clock is what tells it the threshold has passed.
TEST_F(CursorMonitorTest, ADragPastTheThresholdReportsTheHoldBeforeTheDrag) {
  double skew = 0;
  CursorMonitor& m = startMonitor(plain(0));
  m.clock = [&] { return sim().clock().monotonicSeconds() + skew; };
  input().moveTo({50, 50});
  settle();
  delivered.clear();

  input().mouseDown();
  settle();
  skew = 0.45;
  input().moveTo({52, 50});
  input().moveTo({53, 50});
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"CLICK", "HOLD_START", "DRAG", "DRAG"}));
  EXPECT_EQ(delivered[1].event.x, 50.0) << "at the press point";
  EXPECT_DOUBLE_EQ(*delivered[1].event.holdDurationMs, 450.0);
  wait(1);
  EXPECT_EQ(names().size(), 4u) << "the check does not report the hold again";

  // Released past the threshold before anything reported a hold: an end without a start.
  delivered.clear();
  skew = 0;
  wait(1);
  input().mouseDown();
  settle();
  skew = 0.5;
  input().mouseUp();
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"CLICK", "HOLD_END"}));
}

TEST_F(CursorMonitorTest, MovesAndDragsAreThrottledSeparately) {
  startMonitor(plain());
  input().moveTo({1, 1});
  wait(0.03);
  input().moveTo({2, 2});
  settle();
  EXPECT_EQ(names(), std::vector<std::string>{"MOVE"}) << "0.03 s apart";
  wait(0.03);
  input().moveTo({3, 3});
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"MOVE", "MOVE"})) << "0.06 s after the first";
  ASSERT_EQ(delivered.size(), 2u);
  const CursorEventRecord& move = delivered[1].event;
  EXPECT_EQ(move.x, 3.0);
  EXPECT_EQ(move.y, 3.0);
  EXPECT_EQ(*cursorEventToJson(move), R"({"type":"cursor-event","action":"MOVE","x":3.0,"y":3.0})");

  // A drag 0.01 s after a move still gets through: the drag throttle is its own.
  delivered.clear();
  wait(1);
  input().moveTo({10, 10});
  wait(0.01);
  input().drag({10, 10}, {60, 10}, 10);
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"MOVE", "CLICK", "DRAG"}));
  EXPECT_EQ(delivered[2].event.x, 15.0) << "the first drag step; the rest came too soon";
  EXPECT_EQ(delivered[2].event.button, 0);
}

TEST_F(CursorMonitorTest, WithoutAThrottleEveryMoveAndDragIsReported) {
  startMonitor(plain(0));
  for (int i = 0; i < 5; ++i) input().moveTo({double(i), 0});
  input().drag({0, 0}, {0, 40}, 4, mouse_button::right);
  input().drag({0, 40}, {40, 40}, 4, mouse_button::middle);  // not watched
  settle();
  // The right drag starts with a move back to its start; the middle drag starts where it ended.
  EXPECT_EQ(names(),
            (std::vector<std::string>{"MOVE", "MOVE", "MOVE", "MOVE", "MOVE", "MOVE", "RIGHT_CLICK",
                                      "DRAG", "DRAG", "DRAG", "DRAG", "CLICK"}));
  for (const auto& d : without("MOVE")) {
    if (d.event.action == "DRAG") {
      EXPECT_EQ(d.event.button, 2);
    }
  }
  EXPECT_EQ(delivered[10].event.y, 40.0);
}

TEST_F(CursorMonitorTest, ScrollsAreNeverThrottled) {
  startMonitor(plain());
  input().moveTo({500, 400});
  input().scroll(3, -12.5);
  input().scroll(0, 1);
  input().scrollLines(0, 2);
  settle();
  const auto scrolls = without("MOVE");
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(scrolls[0].event.action, "SCROLL");
  EXPECT_EQ(scrolls[0].event.x, 500.0);
  EXPECT_EQ(scrolls[0].event.scrollDeltaX, 3.0);
  EXPECT_EQ(scrolls[0].event.scrollDeltaY, -12.5);
  EXPECT_EQ(scrolls[2].event.scrollDeltaY, 20.0) << "wheel notches arrive in points";
  EXPECT_FALSE(scrolls[0].event.button);
}

// An editor window with a text field, and this application's own panel over part of it.
class CursorMonitorEnrichmentTest : public CursorMonitorTest {
 protected:
  CursorMonitorEnrichmentTest() {
    sim::SimDesktopBuilder desk(sim().desktop());
    editor = desk.app("com.example.Editor", "Editor").pid();
    auto window = sim::SimAppBuilder(sim().desktop(), editor).window({100, 100, 600, 400}, "Doc");
    field = window.add("AXTextField", {120, 120, 300, 30}).title("Name").value("Ada").element();
    auto own = desk.own();
    own.window({400, 300, 100, 100}, "Panel").add("AXButton", {410, 310, 20, 20}).title("Pin");
    own.window({1000, 700, 100, 100}, "Alone").add("AXImage", {1010, 710, 20, 20});
  }

  ProcessId editor = 0;
  AccessibilityElement field;
};

TEST_F(CursorMonitorEnrichmentTest, OnlyTheAskedActionsCarryWhatLiesUnderThePointer) {
  startMonitor(enriched(0, {{CursorAction::doubleClick}}));
  input().doubleClick({150, 130});
  input().scroll(0, 5);
  settle();
  ASSERT_EQ(names(), (std::vector<std::string>{"MOVE", "CLICK", "DOUBLE_CLICK", "SCROLL"}));

  for (const std::size_t plain : {0, 1, 3}) {
    const Delivered& d = delivered[plain];
    EXPECT_FALSE(d.context) << plain;
    EXPECT_FALSE(d.event.windowId) << plain;
    EXPECT_FALSE(d.event.uiElementRole) << plain;
    EXPECT_FALSE(d.event.uiElementIsEditableText) << plain;
  }

  const Delivered& dbl = delivered[2];
  EXPECT_EQ(dbl.event.windowTitle, "Doc");
  EXPECT_EQ(dbl.event.ownerName, "Editor");
  EXPECT_EQ(dbl.event.bundleId, "com.example.Editor");
  EXPECT_EQ(dbl.event.windowX, 100.0);
  EXPECT_EQ(dbl.event.windowY, 100.0);
  EXPECT_EQ(dbl.event.windowWidth, 600.0);
  EXPECT_EQ(dbl.event.windowHeight, 400.0);
  EXPECT_NE(dbl.event.windowId.value_or(0), 0u);
  EXPECT_EQ(dbl.event.uiElementRole, "AXTextField");
  EXPECT_EQ(dbl.event.uiElementLabel, "Name");
  EXPECT_EQ(dbl.event.uiElementValue, "Ada");
  EXPECT_EQ(dbl.event.uiElementIsEditableText, true);
  ASSERT_TRUE(dbl.context);
  EXPECT_EQ(dbl.context->element, field);
  ASSERT_TRUE(dbl.context->window);
  EXPECT_EQ(dbl.context->window->pid, editor);
}

TEST_F(CursorMonitorEnrichmentTest, EveryInteractionIsEnrichedByDefaultButMovesAndDragsNever) {
  startMonitor(enriched(0, std::nullopt));
  input().click({150, 130});
  input().click({150, 130}, 1, mouse_button::right);
  input().scroll(0, 5);
  input().drag({150, 130}, {160, 130}, 2);
  settle();
  for (const auto& d : delivered) {
    const bool enrichable = d.event.action != "MOVE" && d.event.action != "DRAG";
    EXPECT_EQ(d.context.has_value(), enrichable) << *d.event.action;
    EXPECT_EQ(d.event.uiElementIsEditableText.has_value(), enrichable) << *d.event.action;
  }

  // A hold is enriched at the press point, its end at the release point.
  delivered.clear();
  wait(1);
  input().moveTo({150, 130});
  input().mouseDown();
  wait(0.5);
  input().moveTo({152, 130});
  input().moveTo({150, 130});
  input().mouseUp();
  wait(0.1);
  const auto holds = without("DRAG");
  ASSERT_EQ(names().front(), "MOVE");
  ASSERT_EQ(holds.size(), 4u);
  EXPECT_EQ(holds[2].event.action, "HOLD_START");
  EXPECT_EQ(holds[2].event.uiElementRole, "AXTextField");
  EXPECT_EQ(holds[3].event.action, "HOLD_END");
  EXPECT_EQ(holds[3].event.uiElementRole, "AXTextField");
}

TEST_F(CursorMonitorEnrichmentTest, OwnWindowsAreLeftOutOfTheWindowButNotOfTheElement) {
  startMonitor(enriched(0.05, {{CursorAction::doubleClick}}));
  input().doubleClick({415, 315});
  settle();
  const auto overPanel = without("MOVE").back();
  EXPECT_EQ(overPanel.event.windowTitle, "Doc") << "the window behind the panel";
  EXPECT_EQ(overPanel.event.uiElementRole, "AXButton");
  EXPECT_EQ(overPanel.event.uiElementLabel, "Pin");

  // Nothing behind: the element's own process names the owner.
  wait(1);
  input().doubleClick({1015, 715});
  settle();
  const auto alone = without("MOVE").back();
  EXPECT_FALSE(alone.event.windowId);
  EXPECT_FALSE(alone.event.windowTitle);
  EXPECT_EQ(alone.event.uiElementRole, "AXImage");
  EXPECT_EQ(alone.event.bundleId, "com.moxel.dazuvu");
  EXPECT_EQ(alone.event.ownerName, "Moxel Dazuvu");
  ASSERT_TRUE(alone.context);
  EXPECT_FALSE(alone.context->window);

  // Over the bare desktop: editability is still said, nothing else.
  wait(1);
  input().doubleClick({50, 850});
  settle();
  const auto desktop = without("MOVE").back();
  EXPECT_EQ(desktop.event.uiElementIsEditableText, false);
  EXPECT_FALSE(desktop.event.windowId);
  EXPECT_FALSE(desktop.event.bundleId);
  EXPECT_FALSE(desktop.event.uiElementRole);
  ASSERT_TRUE(desktop.context);
  EXPECT_TRUE(desktop.context->element.isNull());

  // Not leaving them out reports the panel itself.
  monitor.reset();
  startMonitor(enriched(0.05, {{CursorAction::doubleClick}}, /*ignoreOwnWindows=*/false));
  wait(1);
  input().doubleClick({415, 315});
  settle();
  EXPECT_EQ(without("MOVE").back().event.windowTitle, "Panel");
}

TEST_F(CursorMonitorTest, ATapSwitchedOffIsSwitchedOnAgainAndAnOutageIsReportedOnce) {
  startMonitor(plain(0));
  auto& taps = sim().desktop().eventTaps();

  // The system tells the tap it was too slow: the callback turns it back on at once.
  taps.disableAllTaps(EventType::tapDisabledByTimeout);
  settle();
  EXPECT_TRUE(taps.taps().front().enabled);
  input().moveTo({5, 5});
  settle();
  EXPECT_EQ(names(), std::vector<std::string>{"MOVE"});

  // Accessibility withdrawn: the tap cannot come back; one error however many ticks pass.
  delivered.clear();
  sim().permissions().setAccessibilityTrusted(false);
  taps.disableAllTaps(EventType::tapDisabledByUserInput);
  wait(30);
  ASSERT_EQ(names(), std::vector<std::string>{"error"});
  EXPECT_EQ(delivered[0].event.code, "event_tap_disabled");
  EXPECT_EQ(delivered[0].event.message,
            "Event tap was disabled and could not be re-enabled (Accessibility revoked?). No "
            "cursor events are being delivered.");
  EXPECT_TRUE(monitor->isRunning());

  // Granted again: a tick repairs the tap and events flow.
  sim().permissions().setAccessibilityTrusted(true);
  wait(10);
  input().moveTo({6, 6});
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"error", "MOVE"}));

  // A new outage is a new report.
  sim().permissions().setAccessibilityTrusted(false);
  taps.disableAllTaps(EventType::tapDisabledByUserInput);
  wait(10);
  EXPECT_EQ(names(), (std::vector<std::string>{"error", "MOVE", "error"}));
}

TEST_F(CursorMonitorTest, StoppingCancelsThePendingHoldCheck) {
  CursorMonitor& m = startMonitor(plain());
  input().mouseDown();
  settle();
  m.stop();
  wait(1);
  EXPECT_EQ(names(), std::vector<std::string>{"CLICK"});
  EXPECT_TRUE(sim().scheduler().pending().empty());

  // Started again, the old press is forgotten: its release ends no hold.
  EXPECT_TRUE(m.start());
  input().mouseUp();
  wait(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"CLICK", "ready"}));
}

TEST_F(CursorMonitorTest, ReleasingTheMonitorTakesItsTapAndTimersWithIt) {
  startMonitor(plain());
  input().mouseDown();     // arms a hold check
  input().moveTo({1, 1});  // on its way when the monitor goes
  monitor.reset();
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  wait(10);
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

TEST_F(CursorMonitorTest, AListenerMayStopTheMonitorFromInsideItsCallback) {
  CursorMonitor& m = startMonitor(plain(0));
  m.onEvent = [&](const CursorEvent& event, const std::optional<CursorContext>&) {
    delivered.push_back({CursorEventRecord(event), std::nullopt});
    if (event.action == CursorAction::click) m.stop();
  };
  input().click({10, 10});
  input().moveTo({20, 20});
  wait(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"MOVE", "CLICK"}));
  EXPECT_FALSE(m.isRunning());
}

}  // namespace
}  // namespace moxel
