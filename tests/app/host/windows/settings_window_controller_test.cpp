// The settings window: its first size, its rows for each set of enabled capabilities, the
// switches and buttons clicked through the desktop, and a login item the system refuses.
#include "app/host/windows/settings_window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/host/app_delegate.h"
#include "app/test_capability.h"
#include "card_clicks.h"
#include "kit/ui/toggle_row.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

// A capability with one switch among its options, counting how often they are asked for.
class OptionsCapability final : public Capability {
 public:
  explicit OptionsCapability(CapabilityManifest manifest) : manifest_(std::move(manifest)) {}
  const CapabilityManifest& manifest() const override { return manifest_; }
  void activate(std::weak_ptr<MoxelHost>) override {}
  void deactivate() override {}
  SettingsRows settingsView() override {
    ++asked;
    return {SettingsRow::toggle("Option of " + manifest_.id, std::nullopt, option,
                                [this] { option = !option; })};
  }
  int asked = 0;
  bool option = false;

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
  const std::string launch = ToggleRow("Launch at login", std::nullopt, false).switchTag();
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
  click("FolderRow.change:Captures folder");
  EXPECT_EQ(app->settings().capturesFolder(), before);
  ASSERT_EQ(sim().folderChooser().requests().size(), 1u);
  EXPECT_EQ(sim().folderChooser().requests()[0].prompt, "Use for captures");

  const auto chosen = sim().locations().homeFolder() / "Captures";
  sim().folderChooser().setAnswer(chosen);
  click("FolderRow.change:Captures folder");
  EXPECT_EQ(app->settings().capturesFolder(), chosen);
}

// A folder the settings refuse changes nothing and says why under the row, until the next
// pick; the log names it too.
TEST_F(SettingsWindowTest, ARefusedCapturesFolderShowsItsReasonUnderTheRow) {
  controller->show();
  const auto before = app->settings().capturesFolder();
  const std::string problem = "FolderRow.problem:Captures folder";
  const auto file = sim().locations().homeFolder() / "a file";
  std::ofstream(file) << "not a folder";
  struct Row {
    std::optional<std::filesystem::path> answer;
    std::optional<std::string> shown;
  };
  const Row rows[] = {
      {file, "cannot keep captures in " + file.string() + ": "},
      {std::filesystem::path("relative/folder"),
       "cannot keep captures in relative/folder: it is not an absolute path"},
      {std::nullopt, std::nullopt},
      {sim().locations().homeFolder() / "Shots", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer ? row.answer->string() : "cancel");
    sim().folderChooser().answerNext(row.answer);
    click("FolderRow.change:Captures folder");
    const LaidOutView* shown = find(problem);
    ASSERT_EQ(shown != nullptr, row.shown.has_value());
    if (!row.shown) continue;
    EXPECT_EQ(app->settings().capturesFolder(), before);
    // The row's line is a wrapped text inside what sizes it.
    const LaidOutView* node = shown;
    while (!node->view->as<View::Text>() && !node->children.empty()) node = &node->children[0];
    const auto* text = node->view->as<View::Text>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->string.starts_with(*row.shown)) << text->string;
    const auto& logged = sim().systemLog().lines();
    EXPECT_NE(
        std::find(logged.begin(), logged.end(), "[MoxelCursor] captures folder: " + text->string),
        logged.end());
  }
  EXPECT_EQ(app->settings().capturesFolder(), sim().locations().homeFolder() / "Shots");
}

