// The Screenshots capability on the simulated desktop: the user presses the system's shortcuts,
// the simulated screenshot tool runs, the real screenshot monitor follows it, and a recording
// host shows what the capability asked of the host and when.
#include "capabilities/screenshots/screenshots_capability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capabilities/screenshots/recording_host.h"
#include "core/key_codes.h"
#include "kit/folders.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/files.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using Tool = sim::SimScreenshotTool;
using Calls = std::vector<std::string>;
const std::string kClaim = "claim moxel.screenshots";
const std::string kRelease = "release moxel.screenshots";

class ScreenshotsCapabilityTest : public SimDesktopTest {
 protected:
  ScreenshotsCapabilityTest() = default;
  explicit ScreenshotsCapabilityTest(sim::SimConfig config) : SimDesktopTest(std::move(config)) {}

  void SetUp() override {
    // Something to see on the screen, so that pictures of different places differ.
    sim::SimDesktopBuilder desk(sim().desktop());
    const WindowId editor = desk.app("com.example.Editor", "Editor")
                                .frontmost()
                                .window({100, 100, 1000, 600}, "Notes.txt")
                                .windowId();
    sim().desktop().windowServer().setAppearance(
        editor, {.fill = 0xF2E8D0,
                 .lines = {"The quick brown fox", "jumps over the lazy dog"},
                 .content = {}});
  }
  void TearDown() override {
    if (capability && capability->monitor()) capability->deactivate();
  }

  void activate() { capability->activate(host); }
  void press(std::int64_t key) {
    sim().desktop().input().keyDown(key, kCommandShift);
    sim().desktop().input().keyUp(key, kCommandShift);
  }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  // ⌘⇧4 and a drag over `region`; the session is over when this returns.
  void takeSelection(Rect region) {
    press(key_code::digit4);
    advance(0.2);
    sim().desktop().input().drag(region.origin(), {region.maxX(), region.maxY()}, 8);
    advance(1);
  }
  fs::path keptFolder() { return sim().locations().homeFolder() / "Pictures" / "Kept"; }
  fs::path privateFolder() { return capability->takeover().capturesFolder(); }
  // What the capability logged, without the prefix every line carries.
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (const auto& line : sim().systemLog().lines())
      if (line.starts_with("[MoxelCursor] ")) lines.push_back(line.substr(14));
    return lines;
  }

  std::shared_ptr<test::RecordingHost> host =
      std::make_shared<test::RecordingHost>(sim().clock(), keptFolder());
  std::shared_ptr<ScreenshotsCapability> capability =
      std::make_shared<ScreenshotsCapability>(platform());
};

// With the shared log switched on, for the tests that read what the capability logs.
class ScreenshotsCapabilityLogTest : public ScreenshotsCapabilityTest {
 protected:
  ScreenshotsCapabilityLogTest()
      : ScreenshotsCapabilityTest(sim::SimConfig{.environment = {{"MOXEL_DEBUG", "1"}}}) {}
};

TEST_F(ScreenshotsCapabilityTest, ManifestIsTheOneTheHostAndTheSettingsShow) {
  const CapabilityManifest& manifest = capability->manifest();
  EXPECT_EQ(&manifest, &ScreenshotsCapability::staticManifest());
  EXPECT_EQ(manifest.id, "moxel.screenshots");
  EXPECT_EQ(manifest.name, "Screenshots");
  EXPECT_EQ(manifest.summary, "⌘⇧3, ⌘⇧4 or ⌘⇧5, and your cursor carries the shot.");
  EXPECT_EQ(manifest.version, "1.0");
  EXPECT_EQ(manifest.permissions, (std::set<Permission>{Permission::screenRecording}));
  EXPECT_EQ(manifest.shortcuts, (std::vector<std::string>{"⌘⇧3", "⌘⇧4", "⌘⇧5"}));
}

