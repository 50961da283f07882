// How the user's choice in an interactive run becomes a grab, with the input going through the
// monitor's own tap: a selection, picking a window, the panel and Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "screenshot_monitor_fixture.h"

namespace moxel {
namespace {

// ---- A hot-key selection ----

TEST_F(ScreenshotMonitorTest, HotKeySelectionIsGrabbedAfterTheCaptureDelay) {
  auto o = options();
  o.excludedBundleIdentifiers = {"com.moxel.dazuvu"};
  startMonitor(std::move(o));
  openSession(501, kHotkeySelection);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file"}));
  const auto started = recordsOf("screencapture_started").at(0);
  EXPECT_EQ(started.integer("pid"), 501);
  EXPECT_EQ(started.text("mode"), "selection");
  EXPECT_EQ(started.text("destination"), "file");
  EXPECT_EQ(started.text("origin"), "hotkey");

  input().drag({100, 100}, {300, 250}, 4);
  const double released = now();
  settle();
  EXPECT_EQ(trace.back(), "selection:100,100,200,150");
  const auto changed = recordsOf("selection_rect_changed").back();
  ASSERT_NE(changed.record("rect"), nullptr);
  EXPECT_EQ(changed.record("rect")->number("width"), 200);
  EXPECT_EQ(changed.text("displayId"), "1");
  EXPECT_TRUE(system.displayGrabs.empty());

  advance(0.2);
  ASSERT_EQ(system.displayGrabs.size(), 1u);
  const auto& grab = system.displayGrabs[0];
  EXPECT_NEAR(grab.atSeconds - released, 0.08, 1e-9);
  EXPECT_EQ(grab.display, 1u);
  EXPECT_EQ(grab.rect, (Rect{100, 100, 200, 150}));
  EXPECT_EQ(grab.exclusions.bundleIdentifiers,
            (std::set<std::string, std::less<>>{"com.apple.screencaptureui", "com.moxel.dazuvu"}));
  EXPECT_EQ(grab.exclusions.pids, (std::set<ProcessId>{501, 4242}));

  EXPECT_EQ(tail(trace, "record:screencapture_ended"),
            (Lines{"record:screencapture_ended", "capture:selection", "ended:captured"}));
  ASSERT_EQ(captures.size(), 1u);
  const auto& capture = captures[0];
  EXPECT_EQ(capture.rect(), (Rect{100, 100, 200, 150}));
  EXPECT_EQ(capture.displayId(), 1u);
  EXPECT_EQ(capture.scale(), 2);
  EXPECT_EQ(capture.destination(), Monitor::Destination::file);
  EXPECT_EQ(capture.origin(), Monitor::Origin::hotkey);
  EXPECT_FALSE(capture.tempFilePath());
  EXPECT_EQ(capture.image().width(), 4);

  const auto ended = recordsOf("screencapture_ended").at(0);
  EXPECT_EQ(ended.boolean("cancelled"), false);
  EXPECT_EQ(ended.integer("imageWidth"), 4);
  EXPECT_EQ(ended.integer("imageHeight"), 3);
  EXPECT_EQ(ended.text("displayId"), "1");
  EXPECT_EQ(ended.number("scale"), 2);
  EXPECT_FALSE(ended.contains("imagePath"));
  EXPECT_FALSE(ended.contains("imageMimeType"));
  ASSERT_NE(ended.record("rect"), nullptr);
  EXPECT_EQ(ended.record("rect")->number("x"), 100);
}

TEST_F(ScreenshotMonitorTest, SelectionReleasesThatCancelOrGrab) {
  struct Row {
    const char* name;
    Point from;
    Point to;
    bool grabs;
  };
  const Row rows[] = {
      {"1 point wide", {100, 100}, {101, 200}, false},
      {"a click", {100, 100}, {100, 100}, false},
      {"2 x 2", {100, 100}, {102, 102}, true},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    startMonitor();
    openSession(++pid, kHotkeySelection);
    input().drag(row.from, row.to, 2);
    advance(0.2);
    EXPECT_EQ(system.displayGrabs.size(), row.grabs ? 1u : 0u);
    EXPECT_EQ(trace.back(), row.grabs ? "ended:captured" : "ended:cancelled");
    EXPECT_EQ(logged("selection release without a region → cancel"), !row.grabs);
    monitor->stop();
  }
}

// A rectangle that lies off every display selects nothing: the session is cancelled rather
// than widened to a whole display the user never chose.
TEST_F(ScreenshotMonitorTest, ASelectionOutsideEveryDisplayIsACancelledSession) {
  startMonitor();
  openSession(501, {"-R", "-900,-900,300,200"});
  system.toolEnds(501);
  advance(0.5);
  EXPECT_TRUE(system.displayGrabs.empty());
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(trace.back(), "ended:cancelled");
  EXPECT_TRUE(logged("selection outside every display → cancel"));
}

TEST_F(ScreenshotMonitorTest, AReleaseWhosePressCameBeforeTheSessionIsIgnored) {
  startMonitor();
  input().moveTo({100, 100});
  input().mouseDown();
  advance(0.01);
  openSession(501, kHotkeySelection);
  input().moveTo({300, 300});
  input().mouseUp();
  advance(0.5);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file"}));
  EXPECT_TRUE(system.displayGrabs.empty());
}

// ---- Picking a window ----

TEST_F(ScreenshotMonitorTest, SpaceSwitchesASelectionToPickingAWindow) {
  startMonitor();
  system.windowUnder = [](Point p) {
    return p.x < 1000 ? std::optional<WindowId>(77) : std::nullopt;
  };
  system.windowBounds[77] = {1500, 100, 400, 300};
  openSession(501, kHotkeySelection);
  input().keyDown(49);
  settle();
  input().click({500, 400});
  const double clicked = now();
  advance(0.2);

  ASSERT_EQ(system.windowGrabs.size(), 1u);
  EXPECT_EQ(system.windowGrabs[0].window, 77u);
  EXPECT_NEAR(system.windowGrabs[0].atSeconds - clicked, 0.08, 1e-9);
  // The pick skipped the tool's windows and processes and our own.
  ASSERT_FALSE(system.windowLookups.empty());
  EXPECT_TRUE(system.windowLookups.back().bundleIdentifiers.contains("com.apple.screencaptureui"));
  EXPECT_EQ(system.windowLookups.back().pids, (std::set<ProcessId>{501, 4242}));

  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].mode(), Mode::window);
  EXPECT_FALSE(captures[0].rect());
  // The window's display, from its bounds.
  EXPECT_EQ(captures[0].displayId(), 2u);
  EXPECT_EQ(captures[0].scale(), 1);
  EXPECT_EQ(recordsOf("screencapture_ended").at(0).text("mode"), "window");
}

