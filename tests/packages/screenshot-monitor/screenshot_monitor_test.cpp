// The screenshot monitor's sessions on virtual time, with a scripted world behind its
// environment and the user's input going through its own tap: how a run of the tool opens a
// session, how the user's choice becomes a grab, and every way a session ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "screenshot_monitor_fixture.h"

namespace moxel {
namespace {

using Lines = std::vector<std::string>;

const std::vector<std::string> kHotkeySelection{"-i", "-z", "keyboard.selection"};
const std::vector<std::string> kHotkeyScreen{"-z", "keyboard.screen"};
const std::vector<std::string> kHotkeyPanel{"-U", "-z", "keyboard.interactive"};

// The trace from the first line equal to `from` on.
Lines tail(const Lines& lines, std::string_view from) {
  const auto at = std::find(lines.begin(), lines.end(), from);
  return Lines(at, lines.end());
}

int count(const Lines& lines, std::string_view line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// ---- Starting and stopping ----

TEST_F(ScreenshotMonitorTest, StartsOnceWithItsTapAndStopsCleanly) {
  makeMonitor();
  monitor->start();
  monitor->start();
  EXPECT_EQ(trace, Lines{"record:ready"});
  EXPECT_TRUE(monitor->isRunning());
  EXPECT_TRUE(monitor->eventTapActive());

  const auto taps = sim().desktop().eventTaps().taps();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].kind, TapKind::listenOnly);
  EXPECT_EQ(taps[0].mask, 0x446u);
  EXPECT_EQ(taps[0].queueLabel, "vesk.screenshot-monitor.tap");

  monitor->stop();
  monitor->stop();
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_FALSE(monitor->eventTapActive());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  // No poll runs after a stop.
  const int scans = system.scans;
  advance(1);
  EXPECT_EQ(system.scans, scans);
}

TEST_F(ScreenshotMonitorTest, RestartForgetsReportedProblems) {
  system.permission = false;
  makeMonitor();
  monitor->start();
  monitor->stop();
  monitor->start();
  EXPECT_EQ(count(trace, "error:screen_recording_denied"), 2);
  EXPECT_EQ(count(trace, "record:ready"), 2);
}

TEST_F(ScreenshotMonitorTest, ReadyComesBeforeStartUpProblems) {
  system.permission = false;
  makeMonitor();
  monitor->start();
  EXPECT_EQ(trace, (Lines{"record:ready", "record:error", "error:screen_recording_denied"}));
  ASSERT_EQ(standardError.size(), 1u);
  EXPECT_EQ(standardError[0],
            "[ScreenshotMonitor] Screen Recording permission not granted (System Settings → "
            "Privacy & Security → Screen Recording)\n");
}

TEST_F(ScreenshotMonitorTest, ARunAlreadyUnderWayAtStartNeverOpensASession) {
  system.toolStarts(300, kHotkeySelection);
  startMonitor();
  advance(1);
  EXPECT_TRUE(trace.empty());

  // Seen by the first poll after the process appeared.
  system.toolStarts(301, kHotkeySelection);
  advance(0.03);
  ASSERT_EQ(recordsOf("screencapture_started").size(), 1u);
  EXPECT_EQ(recordsOf("screencapture_started")[0].integer("pid"), 301);
}

TEST_F(ScreenshotMonitorTest, StoppingWithAnOpenSessionEndsItCancelledBeforeReturning) {
  startMonitor();
  openSession(501, kHotkeySelection);
  monitor->stop();
  EXPECT_EQ(tail(trace, "record:screencapture_ended"),
            (Lines{"record:screencapture_ended", "ended:cancelled"}));
  EXPECT_EQ(recordsOf("screencapture_ended")[0].boolean("cancelled"), true);
}

TEST_F(ScreenshotMonitorTest, ACallbackMayStopTheMonitorAtAnyStep) {
  struct Row {
    const char* stopOn;
    bool permission;
    Lines expected;
  };
  const Row rows[] = {
      {"record:ready", false, {"record:ready"}},
      {"error:", false, {"record:ready", "record:error", "error:screen_recording_denied"}},
      {"record:screencapture_started",
       true,
       {"record:ready", "record:screencapture_started", "record:screencapture_ended",
        "ended:cancelled"}},
      {"started:",
       true,
       {"record:ready", "record:screencapture_started", "started:selection:file",
        "record:screencapture_ended", "ended:cancelled"}},
      {"selection:",
       true,
       {"record:ready", "record:screencapture_started", "started:selection:file",
        "record:selection_rect_changed", "selection:100,100,100,100", "record:screencapture_ended",
        "ended:cancelled"}},
      {"capture:",
       true,
       {"record:ready", "record:screencapture_started", "started:selection:file",
        "record:selection_rect_changed", "selection:100,100,100,100",
        "record:selection_rect_changed", "selection:100,100,200,200", "record:screencapture_ended",
        "capture:selection", "ended:captured"}},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stopOn);
    system = ScriptedSystem();
    system.permission = row.permission;
    makeMonitor();
    clearTrace();
    stopOn = row.stopOn;
    monitor->start();
    openSession(++pid, kHotkeySelection);
    input().drag({100, 100}, {300, 300}, 2);
    advance(1);
    EXPECT_EQ(trace, row.expected);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  }
}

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

