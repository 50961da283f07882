// The screenshot monitor when things go wrong or around it: failed captures and permissions,
// the interface processes when only shortcuts count, its records and debug lines, and the
// temporary files it leaves and sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "screenshot_monitor_fixture.h"

namespace moxel {
namespace {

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