// A stored captures folder that cannot be used says so under the row from the first showing
// until another folder is taken; a cancelled choice leaves it told.
TEST_F(SettingsWindowTest, AStoredCapturesFolderPassedOverShowsWhyUnderTheRow) {
  platform().defaults.set("screenshots.folder", std::string("/etc/elsewhere"));
  const SystemScreenshotLocation location(platform().defaults, platform().locations);
  AppSettings stored(platform().defaults, location, platform().systemLog);
  controller = std::make_unique<SettingsWindowController>(
      platform(),
      std::make_unique<SettingsModel>(platform(), stored, app->capabilities(), app->permissions()));
  controller->show();
  const auto shownProblem = [&]() -> std::string {
    const LaidOutView* node = find("FolderRow.problem:Captures folder");
    if (!node) return "";
    while (!node->view->as<View::Text>() && !node->children.empty()) node = &node->children[0];
    const auto* text = node->view->as<View::Text>();
    return text ? text->string : "";
  };
  const std::string told =
      "the stored captures folder /etc/elsewhere cannot be used (it lies "
      "outside this machine's disk, " +
      sim().locations().homeFolder().string() + "); using ~/Desktop";
  EXPECT_EQ(shownProblem(), told);
  sim().folderChooser().answerNext(std::nullopt);
  click("FolderRow.change:Captures folder");
  EXPECT_EQ(shownProblem(), told);
  sim().folderChooser().answerNext(sim().locations().homeFolder() / "Shots");
  click("FolderRow.change:Captures folder");
  EXPECT_EQ(shownProblem(), "");
  EXPECT_EQ(platform().defaults.text("screenshots.folder"), "~/Shots");
  // The window goes before the settings it shows.
  controller.reset();
}

// The close button explains itself when the pointer rests on it, as does the folder's path.
TEST_F(SettingsWindowTest, RestingOnTheCloseButtonShowsItsTooltip) {
  controller->show();
  sim().scheduler().advance(0.05);
  const auto close = globalCentre(sim(), *controller->window(), "PaperCloseButton");
  ASSERT_TRUE(close);
  sim().desktop().input().moveTo(*close);
  sim().scheduler().advance(0.5);
  EXPECT_EQ(sim().windows().shownToolTip(), std::nullopt);
  sim().scheduler().advance(0.6);
  EXPECT_EQ(sim().windows().shownToolTip(), "Close");
  sim().desktop().input().moveTo({close->x + 1, close->y});
  sim().scheduler().advance(0.05);
  EXPECT_EQ(sim().windows().shownToolTip(), "Close");

  const auto path = globalCentre(sim(), *controller->window(), "FolderRow.path:Captures folder");
  ASSERT_TRUE(path);
  sim().desktop().input().moveTo(*path);
  sim().scheduler().advance(0.05);
  EXPECT_EQ(sim().windows().shownToolTip(), std::nullopt);
  sim().scheduler().advance(1.0);
  EXPECT_EQ(sim().windows().shownToolTip(), app->settings().capturesFolder().string());
  // A press puts it away.
  sim().desktop().input().click(*path);
  sim().scheduler().advance(0.05);
  EXPECT_EQ(sim().windows().shownToolTip(), std::nullopt);
}

TEST_F(SettingsWindowTest, AnOptionsSwitchIsClickedThroughTheWindow) {
  controller->show();
  const std::string option = "ToggleRow.switch:Option of moxel.notes";
  ASSERT_TRUE(find(option));
  for (const bool expected : {true, false, true}) {
    click(option);
    EXPECT_EQ(options->option, expected);
  }
  // A capability switched off offers no option to click.
  click("CapabilityRow.switch:moxel.notes");
  EXPECT_FALSE(find(option));
}