// ---- A run that does not wait for the user ----

TEST_F(ScreenshotMonitorTest, NonInteractiveRunsAreGrabbedWhenTheirProcessEnds) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    // Expected grab: a display (with the rectangle, if any) or a window.
    std::optional<DisplayId> display;
    std::optional<Rect> rect;
    std::optional<WindowId> window;
    DisplayId captureDisplay;
    double delay;
  };
  const Row rows[] = {
      {"explicit rectangle", {"-R", "10,20,300,200"}, 1, Rect{10, 20, 300, 200}, {}, 1, 0.03},
      {"rectangle on display 2",
       {"-R", "1500,20,300,200"},
       2,
       Rect{1500, 20, 300, 200},
       {},
       2,
       0.03},
      {"window with bounds", {"-l", "123"}, {}, {}, 123, 2, 0.08},
      {"window without bounds", {"-l", "124"}, {}, {}, 124, 1, 0.08},
      {"whole screen", kHotkeyScreen, 1, {}, {}, 1, 0.03},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    system.windowBounds[123] = {1500, 0, 100, 100};
    system.pointer = {700, 450};
    startMonitor();
    openSession(++pid, row.arguments);
    // Input never reaches a run that does not wait for the user.
    input().drag({100, 100}, {300, 300}, 2);
    input().keyDown(53);
    advance(0.5);
    EXPECT_TRUE(system.displayGrabs.empty() && system.windowGrabs.empty());
    EXPECT_EQ(
        trace.back(),
        "started:" + std::string(rawValue(ScreencaptureInvocation(row.arguments).mode)) + ":file");

    system.toolEnds(pid);
    const double ended = now();
    advance(0.5);
    double at = 0;
    if (row.window) {
      ASSERT_EQ(system.windowGrabs.size(), 1u);
      EXPECT_EQ(system.windowGrabs[0].window, *row.window);
      at = system.windowGrabs[0].atSeconds;
    } else {
      ASSERT_EQ(system.displayGrabs.size(), 1u);
      EXPECT_EQ(system.displayGrabs[0].display, *row.display);
      EXPECT_EQ(system.displayGrabs[0].rect, row.rect);
      at = system.displayGrabs[0].atSeconds;
    }
    // The poll that saw the end comes at most one interval later; then the wait.
    EXPECT_GT(at - ended, row.delay - 1e-9);
    EXPECT_LE(at - ended, row.delay + 0.03 + 1e-9);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].rect(), row.rect);
    EXPECT_EQ(captures[0].displayId(), row.captureDisplay);
    EXPECT_EQ(captures[0].origin(),
              row.arguments == kHotkeyScreen ? Monitor::Origin::hotkey : Monitor::Origin::cli);
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, AnInteractiveRunIgnoresTheEndOfItsProcess) {
  startMonitor();
  openSession(501, kHotkeySelection);
  system.toolEnds(501);
  advance(1);
  EXPECT_TRUE(system.displayGrabs.empty());
  EXPECT_EQ(trace.back(), "started:selection:file");
  // Still fed: a later drag is taken as the choice.
  input().drag({100, 100}, {200, 200}, 2);
  advance(0.2);
  EXPECT_EQ(trace.back(), "ended:captured");
}

