// A screenshot the user took while the screenshots capability was switched off belongs to the
// user, wherever the tool happens to write it: the tool writes its file only when its floating
// thumbnail goes, into wherever its location points by then, which is our private folder once
// the capability is switched back on. The sweeps never take such a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/app_restart_test.h"
#include "capabilities/screenshots/screenshots_capability.h"
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

class UsersShotTest : public AppRestartTest {
 protected:
  fs::path desktop() { return home() / "Desktop"; }
  std::set<std::string> shotsIn(const fs::path& folder) {
    std::set<std::string> found;
    for (const std::string& name : namesIn(folder))
      if (name.starts_with("Screenshot ")) found.insert(name);
    return found;
  }
  void switchScreenshots(bool on) {
    app().capabilities().setEnabled(ScreenshotsCapability::staticManifest().id, on);
    run(0);
  }
};

TEST_F(UsersShotTest, AShotTakenWhileSwitchedOffLandsWhereTheUsersLocationSays) {
  start();
  switchScreenshots(false);
  // ⌘⇧4 and a drag: the tool shows its thumbnail and holds the file back.
  takeSelection({200, 150, 300, 200});
  ASSERT_TRUE(sim().screenshotTool().thumbnailWindow());
  EXPECT_TRUE(shotsIn(desktop()).empty());
  // Switched back on within five seconds of the drag.
  switchScreenshots(true);
  run(6);
  ASSERT_FALSE(sim().screenshotTool().thumbnailWindow());
  const auto& run0 = sim().screenshotTool().runs().front();
  ASSERT_EQ(run0.files.size(), 1u);
  const fs::path written = run0.files.front();
  ASSERT_EQ(written.parent_path(), privateFolder());
  const auto bytes = readBytes(written);

  // A shot with the capability on: its card is carried, its own file is swept, and the sweep
  // hands the earlier shot to the user's location instead of deleting it.
  takeSelection({600, 300, 200, 100});
  ASSERT_EQ(held(), 1u);
  run(5);
  const fs::path kept = desktop() / written.filename();
  EXPECT_EQ(shotsIn(desktop()), std::set<std::string>{written.filename().string()});
  EXPECT_EQ(readBytes(kept), bytes);
  EXPECT_TRUE(shotsIn(privateFolder()).empty());
  EXPECT_THAT(logLines(),
              Contains("a screenshot no session of ours took landed in the private folder; moved "
                       "to " +
                       kept.string()));

  // Nothing takes it afterwards.
  quit();
  EXPECT_EQ(readBytes(kept), bytes);
}

// Quitting is the last sweep of the private folder: a shot that landed there unclaimed is put
// where the user's location says before the folder is emptied.
TEST_F(UsersShotTest, AShotLeftUnclaimedIsKeptByTheLastSweep) {
  start();
  switchScreenshots(false);
  takeSelection({200, 150, 300, 200});
  switchScreenshots(true);
  run(6);
  const auto& run0 = sim().screenshotTool().runs().front();
  ASSERT_EQ(run0.files.size(), 1u);
  const fs::path written = run0.files.front();
  ASSERT_EQ(written.parent_path(), privateFolder());
  const auto bytes = readBytes(written);

  quit();
  EXPECT_EQ(readBytes(desktop() / written.filename()), bytes);
  EXPECT_TRUE(namesIn(privateFolder()).empty());
}

}  // namespace
}  // namespace moxel
