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
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

constexpr std::string_view kScreenCapture = UserDefaults::kScreenCapture;

class CrashRecoveryTest : public AppRestartTest {};

// Killed before the sweep that follows each session, the tool's own file of a shot is still
// there beside the card's: the shot comes back once, not twice.
TEST_F(CrashRecoveryTest, AShotKilledBeforeItsSweepComesBackOnce) {
  start();
  takeSelection({200, 150, 300, 200});
  ASSERT_EQ(held(), 1u);
  const HeldScreenshot card = app().carried().front();
  ASSERT_TRUE(card.captureFile());
  const auto left = namesIn(privateFolder());
  ASSERT_EQ(left.size(), 2u);
  kill();

  start();
  EXPECT_EQ(linesStartingWith("screenshot left by an earlier run"),
            std::vector<std::string>{"screenshot left by an earlier run, kept for Restore: " +
                                     card.captureFile()->string()});
  EXPECT_EQ(namesIn(privateFolder()),
            std::set<std::string>{card.captureFile()->filename().string()});
  // The tool's copy of the same shot is in the Trash, as whatever the application deletes.
  std::set<std::string> toolsCopy = left;
  toolsCopy.erase(card.captureFile()->filename().string());
  ASSERT_EQ(toolsCopy.size(), 1u);
  EXPECT_TRUE(fs::exists(home() / ".Trash" / *toolsCopy.begin()));
  EXPECT_THAT(logLines(),
              Contains("moved " + (privateFolder() / *toolsCopy.begin()).string() +
                       " to the Trash, the same shot as " + card.captureFile()->string()));
  ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
            sim::SimApplicationShell::Choice::chosen);
  run(1);
  ASSERT_EQ(held(), 1u);
  EXPECT_TRUE(samePixels(app().carried().front().image(), card.image()));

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
  SaveJournal journal(notes, home());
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
  // The same, after a copy of the home made two files of the one: the same bytes, not a second
  // file of them.
  const std::string copied = "Screenshot 2026-01-05 at 4.00.00 PM.png";
  leave("3a-copied", copied, png.size());
  std::ofstream(desktop / copied, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  ASSERT_EQ(journal.note({"4-gone", desktop, shot, png.size()}), std::nullopt);
  std::ofstream(notes / "5-damaged.save") << "folder Desktop\nname x\nsize one\n";

  // Notes that lead outside the home, planted or from a home this one was copied from: each
  // names a whole partial file out there, and none of them may make a file appear.
  const fs::path outside = home().string() + "-outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, desktop / "a link out");
  const std::vector<std::pair<std::string, std::string>> planted{
      {"6-absolute", outside.string()},
      {"7-climbing", "Desktop/../../" + outside.filename().string()},
      {"8-through-a-link", "Desktop/a link out"}};
  for (const auto& [id, folder] : planted) {
    std::ofstream(notes / (id + ".save"))
        << SaveJournal::format({folder, "Planted.png", std::uint64_t(png.size())});
    std::ofstream(outside / (".moxel-" + id + ".partial"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  const auto outsideBefore = namesIn(outside);

  start();
  EXPECT_EQ(namesIn(outside), outsideBefore);
  for (const auto& [id, folder] : planted) {
    EXPECT_THAT(logLines(), Contains("refused a note of a save that leads outside the home: " +
                                     (notes / (id + ".save")).string()));
  }
  fs::remove_all(outside);
  const std::string recovered = "Screenshot 2026-01-05 at 2.00.00 PM (2).png";
  EXPECT_EQ(namesIn(desktop),
            (std::set<std::string>{shot, recovered, linked, copied, "a link out"}));
  EXPECT_EQ(readBytes(desktop / copied), png);
  EXPECT_THAT(logLines(), Contains("removed an unfinished save already in place as " +
                                   (desktop / copied).string() + ": " +
                                   (desktop / ".moxel-3a-copied.partial").string()));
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
