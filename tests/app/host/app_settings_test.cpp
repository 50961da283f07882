// The captures folder: its default from the system screenshot tool, how it is stored, and the
// folders it refuses.
#include "app/host/app_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/system_screenshot_location.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class AppSettingsTest : public SimDesktopTest {
 protected:
  fs::path home() { return sim().locations().homeFolder(); }
  std::optional<std::string> stored() { return platform().defaults.text("screenshots.folder"); }

  SystemScreenshotLocation location{platform().defaults, platform().locations};
};

TEST_F(AppSettingsTest, WithoutAStoredFolderTheToolsOriginalFolderIsTakenAndNotWritten) {
  struct Row {
    const char* name;
    void (*prepare)(UserDefaults&);
    fs::path relativeToHome;
  };
  const Row rows[] = {
      {"the tool has no location", [](UserDefaults&) {}, "Desktop"},
      {"the tool's own location",
       [](UserDefaults& d) {
         d.set("location", std::string("~/Pictures/Shots"), UserDefaults::kScreenCapture);
       },
       "Pictures/Shots"},
      {"the location remembered before a takeover",
       [](UserDefaults& d) {
         d.set("takeover.saved", true);
         d.set("takeover.originalLocation", std::string("~/Documents"));
         d.set("location", std::string("/elsewhere"), UserDefaults::kScreenCapture);
       },
       "Documents"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto desktop = sim::makePlatform();
    UserDefaults& defaults = desktop->platform().defaults;
    row.prepare(defaults);
    SystemScreenshotLocation own(defaults, desktop->platform().locations);
    AppSettings settings(defaults, own);
    EXPECT_EQ(settings.capturesFolder(), desktop->locations().homeFolder() / row.relativeToHome);
    EXPECT_EQ(defaults.text("screenshots.folder"), std::nullopt);
  }
}

TEST_F(AppSettingsTest, AChosenFolderIsStoredAsItsPlainPathAndReadBackNextLaunch) {
  const fs::path chosen = home() / "My Shots" / "Kept ones";
  {
    AppSettings settings(platform().defaults, location);
    EXPECT_TRUE(settings.setCapturesFolder(chosen));
    EXPECT_EQ(settings.capturesFolder(), chosen);
    EXPECT_EQ(stored(), chosen.string());
  }
  sim::SimConfig again;
  again.home = home();
  auto relaunched = sim::makePlatform(again);
  SystemScreenshotLocation relaunchedLocation(relaunched->platform().defaults,
                                              relaunched->platform().locations);
  AppSettings settings(relaunched->platform().defaults, relaunchedLocation);
  EXPECT_EQ(settings.capturesFolder(), chosen);
}

TEST_F(AppSettingsTest, FoldersThatCannotHoldKeptFilesAreRefused) {
  const fs::path privateFolder = location.privateFolder();
  const fs::path refused[] = {
      "",
      "Pictures",
      privateFolder,
      privateFolder / "inner",
      privateFolder.string() + "/",
      privateFolder / ".." / "Captures",
  };
  AppSettings settings(platform().defaults, location);
  const fs::path before = settings.capturesFolder();
  for (const fs::path& folder : refused) {
    SCOPED_TRACE(folder.string());
    EXPECT_FALSE(settings.setCapturesFolder(folder));
    EXPECT_EQ(settings.capturesFolder(), before);
    EXPECT_EQ(stored(), std::nullopt);

    // Found stored, say by an older version: the default is taken instead.
    platform().defaults.set("screenshots.folder", folder.string());
    EXPECT_EQ(AppSettings(platform().defaults, location).capturesFolder(), home() / "Desktop");
    platform().defaults.remove("screenshots.folder");
  }
}

TEST_F(AppSettingsTest, AStoredValueOfAnotherTypeReadsAsNoFolder) {
  platform().defaults.set("screenshots.folder", true);
  EXPECT_EQ(AppSettings(platform().defaults, location).capturesFolder(), home() / "Desktop");
}

}  // namespace
}  // namespace moxel
