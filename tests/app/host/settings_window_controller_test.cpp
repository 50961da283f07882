// The settings window: its first size, its rows for each set of enabled capabilities, the
// switches and buttons clicked through the desktop, and a login item the system refuses.
#include "app/host/settings_window_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/host/app_delegate.h"
#include "app/test_capability.h"
#include "card_clicks.h"
#include "kit/ui/toggle_row.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

// A capability with options under its switch, counting how often they are asked for.
class OptionsCapability final : public Capability {
 public:
  explicit OptionsCapability(CapabilityManifest manifest) : manifest_(std::move(manifest)) {}
  const CapabilityManifest& manifest() const override { return manifest_; }
  void activate(std::weak_ptr<MoxelHost>) override {}
  void deactivate() override {}
  ViewPtr settingsView() override {
    ++asked;
    return text("Options of " + manifest_.id, TextStyle{})->tagged("options");
  }
  int asked = 0;

 private:
  CapabilityManifest manifest_;
};

class SettingsWindowTest : public SimDesktopTest {
 protected:
  SettingsWindowTest() {
    CapabilityManifest notes = testManifest("moxel.notes");
    notes.shortcuts = {"⌥"};
    options = std::make_shared<OptionsCapability>(notes);
    auto journal = std::make_shared<TestCapability::Journal>();
    app = AppDelegate::make(
        platform(),
        {std::make_shared<TestCapability>(
             testManifest("moxel.screenshots", {Permission::screenRecording}), journal),
         options,
         std::make_shared<TestCapability>(
             testManifest("moxel.screen-recording", {Permission::screenRecording}), journal)});
    controller = std::make_unique<SettingsWindowController>(
        platform(), std::make_unique<SettingsModel>(platform(), app->settings(),
                                                    app->capabilities(), app->permissions()));
  }

  const LaidOutView* find(const std::string& tag) {
    return controller->window()->laidOut().find(tag);
  }
  void click(const std::string& tag) { clickTag(sim(), *controller->window(), tag); }

  std::shared_ptr<OptionsCapability> options;
  std::shared_ptr<AppDelegate> app;
  std::unique_ptr<SettingsWindowController> controller;
};

TEST(SettingsWindowSizeTest, FirstSizeFollowsTheMainDisplaysVisibleHeight) {
  const std::pair<std::optional<double>, Size> cases[] = {{600, {496, 560}},
                                                          {1000, {496, 776}},
                                                          {std::nullopt, {496, 776}},
                                                          {816, {496, 776}},
                                                          {815, {496, 775}}};
  for (const auto& [height, size] : cases) {
    EXPECT_EQ(SettingsWindowController::firstSize(height), size) << height.value_or(-1);
  }
}

TEST_F(SettingsWindowTest, OpensOnceSizedAndCentredThenKeepsWhereTheUserPutIt) {
  EXPECT_FALSE(controller->hasWindow());
  const int activations = sim().applicationShell().activationCount();
  controller->show();
  ASSERT_TRUE(controller->hasWindow());
  Window& window = controller->window()->window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isKey());
  EXPECT_EQ(window.title(), "Moxel Dazuvu Settings");
  EXPECT_EQ(sim().applicationShell().activationCount(), activations + 1);
  const auto primary = platform().displays.primaryDisplay();
  const Size first = SettingsWindowController::firstSize(primary->visibleBounds.height);
  EXPECT_EQ(window.frame().size(), first);

  const Rect moved{40, 50, 520, 500};
  window.setFrame(moved);
  // Escape puts it away; showing it again brings back the same window as it was.
  sim().desktop().input().keyDown(key_code::escape);
  sim().desktop().input().keyUp(key_code::escape);
  sim().scheduler().advance(0.05);
  EXPECT_FALSE(window.isVisible());
  controller->show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.frame(), moved);
}