TEST_F(ScreenshotMonitorTest, ArgumentsThatCannotBeReadParseAsAnEmptyList) {
  startMonitor();
  system.scan.screencapture.insert(501);  // no arguments known
  advance(0.05);
  const auto started = recordsOf("screencapture_started").at(0);
  EXPECT_EQ(started.text("mode"), "screen");
  EXPECT_EQ(started.text("origin"), "unknown");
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

// ---- Time-out ----

TEST_F(ScreenshotMonitorTest, ASessionStillOpenAfterItsTimeOutEndsCancelled) {
  startMonitor();
  openSession(501, kHotkeyScreen);  // still running: never grabbed
  const double began = now();
  advance(179.9);
  EXPECT_EQ(trace.back(), "started:screen:file");
  advance(0.2);
  EXPECT_EQ(tail(trace, "record:screencapture_ended"),
            (Lines{"record:screencapture_ended", "ended:cancelled"}));
  EXPECT_TRUE(logged("session timed out"));
  EXPECT_TRUE(system.displayGrabs.empty());
  EXPECT_LT(now() - began, 180.2);
  // Its process ending later opens nothing and grabs nothing.
  system.toolEnds(501);
  advance(1);
  EXPECT_TRUE(system.displayGrabs.empty());
}

TEST_F(ScreenshotMonitorTest, AnEarlierSessionsTimeOutNeverEndsALaterOne) {
  startMonitor();
  openSession(501, kHotkeySelection);
  advance(100);
  openSession(502, kHotkeySelection);
  advance(100);  // past the first session's time-out
  EXPECT_EQ(trace.back(), "started:selection:file");
  EXPECT_EQ(count(trace, "ended:cancelled"), 1);  // the first, replaced
  advance(81);
  EXPECT_EQ(count(trace, "ended:cancelled"), 2);
  EXPECT_EQ(recordsOf("screencapture_ended").back().integer("pid"), 502);
}

// ---- Newer sessions ----

TEST_F(ScreenshotMonitorTest, TheNewestRunWins) {
  startMonitor();
  system.toolStarts(502, kHotkeySelection);
  system.toolStarts(501, {"-i"});
  advance(0.05);
  Lines pids;
  for (const auto& r : records) {
    pids.push_back(r.type() + ":" + std::to_string(r.integer("pid").value_or(0)));
  }
  EXPECT_EQ(pids, (Lines{"screencapture_started:501", "screencapture_ended:501",
                         "screencapture_started:502"}));
  EXPECT_EQ(recordsOf("screencapture_ended")[0].text("origin"), "cli");
  EXPECT_EQ(trace.back(), "started:selection:file");
}

TEST_F(ScreenshotMonitorTest, AGrabResultForAReplacedSessionIsDropped) {
  system.reply.reset();
  startMonitor();
  openSession(501, kHotkeySelection);
  input().drag({100, 100}, {300, 250}, 2);
  advance(0.2);
  ASSERT_EQ(system.displayGrabs.size(), 1u);
  openSession(502, kHotkeySelection);
  EXPECT_EQ(count(trace, "ended:cancelled"), 1);

  system.displayGrabs[0].completion(Image(2, 2, std::vector<std::uint32_t>(4, 0)), std::nullopt);
  advance(0.1);
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(count(trace, "record:screencapture_ended"), 1);
  EXPECT_EQ(trace.back(), "started:selection:file");
}

TEST_F(ScreenshotMonitorTest, AGrabDueAfterTheSessionEndedCallsNoCaptureFunction) {
  auto o = options();
  o.captureDelay = 0.5;
  startMonitor(std::move(o));
  openSession(501, kHotkeySelection);
  input().drag({100, 100}, {300, 250}, 2);
  advance(0.1);
  openSession(502, kHotkeySelection);
  advance(1);
  EXPECT_TRUE(system.displayGrabs.empty());
}

// ---- Failed captures and permissions ----

TEST_F(ScreenshotMonitorTest, AGrabWithoutImageEndsTheSessionCancelled) {
  struct Row {
    const char* name;
    std::optional<std::string> message;
    bool permission;
    std::string reason;
  };
  const Row rows[] = {
      {"framework failure", "SCScreenshotManager: boom", true, "SCScreenshotManager: boom"},
      {"no message", std::nullopt, true, "capture returned no image"},
      {"no permission", std::string(ScreenCapture::screenRecordingDeniedMessage), false,
       std::string(ScreenCapture::screenRecordingDeniedMessage)},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    startMonitor();
    system.reply = ScriptedSystem::Reply{std::nullopt, row.message};
    system.permission = row.permission;
    openSession(++pid, kHotkeySelection);
    input().drag({1500, 100}, {1600, 200}, 2);
    advance(0.2);
    const auto failed = recordsOf("screenshot_capture_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text("reason"), row.reason);
    EXPECT_EQ(failed[0].text("displayId"), "2");
    Lines expected{"record:screenshot_capture_failed"};
    if (!row.permission) {
      expected.insert(expected.end(), {"record:error", "error:screen_recording_denied"});
    }
    expected.insert(expected.end(), {"record:screencapture_ended", "ended:cancelled"});
    EXPECT_EQ(tail(trace, "record:screenshot_capture_failed"), expected);
    EXPECT_FALSE(recordsOf("screencapture_ended")[0].contains("imageWidth"));
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, AProblemIsReportedOnceUntilTheHealthCheckClearsIt) {
  system.reply = ScriptedSystem::Reply{};
  system.permission = false;
  makeMonitor();
  monitor->start();
  for (ProcessId pid : {501, 502}) {
    openSession(pid, kHotkeySelection);
    input().drag({100, 100}, {200, 200}, 2);
    advance(0.2);
  }
  EXPECT_EQ(count(trace, "error:screen_recording_denied"), 1);
  EXPECT_EQ(recordsOf("error").size(), 1u);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      count(standardError, "[ScreenshotMonitor] " +
                               std::string(ScreenCapture::screenRecordingDeniedMessage) + "\n"),
      1);

  // Granted meanwhile: the next health check forgets the problem, so it can come again.
  system.permission = true;
  advance(5.1);
  system.permission = false;
  openSession(503, kHotkeySelection);
  input().drag({100, 100}, {200, 200}, 2);
  advance(0.2);
  EXPECT_EQ(count(trace, "error:screen_recording_denied"), 2);
}

TEST_F(ScreenshotMonitorTest, ACaptureWithAWarningIsStillDelivered) {
  system.reply = ScriptedSystem::Reply{Image(2, 2, std::vector<std::uint32_t>(4, 0)),
                                       "SCShareableContent: no"};
  startMonitor();
  openSession(501, kHotkeySelection);
  input().drag({100, 100}, {200, 200}, 2);
  advance(0.2);
  EXPECT_TRUE(logged("capture warning: SCShareableContent: no"));
  EXPECT_EQ(trace.back(), "ended:captured");
}

class UntrustedScreenshotMonitorTest : public ScreenshotMonitorTest {
 protected:
  UntrustedScreenshotMonitorTest() : ScreenshotMonitorTest({.accessibilityTrusted = false}) {}
};

TEST_F(UntrustedScreenshotMonitorTest, WithoutAccessibilityRunsAreStillGrabbedAtTheirEnd) {
  makeMonitor();
  monitor->start();
  EXPECT_EQ(trace, (Lines{"record:ready", "record:error", "error:accessibility_denied"}));
  EXPECT_EQ(standardError.at(0),
            "[ScreenshotMonitor] Failed to create event tap — grant Accessibility (System "
            "Settings → Privacy & Security → Accessibility). Interactive screenshots will not be "
            "tracked until then.\n");
  EXPECT_EQ(recordsOf("error").at(0).text("code"), "accessibility_denied");
  EXPECT_FALSE(monitor->eventTapActive());

  openSession(501, {"-R", "0,0,10,10"});
  system.toolEnds(501);
  advance(0.2);
  EXPECT_EQ(trace.back(), "ended:captured");
}

TEST_F(UntrustedScreenshotMonitorTest, TheHealthCheckInstallsTheTapOnceTrustedAndWatchesIt) {
  makeMonitor();
  monitor->start();
  advance(4.9);
  EXPECT_FALSE(monitor->eventTapActive());
  sim().permissions().setAccessibilityTrusted(true);
  advance(0.2);
  EXPECT_TRUE(monitor->eventTapActive());
  EXPECT_TRUE(logged("event tap installed"));

  // Trust taken away: the system switches the tap off and it cannot come back on.
  clearTrace();
  sim().permissions().setAccessibilityTrusted(false);
  sim().desktop().eventTaps().disableAllTaps(EventType::tapDisabledByUserInput);
  advance(5.1);
  EXPECT_EQ(trace, (Lines{"record:error", "error:event_tap_disabled"}));
  EXPECT_EQ(standardError.at(0),
            "[ScreenshotMonitor] Event tap was disabled by the system and could not be "
            "re-enabled (Accessibility revoked?). Interactive screenshots are not being "
            "tracked.\n");
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());

  // Given back: a new tap, and the problem can be reported again later.
  sim().permissions().setAccessibilityTrusted(true);
  advance(5.5);
  EXPECT_TRUE(monitor->eventTapActive());
  sim().permissions().setAccessibilityTrusted(false);
  sim().desktop().eventTaps().disableAllTaps(EventType::tapDisabledByUserInput);
  advance(5.5);
  EXPECT_EQ(count(trace, "error:event_tap_disabled"), 2);
}

TEST_F(ScreenshotMonitorTest, ATapTheSystemSwitchedOffComesBackOnByItself) {
  startMonitor();
  sim().desktop().eventTaps().disableAllTaps(EventType::tapDisabledByTimeout);
  settle();
  EXPECT_TRUE(monitor->eventTapActive());
  advance(6);
  EXPECT_TRUE(trace.empty());
}

TEST_F(ScreenshotMonitorTest, TheHealthCheckRunsAfterTheWallClockWasSetBack) {
  auto o = options();
  startMonitor(std::move(o));
  sim().scheduler().jumpWallClock(-3600);
  sim().permissions().setAccessibilityTrusted(false);
  sim().desktop().eventTaps().disableAllTaps(EventType::tapDisabledByUserInput);
  advance(0.1);
  EXPECT_EQ(trace, (Lines{"record:error", "error:event_tap_disabled"}));
}

// ---- hotkeyOnly and the interface processes ----

TEST_F(ScreenshotMonitorTest, HotkeyOnlyIgnoresOtherRunsAndHoldsBackTheInterface) {
  auto o = options();
  o.hotkeyOnly = true;
  startMonitor(std::move(o));

  system.scan.screencaptureui.insert(900);
  openSession(501, {"-i"});
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(logged("ignoring non-hotkey screencapture pid 501"));

  openSession(502, kHotkeySelection);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file",
                          "record:screencaptureui_started"}));
  EXPECT_EQ(recordsOf("screencaptureui_started")[0].integer("pid"), 900);

  // A command-line run leaves the open session alone.
  openSession(503, {"-R", "1,2,3,4"});
  EXPECT_EQ(count(trace, "record:screencapture_started"), 1);

  system.scan.screencaptureui.erase(900);
  advance(0.05);
  EXPECT_EQ(trace.back(), "record:screencaptureui_ended");
}

