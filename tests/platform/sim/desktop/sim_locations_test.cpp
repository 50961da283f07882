// The simulated home is a real folder: every test gets a fresh one with the standard folders,
// and a temporary home goes away with its platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sim/sim_platform.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class SimLocationsTest : public SimDesktopTest {};

TEST_F(SimLocationsTest, TheHomeHasTheStandardFolders) {
  const auto& locations = sim().locations();
  const fs::path home = platform().locations.homeFolder();
  EXPECT_TRUE(home.is_absolute());
  EXPECT_EQ(platform().locations.applicationSupportFolder(), home / "Library/Application Support");
  EXPECT_EQ(locations.desktopFolder(), home / "Desktop");
  EXPECT_EQ(locations.picturesFolder(), home / "Pictures");
  EXPECT_EQ(locations.logsFolder(), home / "Library/Logs");
  EXPECT_EQ(locations.preferencesFolder(), home / "Library/Preferences");
  for (const fs::path& folder :
       {locations.desktopFolder(), locations.picturesFolder(), locations.applicationSupportFolder(),
        locations.logsFolder(), locations.preferencesFolder(), locations.temporaryFolder()}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
}

TEST_F(SimLocationsTest, EachPlatformHasAFreshHomeRemovedWithIt) {
  const fs::path mine = platform().locations.homeFolder();
  std::ofstream(mine / "Desktop" / "left over.png") << "x";

  fs::path other;
  {
    auto second = sim::makePlatform();
    other = second->locations().homeFolder();
    EXPECT_NE(other, mine);
    EXPECT_FALSE(fs::exists(other / "Desktop" / "left over.png"));
    EXPECT_EQ(other.parent_path(), fs::canonical(fs::temp_directory_path()));
  }
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(mine / "Desktop" / "left over.png"));
}

TEST_F(SimLocationsTest, AChosenHomeIsCreatedAndKept) {
  // Inside this test's own home, so that it is cleaned up in the end all the same.
  const fs::path home = sim().locations().temporaryFolder() / "Users" / "anna";
  {
    auto chosen = sim::makePlatform({.home = home});
    EXPECT_EQ(chosen->locations().homeFolder(), home);
    EXPECT_TRUE(fs::is_directory(home / "Library/Logs"));
  }
  EXPECT_TRUE(fs::is_directory(home / "Desktop")) << "a home the test chose stays";
}

}  // namespace
}  // namespace moxel