TEST_F(ScreenshotsCapabilityTest, ANewInstanceLeavesTheSystemAlone) {
  EXPECT_TRUE(sim().scheduler().pending().empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sim().defaults().file()));
  EXPECT_TRUE(capability->menuItems().empty());
  EXPECT_FALSE(capability->monitor());
}

TEST_F(ScreenshotsCapabilityTest, OnlyAStoredTrueKeepsEveryScreenshot) {
  struct Row {
    const char* what;
    std::optional<DefaultsValue> stored;
    bool keep;
  };
  const std::vector<Row> rows{{"missing", std::nullopt, false},
                              {"true", true, true},
                              {"false", false, false},
                              {"a text", std::string("yes"), false},
                              {"a number", 1.0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.stored)
      sim().defaults().set(ScreenshotSettings::kKeepKey, *row.stored);
    else
      sim().defaults().remove(ScreenshotSettings::kKeepKey);
    const auto fresh = std::make_shared<ScreenshotsCapability>(platform());
    EXPECT_EQ(fresh->settings().keep(), row.keep);
    EXPECT_EQ(fresh->menuItems().size(), row.keep ? 1u : 0u);
  }
}

TEST_F(ScreenshotsCapabilityTest, TheSettingsRowWritesTheChoiceAndSaysWhatItMeans) {
  const SettingsRows before = capability->settingsView();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].kind, SettingsRow::Kind::toggle);
  EXPECT_EQ(before[0].title, "Keep every screenshot");
  EXPECT_FALSE(before[0].isOn);
  EXPECT_EQ(before[0].detail,
            "Nothing is saved unless you drop it somewhere. Shaking throws it away.");
  int changes = 0;
  capability->settings().onChange = [&changes] { ++changes; };

  before[0].action();
  EXPECT_TRUE(capability->settings().keep());
  EXPECT_EQ(sim().defaults().value(ScreenshotSettings::kKeepKey), DefaultsValue(true));
  const SettingsRows after = capability->settingsView();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].isOn);
  EXPECT_EQ(
      after[0].detail,
      "Each one is saved to your captures folder as you take it. Shaking only lets go of it.");
  // Written again even when it does not change.
  sim().defaults().remove(ScreenshotSettings::kKeepKey);
  capability->settings().setKeep(true);
  EXPECT_EQ(sim().defaults().value(ScreenshotSettings::kKeepKey), DefaultsValue(true));
  EXPECT_EQ(changes, 2);
}

TEST_F(ScreenshotsCapabilityTest, KeepingEveryScreenshotOffersItsFolderInTheMenu) {
  capability->settings().setKeep(true);
  activate();
  const MenuItems items = capability->menuItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front()->title, "Open Screenshots Folder");
  EXPECT_TRUE(items.front()->enabled);
  items.front()->action();
  EXPECT_TRUE(fs::is_directory(keptFolder()));
  EXPECT_EQ(sim().workspace().openedURLs(), std::vector<std::string>{folderURL(keptFolder())});

  // Once the capability has stopped, an item of an older menu does nothing.
  capability->deactivate();
  items.front()->action();
  EXPECT_EQ(sim().workspace().openedURLs().size(), 1u);
}

TEST_F(ScreenshotsCapabilityTest, ASelectionHidesTheCompanionForTheSessionAndIsCarried) {
  activate();
  press(key_code::digit4);
  advance(0.2);
  EXPECT_EQ(host->calls, Calls{kClaim});
  EXPECT_TRUE(capability->watchdog().isWatching());
  EXPECT_TRUE(capability->isWatchdogTimerRunning());

  const Rect region{200, 150, 300, 200};
  sim().desktop().input().drag(region.origin(), {region.maxX(), region.maxY()}, 8);
  advance(1);
  EXPECT_EQ(host->calls, (Calls{kClaim, "carry", kRelease}));
  ASSERT_EQ(host->shots().size(), 1u);
  EXPECT_EQ(host->shots().front().image.width(), 600);
  EXPECT_EQ(host->shots().front().image.height(), 400);
  EXPECT_EQ(host->shots().front().scale, 2);
  EXPECT_FALSE(host->shots().front().kept);
  EXPECT_FALSE(capability->watchdog().isWatching());
  EXPECT_FALSE(capability->isWatchdogTimerRunning());
  EXPECT_FALSE(fs::exists(keptFolder()));
}

