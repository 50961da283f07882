// The application killed at chosen points and started again on the same home: what the killed
// run had in hand comes back or is cleaned up in the open, and the screenshot tool's settings
// are the user's again once the next run quits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "app/host/status_menu.h"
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
    input.keyDown(Tool::kKey4, kCommandShift);
    input.keyUp(Tool::kKey4, kCommandShift);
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

}  // namespace
}  // namespace moxel