TEST_F(ScreenshotMonitorTest, HotkeyOnlyForgetsAnInterfaceThatWentBeforeASession) {
  auto o = options();
  o.hotkeyOnly = true;
  startMonitor(std::move(o));
  system.scan.screencaptureui.insert(900);
  advance(0.1);
  system.scan.screencaptureui.erase(900);
  advance(0.1);
  openSession(502, kHotkeySelection);
  advance(0.1);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file"}));
}

TEST_F(ScreenshotMonitorTest, AnInterfaceRunningAtStartIsAnnouncedOnlyWhenItEnds) {
  system.scan.screencaptureui.insert(900);
  startMonitor();
  advance(0.1);
  EXPECT_TRUE(trace.empty());
  system.scan.screencaptureui.erase(900);
  system.scan.screencaptureui.insert(901);
  system.toolStarts(501, kHotkeySelection);
  advance(0.05);
  EXPECT_EQ(trace, (Lines{"record:screencapture_started", "started:selection:file",
                          "record:screencaptureui_started", "record:screencaptureui_ended"}));
  EXPECT_EQ(recordsOf("screencaptureui_started")[0].integer("pid"), 901);
  EXPECT_EQ(recordsOf("screencaptureui_ended")[0].integer("pid"), 900);
}

// ---- Records and debug lines ----

