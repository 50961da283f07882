// When the welcome guide shows itself at launch, and what showing it resets.
#include "app/host/windows/guide_window_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/host/app_delegate.h"
#include "app/test_capability.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class GuideWindowControllerTest : public SimDesktopTest {
 protected:
  // One capability that needs screen recording.
  std::shared_ptr<AppDelegate> app = AppDelegate::make(
      platform(),
      {std::make_shared<TestCapability>(testManifest("shots", {Permission::screenRecording}),
                                        std::make_shared<TestCapability::Journal>())});
  GuideWindowController guide{GuideModel(app->capabilities(), app->permissions()), platform()};
};

TEST_F(GuideWindowControllerTest, ShowsAtLaunchWhileANeededPermissionIsMissingOrOnTheFirstLaunch) {
  struct Row {
    bool accessibility;
    bool screenRecording;
    bool screenCapabilityOn;
    bool seenBefore;
    bool shown;
    bool seenAfter;
  };
  const Row rows[] = {
      // Everything granted: only the first launch shows it, and marks it seen.
      {true, true, true, false, true, true},
      {true, true, true, true, false, true},
      // Something needed is missing: shown every launch, without marking the first launch done.
      {false, true, true, true, true, true},
      {true, false, true, false, true, false},
      // Screen recording missing but nothing enabled needs it.
      {true, false, false, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.accessibility << row.screenRecording
                                    << row.screenCapabilityOn << row.seenBefore);
    sim().permissions().setAccessibilityTrusted(row.accessibility);
    sim().permissions().setScreenCaptureAccess(row.screenRecording);
    app->capabilities().setEnabled("shots", row.screenCapabilityOn);
    if (row.seenBefore)
      platform().defaults.set(GuideWindowController::kSeenKey, true);
    else
      platform().defaults.remove(GuideWindowController::kSeenKey);
    const int before = guide.shownCount();
    guide.showOnLaunchIfNeeded();
    EXPECT_EQ(guide.shownCount() - before, row.shown ? 1 : 0);
    EXPECT_EQ(platform().defaults.flag(GuideWindowController::kSeenKey), row.seenAfter);
  }
}

TEST_F(GuideWindowControllerTest, ShowingRefreshesTheModelReturnsToTheFirstPageAndActivates) {
  sim().permissions().setScreenCaptureAccess(false);
  guide.model().refresh();
  EXPECT_EQ(guide.model().granted(), std::set<Permission>{Permission::accessibility});
  EXPECT_EQ(guide.model().needed(),
            (std::vector<Permission>{Permission::accessibility, Permission::screenRecording}));
  EXPECT_FALSE(guide.hasWindow());

  sim().permissions().setScreenCaptureAccess(true);
  guide.model().setPage(2);
  const int activations = sim().applicationShell().activationCount();
  guide.show();
  EXPECT_TRUE(guide.hasWindow());
  EXPECT_EQ(guide.model().page(), 0);
  EXPECT_EQ(guide.model().granted(),
            (std::set<Permission>{Permission::accessibility, Permission::screenRecording}));
  EXPECT_EQ(sim().applicationShell().activationCount(), activations + 1);
  sim().scheduler().advance(0.1);  // the window server switches a moment later
  const auto front = sim().desktop().applications().frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->pid, 4242);
}

}  // namespace
}  // namespace moxel