TEST_F(SettingsWindowTest, RowsFollowTheEnabledCapabilities) {
  struct Case {
    std::set<std::string> off;
    bool screenRecordingRow;
    bool options;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"moxel.screenshots"}, true, true},
      {{"moxel.screenshots", "moxel.screen-recording"}, false, true},
      {{"moxel.notes"}, true, false},
      {{"moxel.screenshots", "moxel.notes", "moxel.screen-recording"}, false, false},
  };
  controller->show();
  for (const Case& c : cases) {
    for (const std::string id : {"moxel.screenshots", "moxel.notes", "moxel.screen-recording"}) {
      app->capabilities().setEnabled(id, !c.off.contains(id));
    }
    controller->window()->refresh();
    SCOPED_TRACE(c.off.size());
    // Every capability keeps its row, switched off or not.
    EXPECT_TRUE(find("CapabilityRow:moxel.screenshots"));
    EXPECT_TRUE(find("CapabilityRow:moxel.screen-recording"));
    EXPECT_TRUE(find("PermissionRow:accessibility"));
    EXPECT_EQ(find("PermissionRow:screenRecording") != nullptr, c.screenRecordingRow);
    EXPECT_EQ(find("CapabilityRow.options:moxel.notes") != nullptr, c.options);
    // A capability without options never shows a panel.
    EXPECT_FALSE(find("CapabilityRow.options:moxel.screenshots"));
  }
}

TEST_F(SettingsWindowTest, AClickOnACapabilitySwitchTurnsItOffAndOn) {
  controller->show();
  ASSERT_TRUE(find("CapabilityRow.options:moxel.notes"));
  click("CapabilityRow.switch:moxel.notes");
  EXPECT_TRUE(app->capabilities().disabledIDs().contains("moxel.notes"));
  EXPECT_FALSE(find("CapabilityRow.options:moxel.notes"));
  click("CapabilityRow.switch:moxel.notes");
  EXPECT_FALSE(app->capabilities().disabledIDs().contains("moxel.notes"));
  EXPECT_TRUE(find("CapabilityRow.options:moxel.notes"));
}

TEST_F(SettingsWindowTest, ALoginItemTheSystemRefusesTurnsItsSwitchBack) {
  controller->show();
  const std::string launch = ToggleRow("Launch at login", std::nullopt, {}).switchTag();
  click(launch);
  EXPECT_TRUE(controller->model().launchAtLogin());
  EXPECT_EQ(sim().loginItems().status(), LoginItemStatus::enabled);

  sim().loginItems().setFailure("Operation not permitted");
  click(launch);
  EXPECT_TRUE(controller->model().launchAtLogin());
  EXPECT_EQ(sim().loginItems().status(), LoginItemStatus::enabled);
  EXPECT_EQ(logLines().back(), "launch at login: Operation not permitted");

  sim().loginItems().setFailure(std::nullopt);
  sim().loginItems().setStatus(LoginItemStatus::requiresApproval);
  controller->show();
  EXPECT_FALSE(controller->model().launchAtLogin());
}

TEST_F(SettingsWindowTest, PermissionsTurnAllowedAtTheNextRefreshAndTheCloseButtonPutsItAway) {
  sim().permissions().setScreenCaptureAccess(false);
  controller->show();
  EXPECT_TRUE(find("PermissionState.allowed:accessibility"));
  EXPECT_TRUE(find("PermissionState.allow:screenRecording"));
  sim().permissions().setScreenCaptureAccess(true);
  controller->applicationBecameActive();
  EXPECT_TRUE(find("PermissionState.allowed:screenRecording"));

  click("PaperCloseButton");
  EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(SettingsWindowTest, TheCapturesFolderIsChosenOrLeftAsItWas) {
  controller->show();
  const auto before = app->settings().capturesFolder();
  click("QuietButton:Change…");
  EXPECT_EQ(app->settings().capturesFolder(), before);
  ASSERT_EQ(sim().folderChooser().requests().size(), 1u);
  EXPECT_EQ(sim().folderChooser().requests()[0].prompt, "Use for captures");

  const auto chosen = sim().locations().homeFolder() / "Captures";
  sim().folderChooser().setAnswer(chosen);
  click("QuietButton:Change…");
  EXPECT_EQ(app->settings().capturesFolder(), chosen);
}

TEST_F(SettingsWindowTest, TheBandAroundTheCardResizesTheWindowDownToItsMinimum) {
  controller->show();
  Window& window = controller->window()->window();
  const Rect start = window.frame();
  const Rect global = platform().displays.globalFromWindowSystem(start);
  // The middle of the card's right edge.
  const Point edge{global.maxX() - CardFrame::inset, global.midY()};
  sim().desktop().input().drag(edge, {edge.x + 50, edge.y});
  sim().scheduler().advance(0.05);
  EXPECT_EQ(window.frame(), (Rect{start.x, start.y, start.width + 50, start.height}));

  sim().desktop().input().drag({edge.x + 50, edge.y}, {edge.x - 400, edge.y});
  sim().scheduler().advance(0.05);
  EXPECT_EQ(window.frame(), (Rect{start.x, start.y, 416, start.height}));
}

}  // namespace
}  // namespace moxel
