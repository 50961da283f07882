// The screenshot monitor's sessions on virtual time, with a scripted world behind its
// environment: starting and stopping, runs that do not wait for the user, time-outs and newer
// runs that replace a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "screenshot_monitor_fixture.h"

namespace moxel {
namespace {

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

}  // namespace
}  // namespace moxel