TEST_F(ScreenshotsCapabilityTest, KeepingEveryScreenshotWritesTheCarriedPictureAsAPNG) {
  capability->settings().setKeep(true);
  activate();
  takeSelection({200, 150, 300, 200});
  ASSERT_EQ(host->calls, (Calls{kClaim, "carry kept", kRelease}));
  const auto names = namesIn(keptFolder());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names.begin()->starts_with("Screenshot 2026-01-05 at 14.00.0")) << *names.begin();
  const auto decoded = sim().imageCodec().decode(readBytes(keptFolder() / *names.begin()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pointWidth, 300);
  EXPECT_EQ(decoded->pointHeight, 200);
  EXPECT_TRUE(samePixels(decoded->image, host->shots().front().image));
}

TEST_F(ScreenshotsCapabilityTest, AKeptScreenshotWhoseFileCannotBeWrittenIsReportedToTheHost) {
  capability->settings().setKeep(true);
  sim().fileSystem().refuse(keptFolder(), "No space left on device");
  activate();
  takeSelection({200, 150, 300, 200});
  EXPECT_EQ(host->calls, (Calls{kClaim, "carry kept", kRelease, "kept copy failed"}));
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "screenshot save failed: cannot create \"" + keptFolder().string() +
                          "\": No space left on device"),
            lines.end());
  EXPECT_FALSE(fs::exists(keptFolder()));
  sim().fileSystem().allow(keptFolder());
}

TEST_F(ScreenshotsCapabilityTest, AWholeScreenShotIsNotWatched) {
  activate();
  press(key_code::digit3);
  advance(0.05);
  EXPECT_EQ(host->calls, Calls{kClaim});
  EXPECT_FALSE(capability->watchdog().isWatching());
  EXPECT_FALSE(capability->isWatchdogTimerRunning());
  advance(1);
  EXPECT_EQ(host->calls, (Calls{kClaim, "carry", kRelease}));
  EXPECT_EQ(host->shots().front().image.width(), 2880);
}

TEST_F(ScreenshotsCapabilityLogTest,
       AVanishedInterfaceGivesTheCompanionBackAndItsShotGoesToRestore) {
  activate();
  press(key_code::digit4);
  advance(0.3);
  ASSERT_EQ(host->calls, Calls{kClaim});
  // The tool's interface disappears while its process stays.
  for (const WindowId window : sim().screenshotTool().overlayWindows())
    sim().desktop().windowServer().close(window);
  advance(2.9);
  EXPECT_EQ(host->calls, Calls{kClaim});
  advance(0.4);
  EXPECT_EQ(host->calls, (Calls{kClaim, kRelease}));
  EXPECT_TRUE(capability->watchdog().isStale());
  EXPECT_FALSE(capability->isWatchdogTimerRunning());
  advance(5);
  EXPECT_EQ(host->calls, (Calls{kClaim, kRelease}));
  const auto lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "screenshot UI gone but session still open → showing the moxel again"),
            1);

  // The session is still open: the user finishes the selection after all.
  sim().desktop().input().drag({200, 150}, {500, 350}, 8);
  advance(1);
  EXPECT_EQ(host->calls, (Calls{kClaim, kRelease, "keep for restore", kRelease}));
  EXPECT_TRUE(host->shots().empty());
  ASSERT_EQ(host->restorable.size(), 1u);
  EXPECT_EQ(host->restorable.front().image.width(), 600);
  EXPECT_EQ(logLines().back(), "capture from a stale session → kept only for Restore");
}

