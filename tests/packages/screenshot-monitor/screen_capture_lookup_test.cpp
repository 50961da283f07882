// The window-list look-ups of the screenshot monitor's capture toolbox: the window under a
// point, the tool's toolbar and chrome, a display's scale and the pointer.
#include "screenshot-monitor/screen_capture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class ScreenCaptureLookupTest : public SimDesktopTest {
 protected:
  WindowId ownedBy(std::string owner, Rect bounds, int layer) {
    sim::SimWindow w;
    w.ownerPid = 300;
    w.ownerName = std::move(owner);
    w.bounds = bounds;
    w.layer = layer;
    return sim().desktop().windowServer().open(w);
  }

  sim::SimDesktopBuilder desk{sim().desktop()};
  ScreenCapture capture{platform()};
};

TEST_F(ScreenCaptureLookupTest, TheWindowUnderAPointSkipsTheToolAndExcludedOwners) {
  auto editor = desk.app("com.example.Editor", "Editor");
  const WindowId editorWindow = editor.bareWindow({100, 100, 400, 300});
  ownedBy("Screenshot", {100, 100, 200, 200}, window_layer::normal);
  ownedBy("screencapture", {100, 100, 100, 100}, window_layer::normal);
  auto ui = desk.app("com.apple.screencaptureui", "Selection");
  const WindowId selection = ui.bareWindow({300, 100, 100, 100});
  editor.bareWindow({0, 0, 50, 50}, std::nullopt, window_layer::floating);
  desk.app("com.example.Desktop", "Desktop")
      .bareWindow({0, 0, 1440, 900}, std::nullopt, window_layer::desktop);

  const ScreenCapture::Exclusions defaults;
  EXPECT_EQ(capture.windowId({150, 150}, defaults), editorWindow);
  EXPECT_EQ(capture.windowId({350, 150}, defaults), editorWindow);
  EXPECT_EQ(capture.windowId({25, 25}, defaults), std::nullopt);     // only a floating window
  EXPECT_EQ(capture.windowId({1000, 800}, defaults), std::nullopt);  // only the desktop

  ScreenCapture::Exclusions withoutEditor;
  withoutEditor.pids.insert(editor.pid());
  EXPECT_EQ(capture.windowId({150, 150}, withoutEditor), std::nullopt);
  ScreenCapture::Exclusions uiAllowed;
  uiAllowed.bundleIdentifiers.clear();
  EXPECT_EQ(capture.windowId({350, 150}, uiAllowed), selection);

  EXPECT_EQ(capture.windowBounds(editorWindow), (Rect{100, 100, 400, 300}));
  EXPECT_EQ(capture.windowBounds(9999), std::nullopt);
}

TEST_F(ScreenCaptureLookupTest, TheToolbarIsAWideLowFloatingWindowOfTheTool) {
  struct Row {
    const char* what;
    std::string owner;
    Rect bounds;
    int layer;
    bool found;
  };
  const Row rows[] = {
      {"the toolbar", "screencaptureui", {470, 780, 500, 60}, 1000, true},
      {"owned by Screenshot", "Screenshot", {470, 780, 300, 120}, 1500, true},
      {"layer 999", "Screenshot", {470, 780, 500, 60}, 999, false},
      {"299 points wide", "Screenshot", {470, 780, 299, 60}, 1000, false},
      {"121 points high", "Screenshot", {470, 780, 500, 121}, 1000, false},
      {"another owner", "Finder", {470, 780, 500, 60}, 1000, false},
  };
  for (const Row& row : rows) {
    const WindowId id = ownedBy(row.owner, row.bounds, row.layer);
    const auto expected = row.found ? std::optional<Rect>(row.bounds) : std::nullopt;
    EXPECT_EQ(capture.screenshotToolbarBounds(), expected) << row.what;
    sim().desktop().windowServer().close(id);
  }
}

TEST_F(ScreenCaptureLookupTest, ChromeIsAnyToolWindowSmallerThanNearlyTheWholeDisplay) {
  ownedBy("screencaptureui", {470, 780, 500, 60}, 1000);
  ownedBy("Screenshot", {0, 0, 1440, 900}, 1000);
  ownedBy("screencaptureui", {1440, 0, 1296, 600}, 1000);  // 90 % wide of the side display
  desk.display({1440, 0, 1440, 900}, 1);

  EXPECT_TRUE(capture.isScreenshotChrome({500, 800}));
  EXPECT_FALSE(capture.isScreenshotChrome({100, 100}));
  EXPECT_TRUE(capture.isScreenshotChrome({1500, 100}));  // 600 of 900 points high
  EXPECT_FALSE(capture.isScreenshotChrome({1500, 700}));
}

TEST_F(ScreenCaptureLookupTest, DisplayScaleAndPointerLookUps) {
  const auto side = desk.display({1440, 0, 800, 600}, 1);
  EXPECT_EQ(capture.displayContaining({100, 100}), 1u);
  EXPECT_EQ(capture.displayContaining({1500, 100}), side.id);
  EXPECT_EQ(capture.displayContaining({5000, 5000}), 1u);  // nowhere: the main display
  EXPECT_EQ(capture.backingScale(1), 2);
  EXPECT_EQ(capture.backingScale(side.id), 1);
  EXPECT_EQ(capture.backingScale(77), 1);

  sim().desktop().input().moveTo({321, 123});
  EXPECT_EQ(capture.mouseLocation(), (Point{321, 123}));
}

}  // namespace
}  // namespace moxel
