// The default captures folder is where the screenshot tool saved before our takeover. Getting it
// wrong sends kept screenshots into the private folder, which is swept and emptied, so every
// spelling of that folder has to be recognised.
#include <gtest/gtest.h>

#include "fakes.h"
#include "kit/system_screenshot_location.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

struct SystemScreenshotLocationTest : ::testing::Test {
  test::TemporaryFolder home;
  test::FakeLocations locations{home.path()};
  test::FakeUserDefaults defaults;
  SystemScreenshotLocation location{defaults, locations};

  fs::path desktop() const { return home.path() / "Desktop"; }
  fs::path support() const { return locations.applicationSupportFolder(); }
  void setToolLocation(const std::string& path) {
    defaults.set("location", path, UserDefaults::kScreenCapture);
  }
};

TEST_F(SystemScreenshotLocationTest, NamesItsKeysAndThePrivateFolder) {
  EXPECT_EQ(SystemScreenshotLocation::savedKey, "takeover.saved");
  EXPECT_EQ(SystemScreenshotLocation::originalLocationKey, "takeover.originalLocation");
  EXPECT_EQ(location.privateFolder(), support() / "Moxel Dazuvu" / "Captures");
  EXPECT_FALSE(fs::exists(location.privateFolder()));
}

TEST_F(SystemScreenshotLocationTest, OriginalFollowsTheTakeoverBookkeeping) {
  struct Case {
    const char* name;
    std::optional<DefaultsValue> saved;
    std::optional<DefaultsValue> originalLocation;
    std::optional<DefaultsValue> toolLocation;
    const char* expected;  // absolute, or inside the home folder ("" for the home itself)
  };
  const Case cases[] = {
      {"nothing set", {}, {}, {}, "Desktop"},
      {"tool location absolute", {}, {}, std::string("/Volumes/Shots"), "/Volumes/Shots"},
      {"tool location with tilde", {}, {}, std::string("~/Pictures/Shots"), "Pictures/Shots"},
      {"tool location with doubled slash after tilde",
       {},
       {},
       std::string("~//Pictures"),
       "Pictures"},
      {"tool location is the home folder", {}, {}, std::string("~"), ""},
      {"tool location with trailing slash",
       {},
       {},
       std::string("/Volumes/Shots/"),
       "/Volumes/Shots"},
      {"tool location not text", {}, {}, 3.0, "Desktop"},
      {"tool location empty", {}, {}, std::string(""), "Desktop"},
      {"tool location relative", {}, {}, std::string("Pictures"), "Desktop"},
      {"tool location names another user's home", {}, {}, std::string("~bob/Shots"), "Desktop"},
      {"takeover without stored original", true, {}, std::string("/Volumes/Shots"), "Desktop"},
      {"takeover with stored original", true, std::string("/Volumes/Old"),
       std::string("/Volumes/New"), "/Volumes/Old"},
      {"takeover with stored original and tilde", true, std::string("~/Old"), {}, "Old"},
      {"stored original not text", true, 1.0, std::string("/Volumes/New"), "Desktop"},
      {"no takeover ignores a left-over original", false, std::string("/Volumes/Old"),
       std::string("/Volumes/New"), "/Volumes/New"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeUserDefaults caseDefaults;
    if (c.saved) caseDefaults.set("takeover.saved", *c.saved);
    if (c.originalLocation) caseDefaults.set("takeover.originalLocation", *c.originalLocation);
    if (c.toolLocation) caseDefaults.set("location", *c.toolLocation, UserDefaults::kScreenCapture);
    const SystemScreenshotLocation caseLocation(caseDefaults, locations);

    const fs::path expected = fs::path(c.expected).is_absolute() ? fs::path(c.expected)
                              : *c.expected == 0                 ? home.path()
                                                                 : home.path() / c.expected;
    EXPECT_EQ(caseLocation.original(), expected);
  }
}

TEST_F(SystemScreenshotLocationTest, NeverAnswersThePrivateFolderHoweverItIsSpelt) {
  const fs::path privateFolder = location.privateFolder();
  const std::string spellings[] = {
      privateFolder.string(),
      privateFolder.string() + "/",
      privateFolder.string() + "//",
      (support() / "Moxel Dazuvu" / "." / "Captures").string(),
      (support() / "Moxel Dazuvu" / "Elsewhere" / ".." / "Captures").string(),
      (privateFolder / "Today").string(),
      "~/Library/Application Support/Moxel Dazuvu/Captures",
      "~/Library/Application Support/Moxel Dazuvu/Captures/",
  };
  for (const auto& spelling : spellings) {
    setToolLocation(spelling);
    EXPECT_EQ(location.original(), desktop()) << spelling;
    if (spelling[0] != '~') {
      EXPECT_TRUE(location.isInsidePrivateFolder(spelling)) << spelling;
    }

    // A takeover whose stored original points at the private folder is no better.
    defaults.set("takeover.saved", true);
    defaults.set("takeover.originalLocation", spelling);
    EXPECT_EQ(location.original(), desktop()) << spelling;
    defaults.remove("takeover.saved");
    defaults.remove("takeover.originalLocation");
  }
}

TEST_F(SystemScreenshotLocationTest, NeighboursOfThePrivateFolderAreOrdinaryFolders) {
  const fs::path neighbours[] = {
      support() / "Moxel Dazuvu",
      support() / "Moxel Dazuvu" / "CapturesOld",
      support() / "Moxel Dazuvu" / "Captures Old",
      support(),
  };
  for (const auto& folder : neighbours) {
    setToolLocation(folder.string());
    EXPECT_EQ(location.original(), folder);
    EXPECT_FALSE(location.isInsidePrivateFolder(folder)) << folder;
  }
}

TEST_F(SystemScreenshotLocationTest, SeesThroughSymbolicLinks) {
  fs::create_directories(location.privateFolder());
  fs::create_symlink(location.privateFolder(), home.path() / "Shots");
  fs::create_symlink(support() / "Moxel Dazuvu", home.path() / "Moxel");

  for (const auto& spelling : {home.path() / "Shots", home.path() / "Shots" / "Inner",
                               home.path() / "Moxel" / "Captures"}) {
    setToolLocation(spelling.string());
    EXPECT_EQ(location.original(), desktop()) << spelling;
  }
  // The user's own link to an ordinary folder is kept as the user wrote it.
  fs::create_directories(home.path() / "Pictures");
  fs::create_symlink(home.path() / "Pictures", home.path() / "Pics");
  setToolLocation((home.path() / "Pics").string());
  EXPECT_EQ(location.original(), home.path() / "Pics");
}

TEST_F(SystemScreenshotLocationTest, SeesThroughALinkedHomeFolder) {
  // The home folder is reached through a link, the tool's location through the real path: one
  // folder, two texts. The private folder does not exist yet.
  test::TemporaryFolder links;
  fs::create_symlink(home.path(), links.path() / "home");
  test::FakeLocations linkedLocations(links.path() / "home");
  const SystemScreenshotLocation linked(defaults, linkedLocations);

  setToolLocation((support() / "Moxel Dazuvu" / "Captures").string());
  EXPECT_EQ(linked.original(), links.path() / "home" / "Desktop");
}

TEST_F(SystemScreenshotLocationTest, ReadsTheDefaultsAfreshEachTime) {
  setToolLocation("/Volumes/One");
  EXPECT_EQ(location.original(), "/Volumes/One");
  setToolLocation("/Volumes/Two");
  EXPECT_EQ(location.original(), "/Volumes/Two");
  defaults.set("takeover.saved", true);
  EXPECT_EQ(location.original(), desktop());
  defaults.set("takeover.originalLocation", std::string("/Volumes/One"));
  EXPECT_EQ(location.original(), "/Volumes/One");
}

}  // namespace
}  // namespace moxel