TEST_F(ScreenshotMonitorTest, WindowPickingReleasesThatCancel) {
  struct Row {
    const char* name;
    Point from;
    Point to;
  };
  const Row rows[] = {
      {"over no window", {1200, 400}, {1200, 400}},
      {"a drag of 4 points", {500, 400}, {504, 400}},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    system.windowUnder = [](Point p) {
      return p.x < 1000 ? std::optional<WindowId>(77) : std::nullopt;
    };
    startMonitor();
    openSession(++pid, {"-iw"});
    input().drag(row.from, row.to, 2);
    advance(0.2);
    EXPECT_TRUE(system.windowGrabs.empty());
    EXPECT_EQ(trace.back(), "ended:cancelled");
    EXPECT_TRUE(logged("window-mode release without a window → cancel"));
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, SpaceDuringADragOrRepeatedChangesNothing) {
  startMonitor();
  openSession(501, kHotkeySelection);
  input().keyDown(49, 0, true);
  input().moveTo({100, 100});
  input().mouseDown();
  input().moveTo({200, 200});
  input().keyDown(49);
  input().moveTo({300, 250});
  input().mouseUp();
  advance(0.2);
  ASSERT_EQ(system.displayGrabs.size(), 1u);
  EXPECT_EQ(system.displayGrabs[0].rect, (Rect{100, 100, 200, 150}));
  EXPECT_EQ(captures.at(0).mode(), Mode::selection);
}

TEST_F(ScreenshotMonitorTest, SpaceTwiceReturnsToARegionWithoutTheOldRectangle) {
  startMonitor();
  openSession(501, kHotkeySelection);
  input().keyDown(49);
  input().keyDown(49);
  settle();
  input().drag({10, 10}, {60, 70}, 2);
  advance(0.2);
  ASSERT_EQ(system.displayGrabs.size(), 1u);
  EXPECT_EQ(system.displayGrabs[0].rect, (Rect{10, 10, 50, 60}));
  EXPECT_EQ(captures.at(0).mode(), Mode::selection);
}

// ---- The panel ----

TEST_F(ScreenshotMonitorTest, PanelConfirmation) {
  const Rect toolbar{410, 744, 620, 56};  // capture zone from x = 900
  struct Row {
    const char* name;
    std::optional<std::string> style;
    bool video;
    bool drawRegion;
    std::optional<WindowId> windowUnderPointer;
    // How the user confirms: a click at this point, or Return (absent).
    std::optional<Point> click;
    // Expected: "region", "display", "window", "cancel" or "nothing".
    std::string expected;
  };
  const Row rows[] = {
      {"capture zone, region drawn", "selection", false, true, {}, Point{950, 770}, "region"},
      {"capture zone, no region", std::nullopt, false, false, {}, Point{1020, 770}, "display"},
      {"left of the capture zone", "selection", false, true, {}, Point{899, 770}, "nothing"},
      {"Return, region drawn", "selection", false, true, {}, std::nullopt, "region"},
      {"Return, window style", "window", false, false, 77, std::nullopt, "window"},
      {"Return, window style, no window", "window", false, false, {}, std::nullopt, "display"},
      {"Return, display style", "display", false, true, {}, std::nullopt, "display"},
      {"Return, unknown style", "other", false, true, {}, std::nullopt, "display"},
      {"Return, recording video", "selection", true, true, {}, std::nullopt, "cancel"},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    system.toolbar = toolbar;
    system.style = row.style;
    system.video = row.video;
    system.pointer = {300, 300};
    const auto window = row.windowUnderPointer;
    system.windowUnder = [window](Point) { return window; };
    startMonitor();
    openSession(++pid, kHotkeyPanel);
    if (row.drawRegion) input().drag({100, 100}, {300, 250}, 4);
    if (row.click) {
      input().click(*row.click);
    } else {
      input().keyDown(36);
    }
    advance(0.2);

    const std::string got = !system.displayGrabs.empty()
                                ? (system.displayGrabs[0].rect ? "region" : "display")
                            : !system.windowGrabs.empty()       ? "window"
                            : trace.back() == "ended:cancelled" ? "cancel"
                                                                : "nothing";
    EXPECT_EQ(got, row.expected);
    if (row.expected == "region") {
      EXPECT_EQ(system.displayGrabs[0].rect, (Rect{100, 100, 200, 150}));
    }
    if (row.expected == "display") {
      EXPECT_EQ(system.displayGrabs[0].display, 1u);
    }
    if (row.expected == "cancel") {
      EXPECT_TRUE(logged("panel is recording video → session ends without a capture"));
    }
    if (got == "region" || got == "display" || got == "window") {
      EXPECT_EQ(recordsOf("screencapture_ended").at(0).text("mode"), "interactive");
    }
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, PanelClickOnTheScreen) {
  struct Row {
    const char* name;
    std::optional<std::string> style;
    bool video;
    bool chrome;
    std::optional<WindowId> window;
    std::string expected;
  };
  const Row rows[] = {
      {"window style over a window", "window", false, false, 77, "window"},
      {"window style over nothing", "window", false, false, {}, "nothing"},
      {"display style", "display", false, false, {}, "display"},
      {"screen style", "screen", false, false, {}, "display"},
      {"selection style", "selection", false, false, 77, "nothing"},
      {"no style", std::nullopt, false, false, 77, "nothing"},
      {"recording video", "display", true, false, {}, "nothing"},
      {"on the tool's own interface", "display", false, true, {}, "nothing"},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    system.toolbar = Rect{410, 744, 620, 56};
    system.style = row.style;
    system.video = row.video;
    const bool chrome = row.chrome;
    system.chromeAt = [chrome](Point) { return chrome; };
    const auto window = row.window;
    system.windowUnder = [window](Point) { return window; };
    startMonitor();
    openSession(++pid, kHotkeyPanel);
    input().click({1600, 300});
    advance(0.2);
    const std::string got = !system.displayGrabs.empty()  ? "display"
                            : !system.windowGrabs.empty() ? "window"
                                                          : "nothing";
    EXPECT_EQ(got, row.expected);
    if (got == "display") {
      EXPECT_EQ(system.displayGrabs[0].display, 2u);
      EXPECT_FALSE(system.displayGrabs[0].rect);
    }
    if (got == "nothing") {
      EXPECT_EQ(trace.back(), "started:interactive:file");
    }
    if (row.name == std::string("window style over nothing")) {
      EXPECT_TRUE(logged("panel window-style click over no window → ignored"));
    }
    monitor->stop();
  }
}

// The tool acts on a click on its panel as the button comes up, and a panel set to record the
// screen closes right then, before the click reaches the monitor's queue: the click is still one
// on the toolbar the user pressed.
TEST_F(ScreenshotMonitorTest, APanelGoneByTheReleaseIsStillTheOneClicked) {
  struct Row {
    const char* name;
    bool video;
    std::string expected;
  };
  const Row rows[] = {
      {"recording video", true, "cancel"},
      {"taking a picture", false, "display"},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    system.toolbar = Rect{410, 744, 620, 56};
    system.style = "selection";
    system.video = row.video;
    startMonitor();
    openSession(++pid, kHotkeyPanel);
    input().moveTo({950, 770});
    input().mouseDown();
    settle();
    system.toolbar.reset();
    input().mouseUp();
    advance(0.2);
    const std::string got = !system.displayGrabs.empty()        ? "display"
                            : trace.back() == "ended:cancelled" ? "cancel"
                                                                : "nothing";
    EXPECT_EQ(got, row.expected);
    EXPECT_EQ(logged("panel is recording video → session ends without a capture"), row.video);
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, APanelDragOnlyMovesTheSelection) {
  system.toolbar = Rect{410, 744, 620, 56};
  system.style = "display";
  startMonitor();
  openSession(501, kHotkeyPanel);
  input().drag({100, 100}, {104, 100}, 2);
  input().drag({200, 200}, {400, 300}, 4);
  advance(0.2);
  EXPECT_TRUE(system.displayGrabs.empty());
  EXPECT_EQ(trace.back(), "selection:200,200,200,100");
}

TEST_F(ScreenshotMonitorTest, ReturnOutsideThePanelDoesNothing) {
  startMonitor();
  openSession(501, kHotkeySelection);
  input().keyDown(36);
  input().keyDown(76);
  advance(0.2);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file"}));
}

// ---- Escape ----

TEST_F(ScreenshotMonitorTest, EscapeCancelsEveryInteractiveRun) {
  const std::vector<std::string> runs[] = {kHotkeySelection, kHotkeyPanel, {"-iw"}, {"-i"}};
  ProcessId pid = 600;
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments.front());
    system = ScriptedSystem();
    startMonitor();
    openSession(++pid, arguments);
    input().keyDown(53, 0, true);
    advance(0.1);
    EXPECT_EQ(tail(trace, "record:screencapture_ended"),
              (Lines{"record:screencapture_ended", "ended:cancelled"}));
    EXPECT_TRUE(logged("Esc → cancel"));
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, EscapeAfterTheGrabWasScheduledChangesNothing) {
  startMonitor();
  openSession(501, kHotkeySelection);
  input().drag({100, 100}, {300, 250}, 2);
  input().keyDown(53);
  advance(0.2);
  EXPECT_EQ(system.displayGrabs.size(), 1u);
  EXPECT_EQ(tail(trace, "record:screencapture_ended"),
            (Lines{"record:screencapture_ended", "capture:selection", "ended:captured"}));
  EXPECT_FALSE(logged("Esc → cancel"));
}

}  // namespace
}  // namespace moxel