TEST_F(ScreenshotMonitorTest, TimestampsAreWholeMillisecondsOfTheWallClock) {
  makeMonitor();
  monitor->start();
  monitor->stop();
  sim().scheduler().jumpWallClock(1.5);
  monitor->start();
  ASSERT_EQ(records.size(), 2u);
  const ScreenshotEventValue* stamp = records[0].find("timestamp");
  ASSERT_NE(stamp, nullptr);
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(*stamp));
  EXPECT_EQ(*records[1].integer("timestamp") - *records[0].integer("timestamp"), 1500);
  EXPECT_EQ(*records[1].integer("timestamp"), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  sim().clock().now().time_since_epoch())
                                                  .count());
}

TEST_F(ScreenshotMonitorTest, DebugLinesFollowTheSwitchButProblemsDoNot) {
  auto o = options();
  o.debugLogging = false;
  system.permission = false;
  makeMonitor(std::move(o));
  monitor->start();
  openSession(501, {"-i", "-c"});
  input().keyDown(53);
  settle();
  ASSERT_EQ(standardError.size(), 1u);
  EXPECT_TRUE(standardError[0].starts_with("[ScreenshotMonitor] Screen Recording"));

  monitor->stop();
  makeMonitor();
  monitor->start();
  clearTrace();
  openSession(502, {"-i", "-c"});
  EXPECT_TRUE(
      logged("screencapture pid 502 argv=[\"-i\", \"-c\"] → mode=selection dest=clipboard "
             "interactive=true origin=cli"));
}