// Content taller than the window scrolls under the header: the wheel moves it as far as it
// goes and no further, rows are clicked where they show, and what scrolled away under the
// header is out of reach.
TEST_F(SettingsWindowTest, TheSectionsScrollAndRowsAreClickedWhereTheyShow) {
  sim().permissions().setScreenCaptureAccess(false);
  controller->show();
  KitWindow& card = *controller->window();
  Window& window = card.window();
  const Rect frame = window.frame();
  window.setFrame({frame.x, frame.y, frame.width, 356 + 2 * CardFrame::inset});
  card.refresh();
  const LaidOutView* scroll = find(SettingsWindowController::kScrollTag);
  ASSERT_TRUE(scroll);
  const double range = scrollRange(*scroll);
  ASSERT_GT(range, 100);
  const Rect before = find("PermissionRow:accessibility")->restingFrame;
  const auto centre = globalCentre(sim(), card, SettingsWindowController::kScrollTag);
  ASSERT_TRUE(centre);
  sim().desktop().input().moveTo(*centre);
  sim().desktop().input().scroll(0, -100);
  sim().scheduler().advance(0.05);
  EXPECT_EQ(card.scrollOffset(SettingsWindowController::kScrollTag), 100);
  EXPECT_EQ(find("PermissionRow:accessibility")->restingFrame.y, before.y - 100);

  sim().desktop().input().scroll(0, -10000);
  sim().scheduler().advance(0.05);
  EXPECT_EQ(card.scrollOffset(SettingsWindowController::kScrollTag), range);
  // The last row shows now and takes its click.
  click("PermissionState.allow:screenRecording");
  EXPECT_EQ(sim().permissions().requests().size(), 1u);

  // The first capability's switch lies above the scroll view now, under the header: a click
  // where it would be changes nothing.
  const LaidOutView* hidden = find("CapabilityRow.switch:moxel.screenshots");
  scroll = find(SettingsWindowController::kScrollTag);
  ASSERT_TRUE(hidden && scroll);
  ASSERT_LT(hidden->restingFrame.maxY(), scroll->restingFrame.y);
  const Rect global = platform().displays.globalFromWindowSystem(window.frame());
  const Point header{global.x + hidden->restingFrame.midX(), global.y + scroll->restingFrame.y - 4};
  sim().desktop().input().click(header);
  sim().scheduler().advance(0.05);
  EXPECT_FALSE(app->capabilities().disabledIDs().contains("moxel.screenshots"));

  sim().desktop().input().moveTo(*centre);
  sim().desktop().input().scroll(0, 10000);
  sim().scheduler().advance(0.05);
  EXPECT_EQ(card.scrollOffset(SettingsWindowController::kScrollTag), 0);
}

// The pointer's moves reach the window under it: the button it rests on is hovered, and
// leaving the button or the window ends it.
TEST_F(SettingsWindowTest, TheButtonUnderThePointerIsHovered) {
  controller->show();
  KitWindow& card = *controller->window();
  const auto close = globalCentre(sim(), card, "PaperCloseButton");
  const auto title = globalCentre(sim(), card, "SettingsView.title");
  ASSERT_TRUE(close && title);
  const struct {
    Point at;
    std::string hovered;
  } moves[] = {
      {*close, "PaperCloseButton"}, {*title, ""}, {*close, "PaperCloseButton"}, {{5, 500}, ""}};
  for (const auto& move : moves) {
    sim().desktop().input().moveTo(move.at);
    sim().scheduler().advance(0.05);
    EXPECT_EQ(card.hoveredTag(), move.hovered) << move.at.x << ", " << move.at.y;
  }
}

// A hovered button's fill fades in on the screen, not only in the window's state: the window is
// drawn again until the fade is over.
TEST_F(SettingsWindowTest, AHoverFadesInOnTheScreen) {
  controller->show();
  const auto close = globalCentre(sim(), *controller->window(), "PaperCloseButton");
  ASSERT_TRUE(close);
  const auto shown = [&] {
    const double scale = sim().desktop().displays().primaryDisplay()->scale;
    const Image screen = *sim().framebuffer().displayImage(1, {});
    std::vector<std::uint32_t> block;
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx)
        block.push_back(screen.pixel(int(close->x * scale) + dx, int(close->y * scale) + dy));
    }
    return block;
  };
  sim().desktop().input().moveTo({5, 500});
  sim().scheduler().advance(0.3);
  const auto resting = shown();
  sim().desktop().input().moveTo(*close);
  sim().scheduler().advance(0.3);
  EXPECT_NE(shown(), resting);
  sim().desktop().input().moveTo({5, 500});
  sim().scheduler().advance(0.3);
  EXPECT_EQ(shown(), resting);
}

