// The application killed at chosen points and started again on the same home: what the killed
// run had in hand (held screenshots, saves into the user's folders) comes back or is cleaned up
// in the open, and the screenshot tool's settings are the user's again once the next run quits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "app/delivery/save_journal.h"
#include "app/host/status_menu.h"
#include "core/key_codes.h"
#include "kit/system_screenshot_location.h"
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using Tool = sim::SimScreenshotTool;

constexpr ModifierFlags kCommandShift = modifier::command | modifier::shift;
constexpr std::string_view kScreenCapture = UserDefaults::kScreenCapture;

class CrashRecoveryTest : public AppRestartTest {
 protected:
  // ⌘⇧4 and a drag over `region`; the session is over when this returns.
  void takeSelection(Rect region) {
    sim::SimInput& input = sim().desktop().input();
    input.keyDown(key_code::digit4, kCommandShift);
    input.keyUp(key_code::digit4, kCommandShift);
    run(0.2);
    input.drag(region.origin(), {region.maxX(), region.maxY()}, 8);
    run(1);
  }
  fs::path privateFolder() {
    return SystemScreenshotLocation(platform().defaults, platform().locations).privateFolder();
  }
  std::size_t held() { return app().state().pile().active().size(); }
  std::vector<std::string> linesStartingWith(std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : logLines())
      if (line.starts_with(prefix)) found.push_back(line);
    return found;
  }
};

TEST_F(CrashRecoveryTest, ScreenshotsHeldWhenTheApplicationWasKilledAreOfferedBackAfterIt) {
  start();
  takeSelection({200, 150, 300, 200});
  takeSelection({400, 300, 120, 80});
  ASSERT_EQ(held(), 2u);
  const Image newest = app().carried().front().image();
  const auto left = namesIn(privateFolder());
  ASSERT_EQ(left.size(), 2u);
  // Killed before the sweep that follows each session.
  kill();

  start();
  std::vector<std::string> expected;
  for (const auto& name : left)
    expected.push_back("screenshot left by an earlier run, kept for Restore: " +
                       (privateFolder() / name).string());
  EXPECT_EQ(linesStartingWith("screenshot left by an earlier run"), expected);
  // Nothing is swept at the start: the files go by age, as every capture does.
  EXPECT_EQ(namesIn(privateFolder()), left);
  EXPECT_EQ(held(), 0u);

  ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
            sim::SimApplicationShell::Choice::chosen);
  run(1);
  ASSERT_EQ(held(), 1u);
  const Image restored = app().carried().front().image();
  EXPECT_TRUE(samePixels(restored, newest));
  EXPECT_EQ(app().carried().front().scale(), 2);

  // The next session's sweep takes them, three seconds after it ends.
  takeSelection({100, 100, 50, 50});
  run(3.5);
  EXPECT_TRUE(namesIn(privateFolder()).empty());

  // The user never had a location or a thumbnail setting: after this run quits, the tool has
  // none again.
  quit();
  EXPECT_EQ(platform().defaults.value("location", kScreenCapture), std::nullopt);
  EXPECT_EQ(platform().defaults.value("show-thumbnail", kScreenCapture), std::nullopt);
  EXPECT_FALSE(platform().defaults.value(SystemScreenshotLocation::savedKey));
}

TEST_F(CrashRecoveryTest, AfterAKillTheToolsOwnSettingsComeBackWithTheNextQuit) {
  start(60, [this] {
    platform().defaults.set("location", std::string("~/Pictures/Shots"), kScreenCapture);
    platform().defaults.set("show-thumbnail", true, kScreenCapture);
  });
  ASSERT_EQ(platform().defaults.value("location", kScreenCapture),
            DefaultsValue(privateFolder().string()));
  kill();

  start();
  // A second launch on a takeover left in force keeps the values saved before it.
  ASSERT_EQ(platform().defaults.value("location", kScreenCapture),
            DefaultsValue(privateFolder().string()));
  quit();
  EXPECT_EQ(platform().defaults.value("location", kScreenCapture),
            DefaultsValue(std::string("~/Pictures/Shots")));
  EXPECT_EQ(platform().defaults.value("show-thumbnail", kScreenCapture), DefaultsValue(true));
}

TEST_F(CrashRecoveryTest, SavesAKilledRunLeftHalfDoneAreFinishedOrRemovedAtTheNextStart) {
  start();
  const fs::path desktop = home() / "Desktop";
  const fs::path notes =
      platform().locations.applicationSupportFolder() / "Moxel Dazuvu" / "Unfinished Saves";
  // A save that runs to its end leaves neither a note nor a hidden file behind.
  const HeldScreenshot card(platform().random.uuid(),
                            Image(4, 3, std::vector<std::uint32_t>(12, 0xFF00FF00u)), 2,
                            sim().clock().now(), false, 0, std::nullopt, std::nullopt);
  const auto saved = app().finderTarget().save(card, desktop);
  ASSERT_TRUE(saved);
  EXPECT_EQ(namesIn(desktop), std::set<std::string>{saved->filename().string()});
  EXPECT_TRUE(namesIn(notes).empty());
  const Bytes png = readBytes(*saved);
  fs::remove(*saved);
  kill();

  // What runs killed at different points of their saves left.
  const std::string shot = "Screenshot 2026-01-05 at 2.00.00 PM.png";
  const std::string linked = "Screenshot 2026-01-05 at 3.00.00 PM.png";
  std::ofstream(desktop / shot) << "the user's own file of that name";
  SaveJournal journal(notes);
  const auto leave = [&](const std::string& id, const std::string& name, std::size_t written) {
    const SaveJournal::Entry entry{id, desktop, name, png.size()};
    ASSERT_EQ(journal.note(entry), std::nullopt);
    std::ofstream(entry.partialFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(written));
  };
  leave("1-whole", shot, png.size());
  leave("2-half", shot, png.size() / 2);
  leave("3-linked", linked, png.size());
  fs::create_hard_link(desktop / ".moxel-3-linked.partial", desktop / linked);
  ASSERT_EQ(journal.note({"4-gone", desktop, shot, png.size()}), std::nullopt);
  std::ofstream(notes / "5-damaged.save") << "folder relative/path\nname x\nsize 1\n";

  start();
  const std::string recovered = "Screenshot 2026-01-05 at 2.00.00 PM (2).png";
  EXPECT_EQ(namesIn(desktop), (std::set<std::string>{shot, recovered, linked}));
  EXPECT_EQ(readBytes(desktop / recovered), png);
  EXPECT_EQ(readFile(desktop / shot), "the user's own file of that name");
  EXPECT_EQ(readBytes(desktop / linked), png);
  EXPECT_TRUE(namesIn(notes).empty());
  EXPECT_THAT(logLines(),
              Contains("recovered an unfinished save: " + (desktop / recovered).string()));
  EXPECT_THAT(logLines(), Contains("removed an unfinished save: " +
                                   (desktop / ".moxel-2-half.partial").string()));
  EXPECT_THAT(logLines(), Contains("unreadable note of a save removed: " +
                                   (notes / "5-damaged.save").string()));
}

}  // namespace
}  // namespace moxel