TEST_F(ScreenshotsCapabilityLogTest, TheSessionIsLoggedAsItGoes) {
  activate();
  sim().systemLog().clear();
  takeSelection({200, 150, 300, 200});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"screenshot session started (selection, file)",
                                                  "captured 600x400 @2.0x mode=selection"}));
  sim().systemLog().clear();
  press(key_code::digit4);
  advance(0.2);
  sim().desktop().input().keyDown(key_code::escape);
  sim().desktop().input().keyUp(key_code::escape);
  advance(1);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"screenshot session started (selection, file)",
                                                  "screenshot session cancelled"}));
}

TEST_F(ScreenshotsCapabilityLogTest, WithTheHostGoneASessionClaimsAndLogsNothing) {
  activate();
  host.reset();
  sim().systemLog().clear();
  takeSelection({200, 150, 300, 200});
  EXPECT_TRUE(logLines().empty());
  EXPECT_FALSE(capability->watchdog().isWatching());
}

// The card's picture is on disk in a private file of its own for as long as the host refers to
// it; the tool's own file of the shot goes three seconds after the session.
TEST_F(ScreenshotsCapabilityTest, TheToolsOwnFileIsSweptThreeSecondsAfterTheSessionTheCardsStays) {
  activate();
  press(key_code::digit3);
  advance(0.5);
  ASSERT_EQ(host->calls, (Calls{kClaim, "carry", kRelease}));
  ASSERT_EQ(host->shots().size(), 1u);
  ASSERT_TRUE(host->shots().front().file);
  const fs::path card = *host->shots().front().file;
  EXPECT_EQ(card.parent_path(), privateFolder());
  EXPECT_TRUE(card.filename().string().starts_with(ScreenshotsCapability::kCaptureFilePrefix));
  const auto written = sim().imageCodec().decode(readBytes(card));
  ASSERT_TRUE(written);
  EXPECT_TRUE(samePixels(written->image, host->shots().front().image));
  EXPECT_EQ(written->image.width() / written->pointWidth, host->shots().front().scale);
  ASSERT_EQ(namesIn(privateFolder()).size(), 2u);

  ASSERT_TRUE(host->lastReleaseSeconds);
  const double end = *host->lastReleaseSeconds;
  sim().scheduler().advanceTo(end + 2.99);
  EXPECT_EQ(namesIn(privateFolder()).size(), 2u);
  sim().scheduler().advanceTo(end + 3.0);
  EXPECT_EQ(namesIn(privateFolder()), std::set<std::string>{card.filename().string()});

  // Let go of, it goes with the next session's sweep.
  host->holdsFiles = false;
  press(key_code::digit3);
  advance(4);
  EXPECT_FALSE(fs::exists(card));
}

TEST_F(ScreenshotsCapabilityLogTest, StoppingDuringASessionEndsItWithoutTheHost) {
  sim().defaults().set("location", std::string("~/Pictures/Shots"), UserDefaults::kScreenCapture);
  activate();
  press(key_code::digit4);
  advance(0.2);
  ASSERT_EQ(host->calls, Calls{kClaim});

  capability->deactivate();
  EXPECT_FALSE(capability->monitor());
  EXPECT_FALSE(capability->isWatchdogTimerRunning());
  EXPECT_FALSE(capability->watchdog().isWatching());
  EXPECT_EQ(sim().defaults().value("location", UserDefaults::kScreenCapture),
            DefaultsValue(std::string("~/Pictures/Shots")));
  EXPECT_FALSE(sim().defaults().value("show-thumbnail", UserDefaults::kScreenCapture));

  sim().systemLog().clear();
  advance(0);
  // The end came after the host was dropped: logged, but nothing claimed or released.
  EXPECT_EQ(logLines(), std::vector<std::string>{"screenshot session cancelled"});
  EXPECT_EQ(host->calls, Calls{kClaim});
  const auto pending = sim().scheduler().pending();
  EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [this](const sim::PendingWork& work) {
    return work.queue == "main" && work.dueSeconds > sim().clock().monotonicSeconds() + 2.9;
  }));
}

