// The monitor's environment with its working defaults: each record scans with its own memory,
// copies share it, and the tool's preferences are read afresh at every call.
#include <gtest/gtest.h>

#include "screenshot-monitor/screenshot_monitor_environment.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class ScreenshotMonitorEnvironmentTest : public SimDesktopTest {
 protected:
  void advance(double seconds) { sim().scheduler().advance(seconds); }
};

TEST_F(ScreenshotMonitorEnvironmentTest, EachRecordScansWithItsOwnMemoryAndCopiesShareIt) {
  // A process that becomes the tool once it is past the age at which the scanner looks again.
  const ProcessId pid =
      sim().processTable().spawn({.name = "launcher", .executablePath = "/usr/bin/launcher"});
  ScreenshotMonitorEnvironment first(platform());
  const ScreenshotMonitorEnvironment copy = first;
  EXPECT_TRUE(first.scan().screencapture.empty());
  advance(1.5);
  sim().processTable().exec(pid, "screencapture", "/usr/sbin/screencapture", {"screencapture"});

  // The first record and its copy remember the process as something else until a full scan.
  EXPECT_TRUE(first.scan().screencapture.empty());
  EXPECT_TRUE(copy.scan().screencapture.empty());
  // A record of its own sees it at once.
  ScreenshotMonitorEnvironment fresh(platform());
  EXPECT_EQ(fresh.scan().screencapture, ProcessIdSet{pid});
  advance(0.6);  // past the full-scan interval of the first record's scanner
  EXPECT_EQ(copy.scan().screencapture, ProcessIdSet{pid});
}

TEST_F(ScreenshotMonitorEnvironmentTest, TheToolsPreferencesAreReadAtEveryCall) {
  ScreenshotMonitorEnvironment environment(platform());
  EXPECT_FALSE(environment.panelStyle());
  EXPECT_FALSE(environment.panelRecordsVideo());
  sim().defaults().set("style", std::string("window"), UserDefaults::kScreenCapture);
  sim().defaults().set("video", true, UserDefaults::kScreenCapture);
  EXPECT_EQ(environment.panelStyle(), "window");
  EXPECT_TRUE(environment.panelRecordsVideo());
  // Another program's domain is not ours: the same keys in our own domain mean nothing here.
  sim().defaults().remove("style", UserDefaults::kScreenCapture);
  sim().defaults().set("style", std::string("display"));
  EXPECT_FALSE(environment.panelStyle());
}

TEST_F(ScreenshotMonitorEnvironmentTest, TheDefaultsAnswerFromTheDesktop) {
  ScreenshotMonitorEnvironment environment(platform());
  const ProcessId pid =
      sim().processTable().spawn({.name = "screencapture",
                                  .executablePath = "/usr/sbin/screencapture",
                                  .arguments = {"/usr/sbin/screencapture", "-i", "-c"}});
  EXPECT_EQ(environment.arguments(pid), (std::vector<std::string>{"-i", "-c"}));
  EXPECT_FALSE(environment.arguments(pid + 1000));
  sim().desktop().input().moveTo({321, 123});
  EXPECT_EQ(environment.mouseLocation(), (Point{321, 123}));
  EXPECT_EQ(environment.displayContaining({10, 10}), 1u);
  EXPECT_EQ(environment.backingScale(1), 2);
  EXPECT_TRUE(environment.hasScreenRecordingPermission());
  sim().permissions().setScreenCaptureAccess(false);
  EXPECT_FALSE(environment.hasScreenRecordingPermission());
}

}  // namespace
}  // namespace moxel
