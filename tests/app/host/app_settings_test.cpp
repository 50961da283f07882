// The captures folder: its default from the system screenshot tool, how it is stored, and the
// folders it refuses.
#include "app/host/app_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kit/system_screenshot_location.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"
#include "support/without_file_privileges.h"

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
    AppSettings settings(defaults, own, desktop->systemLog());
    EXPECT_EQ(settings.capturesFolder(), desktop->locations().homeFolder() / row.relativeToHome);
    EXPECT_EQ(defaults.text("screenshots.folder"), std::nullopt);
  }
}

// Kept as a folder of the home, so a copy of the home keeps its own captures folder.
TEST_F(AppSettingsTest, AChosenFolderIsStoredAsAFolderOfTheHomeAndReadBackNextLaunch) {
  const fs::path chosen = home() / "My Shots" / "Kept ones";
  {
    AppSettings settings(platform().defaults, location, sim().systemLog());
    EXPECT_TRUE(settings.setCapturesFolder(chosen));
    EXPECT_EQ(settings.capturesFolder(), chosen);
    EXPECT_EQ(stored(), "~/My Shots/Kept ones");
  }
  sim::SimConfig again;
  again.home = home();
  auto relaunched = sim::makePlatform(again);
  SystemScreenshotLocation relaunchedLocation(relaunched->platform().defaults,
                                              relaunched->platform().locations);
  AppSettings settings(relaunched->platform().defaults, relaunchedLocation,
                       relaunched->systemLog());
  EXPECT_EQ(settings.capturesFolder(), chosen);
}

TEST_F(AppSettingsTest, FoldersThatCannotHoldKeptFilesAreRefusedWithTheirReason) {
  const fs::path privateFolder = location.privateFolder();
  const fs::path file = home() / "notes.txt";
  std::ofstream(file) << "a file, not a folder";
  const fs::path readOnly = home() / "Read only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  // The ordinary user the permission rows run as reaches into the home.
  fs::permissions(home(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  struct Row {
    fs::path folder;
    std::string reason;
    bool asAUser = false;
  };
  const std::string swept =
      "it is the screenshot tool's private folder, which is emptied after every screenshot";
  const Row rows[] = {
      {"", "it is not an absolute path"},
      {"Pictures", "it is not an absolute path"},
      {"/etc/moxel", "it lies outside this machine's disk, " + home().string()},
      {home() / ".." / "beside", "it lies outside this machine's disk, " + home().string()},
      {privateFolder, swept},
      {privateFolder / "inner", swept},
      {privateFolder.string() + "/", swept},
      {privateFolder / ".." / "Captures", swept},
      {file, "Not a directory"},
      {file / "inside", "Not a directory"},
      {readOnly, "Permission denied", true},
      {readOnly / "new", "Permission denied", true},
  };
  AppSettings settings(platform().defaults, location, sim().systemLog());
  const fs::path before = settings.capturesFolder();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder.string());
    std::optional<WithoutFilePrivileges> user;
    if (row.asAUser) user.emplace();
    const FolderChoice choice = settings.setCapturesFolder(row.folder);
    ASSERT_FALSE(choice.accepted());
    EXPECT_EQ(choice.refusal, "cannot keep captures in " + row.folder.string() + ": " + row.reason);
    EXPECT_EQ(settings.capturesFolder(), before);
    EXPECT_EQ(stored(), std::nullopt);

    // Found stored, say by an older version or another device: the default is taken instead,
    // and the log says so once.
    platform().defaults.set("screenshots.folder", row.folder.string());
    const std::size_t linesBefore = logLines().size();
    const AppSettings found(platform().defaults, location, sim().systemLog());
    EXPECT_EQ(found.capturesFolder(), home() / "Desktop");
    // The settings show why under the folder's row.
    EXPECT_EQ(found.storedRefusal(), "the stored captures folder " + row.folder.string() +
                                         " cannot be used (" + row.reason + "); using ~/Desktop");
    EXPECT_EQ(logLines().size(), linesBefore + 1);
    EXPECT_EQ(logLines().back(), "the stored captures folder " + row.folder.string() +
                                     " cannot be used (" + row.reason + "); using " +
                                     (home() / "Desktop").string());
    // The user's value stays as it was.
    EXPECT_EQ(stored(), row.folder.string());
    platform().defaults.remove("screenshots.folder");
  }
}

TEST_F(AppSettingsTest, AFolderThatCanBeMadeIsMadeAndTaken) {
  AppSettings settings(platform().defaults, location, sim().systemLog());
  const fs::path folder = home() / "New" / "Kept Shots";
  EXPECT_TRUE(settings.setCapturesFolder(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(namesIn(folder).empty());
}

TEST_F(AppSettingsTest, AStoredValueOfAnotherTypeReadsAsNoFolder) {
  platform().defaults.set("screenshots.folder", true);
  EXPECT_EQ(AppSettings(platform().defaults, location, sim().systemLog()).capturesFolder(),
            home() / "Desktop");
}

}  // namespace
}  // namespace moxel