// "--demo" carries shots of the main display without the screenshot tool.
class ScreenshotsDemoTest : public ::testing::Test {
 protected:
  struct Run {
    std::unique_ptr<sim::SimPlatform> sim;
    std::shared_ptr<test::RecordingHost> host;
    std::shared_ptr<ScreenshotsCapability> capability;
    double start = 0;
  };
  static Run start(std::vector<std::string> arguments) {
    Run run;
    run.sim = sim::makePlatform({.arguments = std::move(arguments)});
    run.host =
        std::make_shared<test::RecordingHost>(run.sim->clock(), run.sim->locations().homeFolder());
    run.capability = std::make_shared<ScreenshotsCapability>(run.sim->platform());
    run.start = run.sim->clock().monotonicSeconds();
    run.capability->activate(run.host);
    return run;
  }
};

TEST_F(ScreenshotsDemoTest, TheCountDecidesHowManyShotsComeAndWhen) {
  struct Row {
    std::vector<std::string> arguments;
    std::size_t shots;
  };
  const std::vector<Row> rows{{{}, 0},
                              {{"--demo"}, 1},
                              {{"--demo", "5"}, 5},
                              {{"--demo", "0"}, 0},
                              {{"--demo", "-3"}, 0},
                              {{"--demo", "lots"}, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.empty() ? std::string("(none)") : row.arguments.back());
    Run run = start(row.arguments);
    run.sim->scheduler().advance(5);
    ASSERT_EQ(run.host->shots().size(), row.shots);
    // Each shot is carried once its capture is back, a moment after it was asked for.
    if (row.shots > 0) {
      EXPECT_LT(run.host->shots().front().atSeconds - run.start, 0.1);
    }
    for (std::size_t k = 0; k < row.shots; ++k) {
      EXPECT_NEAR(run.host->shots()[k].atSeconds - run.host->shots().front().atSeconds,
                  0.4 * double(k), 1e-6)
          << k;
      EXPECT_FALSE(run.host->shots()[k].kept);
      EXPECT_EQ(run.host->shots()[k].scale, 2);
    }
    run.capability->deactivate();
  }
}

TEST_F(ScreenshotsDemoTest, EachShotShowsItsOwnPartOfTheMainDisplay) {
  Run run = start({"--demo", "5"});
  sim::SimDesktopBuilder desk(run.sim->desktop());
  const WindowId window =
      desk.app("com.example.Viewer", "Viewer").window({0, 0, 1440, 900}, "Poster").windowId();
  std::vector<std::uint32_t> pixels(1440 * 900);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0xFF000000u | std::uint32_t((i * 2654435761u) & 0xFFFFFF);
  run.sim->desktop().windowServer().setContent(window, Image(1440, 900, std::move(pixels)));
  run.sim->scheduler().advance(5);

  const std::vector<Rect> regions{{480, 300, 480, 300},
                                  {690, 270, 300, 360},
                                  {700, 350, 520, 200},
                                  {840, 300, 480, 300},
                                  {1050, 270, 300, 360}};
  ASSERT_EQ(run.host->shots().size(), regions.size());
  for (std::size_t k = 0; k < regions.size(); ++k) {
    SCOPED_TRACE(k);
    const Rect& r = regions[k];
    const auto expected = run.sim->framebuffer().region(1, r, int(r.width * 2), int(r.height * 2),
                                                        {}, run.sim->desktop().input().location());
    ASSERT_TRUE(expected);
    EXPECT_TRUE(samePixels(run.host->shots()[k].image, *expected));
  }
  run.capability->deactivate();
}

}  // namespace
}  // namespace moxel
