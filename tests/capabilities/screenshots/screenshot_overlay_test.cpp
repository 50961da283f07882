// Whether the screenshot tool's interface covers the screen: which windows count as the tool's,
// and how large one must be, measured against the smallest display.
#include "capabilities/screenshots/screenshot_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Tool = sim::SimScreenshotTool;

class ScreenshotOverlayTest : public SimDesktopTest {
 protected:
  // A running application whose process has this executable.
  ProcessId launch(std::optional<std::string> bundleIdentifier, const std::string& executable) {
    const ProcessId pid = sim().processTable().spawn(
        {.name = "app", .executablePath = executable, .arguments = {executable}});
    RunningApplication application;
    application.pid = pid;
    application.bundleIdentifier = std::move(bundleIdentifier);
    application.localizedName = "Some App";
    return sim().desktop().launch(application);
  }
  ProcessId interfaceApp() {
    return launch(
        "com.apple.screencaptureui",
        "/System/Library/CoreServices/screencaptureui.app/Contents/MacOS/screencaptureui");
  }
  void window(ProcessId pid, Rect bounds) {
    sim::SimAppBuilder(sim().desktop(), pid).bareWindow(bounds, std::nullopt, Tool::kOverlayLayer);
  }

  ScreenshotOverlay overlay{platform().windowList, platform().displays,
                            platform().runningApplications, platform().processTable};
};

TEST_F(ScreenshotOverlayTest, TheToolsWindowsAreKnownByOwnerNameBundleOrExecutable) {
  struct Row {
    const char* what;
    std::optional<std::string> owner;
    std::optional<std::string> bundle;
    std::string executable;
    bool expected;
  };
  const std::vector<Row> rows{
      {"owner name in other letter case", "ScreenCaptureUI", "com.example.x", "/bin/x", true},
      {"bundle identifier", std::nullopt, "com.apple.screencaptureui", "/bin/x", true},
      {"bundle identifier in other case", std::nullopt, "com.apple.ScreenCaptureUI", "/bin/x",
       false},
      {"executable name", "Screenshot", "com.example.x", "/opt/screencaptureui", true},
      {"executable in other case", std::nullopt, std::nullopt, "/opt/ScreenCaptureUI", false},
      {"another application", "Screenshot", "com.example.x", "/bin/screencapture", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ProcessId pid = launch(row.bundle, row.executable);
    EXPECT_EQ(overlay.isScreenshotUI(pid, row.owner), row.expected);
  }
  // The owner name alone is enough, even for a process that is no application.
  EXPECT_TRUE(overlay.isScreenshotUI(99999, std::string("screencaptureui")));
  EXPECT_FALSE(overlay.isScreenshotUI(99999, std::nullopt));
}

TEST_F(ScreenshotOverlayTest, AWindowCountsFromFortyPerCentOfTheSmallestDisplay) {
  // The primary display is 1440 × 900 points; 40 % of it is 1440 × 360.
  struct Row {
    Rect bounds;
    bool expected;
  };
  const std::vector<Row> rows{{{0, 0, 1440, 351}, false},  // 39 %
                              {{0, 0, 1440, 360}, true},   // 40 %
                              {{0, 0, 1440, 900}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bounds.height);
    const ProcessId ui = interfaceApp();
    window(ui, row.bounds);
    EXPECT_EQ(overlay.isVisible(), row.expected);
    sim().desktop().quit(ui);
  }
}

TEST_F(ScreenshotOverlayTest, WithTwoDisplaysTheSmallerOneIsTheMeasure) {
  sim::SimDesktopBuilder(sim().desktop()).display({1440, 0, 800, 600});
  const ProcessId ui = interfaceApp();
  // 40 % of 800 × 600 is 192 000 square points, far less than 40 % of the primary display.
  window(ui, {100, 100, 479, 400});
  EXPECT_FALSE(overlay.isVisible());
  window(ui, {100, 100, 480, 400});
  EXPECT_TRUE(overlay.isVisible());
}

TEST_F(ScreenshotOverlayTest, OtherLargeWindowsAndTheToolsSmallOnesDoNotCount) {
  const ProcessId other = launch("com.example.Player", "/Applications/Player");
  window(other, {0, 0, 1440, 900});
  const ProcessId ui = interfaceApp();
  window(ui, {400, 700, 620, 56});
  EXPECT_FALSE(overlay.isVisible());
}

TEST_F(ScreenshotOverlayTest, TheToolsSelectionOverlayIsSeenWhileItIsUp) {
  EXPECT_FALSE(overlay.isVisible());
  sim().desktop().input().keyDown(key_code::digit4, kCommandShift);
  sim().desktop().input().keyUp(key_code::digit4, kCommandShift);
  sim().scheduler().advance(0.1);
  EXPECT_TRUE(overlay.isVisible());
  sim().desktop().input().keyDown(key_code::escape);
  sim().desktop().input().keyUp(key_code::escape);
  sim().scheduler().advance(1);
  EXPECT_FALSE(overlay.isVisible());
}

}  // namespace
}  // namespace moxel