// ---- Temporary files ----

TEST_F(ScreenshotMonitorTest, TemporaryFilesAndTheirRecords) {
  struct Row {
    const char* name;
    ScreenCapture::ImageFormat format;
    bool folderExists;
    std::string mime;
    std::string extension;
  };
  const Row rows[] = {
      {"jpeg", ScreenCapture::ImageFormat::jpeg(0.85), true, "image/jpeg", ".jpg"},
      {"png", ScreenCapture::ImageFormat::png(), true, "image/png", ".png"},
      {"missing folder", ScreenCapture::ImageFormat::png(), false, "", ""},
  };
  ProcessId pid = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    system = ScriptedSystem();
    const auto folder = sim().locations().homeFolder() / row.name;
    if (row.folderExists) std::filesystem::create_directories(folder);
    auto o = options();
    o.writeTempFile = true;
    o.tempFileFormat = row.format;
    o.tempDirectory = folder;
    startMonitor(std::move(o));
    openSession(++pid, kHotkeySelection);
    input().drag({100, 100}, {200, 200}, 2);
    advance(0.2);
    ASSERT_EQ(captures.size(), 1u);
    const auto ended = recordsOf("screencapture_ended").at(0);
    if (row.folderExists) {
      ASSERT_TRUE(captures[0].tempFilePath());
      const std::filesystem::path path = *captures[0].tempFilePath();
      EXPECT_TRUE(std::filesystem::exists(path));
      EXPECT_EQ(path.parent_path(), folder);
      EXPECT_EQ(path.extension(), row.extension);
      EXPECT_EQ(ended.text("imagePath"), path.string());
      EXPECT_EQ(ended.text("imageMimeType"), row.mime);
    } else {
      EXPECT_FALSE(captures[0].tempFilePath());
      EXPECT_TRUE(logged("failed to write temp image"));
      EXPECT_FALSE(ended.contains("imagePath"));
      EXPECT_FALSE(ended.contains("imageMimeType"));
    }
    monitor->stop();
  }
}

TEST_F(ScreenshotMonitorTest, StartSweepsStaleTemporaryImages) {
  const auto folder = sim().locations().temporaryFolder();
  std::filesystem::create_directories(folder);
  const auto stamp = [&](const std::string& name, double ageSeconds) {
    const auto path = folder / name;
    std::ofstream(path) << "x";
    const auto when = sim().clock().now() -
                      std::chrono::microseconds(static_cast<std::int64_t>(ageSeconds * 1e6));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
    return path;
  };
  const auto stale = stamp("vesk-screenshot-1-2-ABCDEFGH.jpg", 3601);
  const auto young = stamp("vesk-screenshot-1-3-ABCDEFGH.jpg", 3599);
  const auto other = stamp("holiday.jpg", 7200);

  auto o = options();
  o.writeTempFile = true;
  makeMonitor(std::move(o));
  monitor->start();
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(logged("removed 1 stale temp image(s)"));
}

}  // namespace
}  // namespace moxel