// The built-in capabilities' options, clicked in the window, change what is stored.
class BuiltInOptionsTest : public SimDesktopTest {
 protected:
  BuiltInOptionsTest() {
    app = AppDelegate::make(platform());
    controller = std::make_unique<SettingsWindowController>(
        platform(), std::make_unique<SettingsModel>(platform(), app->settings(),
                                                    app->capabilities(), app->permissions()));
    controller->show();
  }
  void click(const std::string& tag) { clickTag(sim(), *controller->window(), tag); }
  // The first text in the tagged view.
  std::string textOf(const std::string& tag) {
    const LaidOutView* node = controller->window()->laidOut().find(tag);
    while (node && !node->view->as<View::Text>() && !node->children.empty()) {
      node = &node->children.front();
    }
    if (!node || !node->view->as<View::Text>()) return "(none)";
    return node->view->as<View::Text>()->string;
  }

  std::shared_ptr<AppDelegate> app;
  std::unique_ptr<SettingsWindowController> controller;
};

TEST_F(BuiltInOptionsTest, TogglesAndTheNotesFolderRowChangeTheirSettings) {
  const struct {
    std::string tag;
    std::string key;
    DefaultsValue stored;
  } toggles[] = {
      {"ToggleRow.switch:Keep every screenshot", "screenshots.keep", DefaultsValue(true)},
      {"ToggleRow.switch:Keep every screenshot", "screenshots.keep", DefaultsValue(false)},
      {"ToggleRow.switch:Hold ⌥ on empty space for a note", "noteSummonEnabled",
       DefaultsValue(false)},
      {"ToggleRow.switch:Hold ⌥ on empty space for a note", "noteSummonEnabled",
       DefaultsValue(true)},
  };
  for (const auto& toggle : toggles) {
    click(toggle.tag);
    EXPECT_EQ(sim().defaults().value(toggle.key), toggle.stored) << toggle.tag;
  }
  EXPECT_EQ(textOf("ToggleRow.detail:Keep every screenshot"),
            "Nothing is saved unless you drop it somewhere. Shaking throws it away.");

  const auto chosen = sim().locations().homeFolder() / "Elsewhere";
  sim().folderChooser().setAnswer(chosen);
  click("FolderRow.change:Notes folder");
  ASSERT_EQ(sim().folderChooser().requests().size(), 1u);
  EXPECT_EQ(sim().folderChooser().requests()[0].prompt, "Use for notes");
  EXPECT_EQ(sim().defaults().text("notes.folder"), "~/Elsewhere");
  EXPECT_EQ(textOf("FolderRow.path:Notes folder"), "~/Elsewhere");
  // The captures folder's row is a different one.
  EXPECT_NE(app->settings().capturesFolder(), chosen);
}

// The General section's row and a capability's row are one kind of row: "Open" shows the
// folder each shows, made first when it is missing, and nothing else.
TEST_F(BuiltInOptionsTest, OpenShowsEachRowsFolderMakingItWhenMissing) {
  const auto notes = sim().locations().homeFolder() / "Documents" / "Moxel Notes";
  ASSERT_FALSE(std::filesystem::exists(notes));
  const struct {
    std::string title;
    std::filesystem::path folder;
  } rows[] = {{"Captures folder", app->settings().capturesFolder()}, {"Notes folder", notes}};
  std::size_t opened = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    click("FolderRow.open:" + row.title);
    EXPECT_TRUE(std::filesystem::is_directory(row.folder));
    ASSERT_EQ(sim().workspace().openedURLs().size(), ++opened);
    EXPECT_EQ(sim().workspace().openedURLs().back(), folderURL(row.folder));
  }
  EXPECT_TRUE(sim().folderChooser().requests().empty());
}

}  // namespace
}  // namespace moxel
