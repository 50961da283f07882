// The window list as the window server gives it: front to back by layer, then by order, with
// the options the lookups use and the fields it withholds.
#include "platform/sim/desktop/sim_window_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class SimWindowServerTest : public SimDesktopTest {
 protected:
  std::vector<WindowId> ids(WindowListOptions options) {
    std::vector<WindowId> out;
    const auto list = platform().windowList.windows(options);
    if (list) {
      for (const auto& w : *list) out.push_back(w.windowId);
    }
    return out;
  }

  sim::SimWindowServer& server() { return sim().desktop().windowServer(); }
  sim::SimDesktopBuilder desk{sim().desktop()};
};

TEST_F(SimWindowServerTest, ListsWindowsFrontToBackByLayerThenOrder) {
  auto finder = desk.app("com.apple.finder", "Finder");
  auto editor = desk.app("com.example.Editor", "Editor");
  const WindowId desktopPicture = finder.bareWindow({0, 0, 1440, 900}, "", window_layer::desktop);
  const WindowId statusItem = editor.bareWindow({1300, 0, 30, 24}, "", window_layer::statusBar);
  const WindowId first = editor.bareWindow({100, 100, 300, 200}, "First");
  const WindowId second = finder.bareWindow({150, 150, 300, 200}, "Second");

  EXPECT_EQ(ids({}), (std::vector<WindowId>{statusItem, second, first, desktopPicture}));

  server().orderFront(first);
  EXPECT_EQ(ids({}), (std::vector<WindowId>{statusItem, first, second, desktopPicture}));
  server().orderBack(first);
  EXPECT_EQ(ids({}), (std::vector<WindowId>{statusItem, second, first, desktopPicture}));

  // Raising a status item's level does not change the others' order.
  server().setLayer(first, window_layer::floating);
  EXPECT_EQ(ids({}), (std::vector<WindowId>{statusItem, first, second, desktopPicture}));
}

TEST_F(SimWindowServerTest, OptionsLeaveOutDesktopElementsAndWindowsOffScreen) {
  auto finder = desk.app("com.apple.finder", "Finder");
  const WindowId picture = finder.bareWindow({0, 0, 1440, 900}, "", window_layer::desktop);
  const WindowId icons = finder.bareWindow({0, 0, 1440, 900}, "", window_layer::desktopIcon);
  const WindowId shown = finder.bareWindow({10, 10, 100, 100}, "Shown");
  const WindowId hidden = finder.window({20, 20, 100, 100}, "Hidden").offScreen().windowId();

  EXPECT_EQ(ids({.onScreenOnly = true, .excludeDesktopElements = false}),
            (std::vector<WindowId>{shown, icons, picture}));
  EXPECT_EQ(ids({.onScreenOnly = true, .excludeDesktopElements = true}),
            (std::vector<WindowId>{shown}));
  EXPECT_EQ(ids({.onScreenOnly = false, .excludeDesktopElements = true}),
            (std::vector<WindowId>{hidden, shown}));
  // One window by id is found whether or not it is on screen.
  ASSERT_TRUE(platform().windowList.window(hidden));
  EXPECT_FALSE(platform().windowList.window(hidden)->isOnScreen);
  EXPECT_FALSE(platform().windowList.window(9999));
}

TEST_F(SimWindowServerTest, DescribesOwnerLayerBoundsSharingAndAlpha) {
  auto editor = desk.app("com.example.Editor", "Editor");
  const auto window = editor.window({100, 120, 640, 480}, "Notes.txt")
                          .sharing(WindowSharingType::none)
                          .layer(window_layer::floating);
  const auto d = platform().windowList.window(window.windowId());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ownerPid, editor.pid());
  EXPECT_EQ(d->ownerName, "Editor");
  EXPECT_EQ(d->layer, window_layer::floating);
  EXPECT_EQ(d->bounds, (Rect{100, 120, 640, 480}));
  EXPECT_EQ(d->title, "Notes.txt");
  EXPECT_EQ(d->sharingType, WindowSharingType::none);
  EXPECT_EQ(d->alpha, 1);

  // An owner that is not a running application keeps the name the window server knows.
  sim::SimWindow overlay;
  overlay.ownerPid = 77;
  overlay.ownerName = "screencaptureui";
  overlay.bounds = {0, 0, 500, 60};
  const WindowId id = server().open(overlay);
  EXPECT_EQ(platform().windowList.window(id)->ownerName, "screencaptureui");
  // A window of a process that has neither gives no name rather than an empty one.
  overlay.ownerName.reset();
  EXPECT_FALSE(platform().windowList.window(server().open(overlay))->ownerName);
}

TEST_F(SimWindowServerTest, WithholdsOtherProcessesTitlesWithoutScreenCaptureAccess) {
  const WindowId theirs =
      desk.app("com.example.Editor", "Editor").bareWindow({0, 0, 10, 10}, "Secret plan");
  const WindowId ours = desk.own().bareWindow({20, 20, 10, 10}, "Companion");
  sim().permissions().setScreenCaptureAccess(false);

  EXPECT_FALSE(platform().windowList.window(theirs)->title);
  EXPECT_EQ(platform().windowList.window(ours)->title, "Companion");

  sim().permissions().setScreenCaptureAccess(true);
  EXPECT_EQ(platform().windowList.window(theirs)->title, "Secret plan");
}

TEST_F(SimWindowServerTest, AnUnreadableListIsAbsentNotEmpty) {
  desk.app("com.example.Editor", "Editor").bareWindow({0, 0, 10, 10});
  server().setListUnavailable(true);
  EXPECT_FALSE(platform().windowList.windows({}));
  server().setListUnavailable(false);
  ASSERT_TRUE(platform().windowList.windows({}));
  EXPECT_EQ(platform().windowList.windows({})->size(), 1u);
}

TEST_F(SimWindowServerTest, QuittingAnApplicationClosesItsWindows) {
  auto editor = desk.app("com.example.Editor", "Editor");
  auto other = desk.app("com.example.Other", "Other");
  editor.bareWindow({0, 0, 10, 10});
  const WindowId kept = other.bareWindow({0, 0, 10, 10});
  sim().desktop().quit(editor.pid());
  EXPECT_EQ(ids({}), (std::vector<WindowId>{kept}));
  EXPECT_FALSE(platform().runningApplications.application(editor.pid()));
}

}  // namespace
}  // namespace moxel
