// The takeover of the system screenshot tool's location and thumbnail: what the user had comes
// back exactly, also after a crash left the takeover in force, and the sweep of the private
// folder never reaches anything outside it.
#include "capabilities/screenshots/system_screenshot_takeover.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "kit/system_screenshot_location.h"
#include "platform/sim/desktop/sim_user_defaults.h"
#include "support/files.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using Tool = sim::SimScreenshotTool;
constexpr std::string_view kTool = UserDefaults::kScreenCapture;
constexpr std::string_view kSaved = SystemScreenshotLocation::savedKey;
constexpr std::string_view kOriginalLocation = SystemScreenshotLocation::originalLocationKey;
constexpr std::string_view kOriginalThumbnail = SystemScreenshotTakeover::kOriginalThumbnailKey;

void writeFile(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// Sets the modification date of the item itself, a link included, not of what a link names.
void setDate(const fs::path& path, Date date) {
  const auto micros = date.time_since_epoch().count();
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(micros / 1000000);
  times[0].tv_nsec = times[1].tv_nsec = long(micros % 1000000) * 1000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class SystemScreenshotTakeoverTest : public SimDesktopTest {
 protected:
  UserDefaults& defaults() { return sim().defaults(); }
  fs::path privateFolder() const { return takeover.capturesFolder(); }
  std::optional<DefaultsValue> tool(std::string_view key) { return defaults().value(key, kTool); }
  void setTool(std::string_view key, const std::optional<DefaultsValue>& value) {
    if (value)
      defaults().set(key, *value, kTool);
    else
      defaults().remove(key, kTool);
  }
  Date now() { return sim().clock().now(); }
  Date secondsAgo(double seconds) {
    return now() - std::chrono::microseconds(std::int64_t(seconds * 1e6));
  }
  void press(std::int64_t key) {
    sim().desktop().input().keyDown(key, kCommandShift);
    sim().desktop().input().keyUp(key, kCommandShift);
  }

  SystemScreenshotTakeover takeover{sim().defaults(), sim().clock(), sim().locations(),
                                    sim().systemLog()};
};

TEST_F(SystemScreenshotTakeoverTest, RestorePutsBackExactlyWhatTheUserHad) {
  const std::vector<std::optional<DefaultsValue>> locations{
      std::nullopt, std::string("~/Pictures/Shots"), std::string("/Volumes/Work/Shots"),
      DefaultsValue(7.0)};
  const std::vector<std::optional<DefaultsValue>> thumbnails{std::nullopt, true, false,
                                                             DefaultsValue(0.0)};
  for (const auto& location : locations) {
    for (const auto& thumbnail : thumbnails) {
      SCOPED_TRACE(::testing::Message() << "location set: " << location.has_value()
                                        << ", thumbnail set: " << thumbnail.has_value());
      setTool("location", location);
      setTool("show-thumbnail", thumbnail);

      takeover.activate();
      EXPECT_EQ(tool("location"), DefaultsValue(privateFolder().string()));
      EXPECT_EQ(tool("show-thumbnail"), DefaultsValue(false));
      EXPECT_TRUE(takeover.isInForce());
      EXPECT_TRUE(fs::is_directory(privateFolder()));

      takeover.restore();
      // A setting the user never had is absent again, not an empty text or our folder.
      EXPECT_EQ(tool("location"), location);
      EXPECT_EQ(tool("show-thumbnail"), thumbnail);
      EXPECT_FALSE(defaults().value(kSaved));
      EXPECT_FALSE(defaults().value(kOriginalLocation));
      EXPECT_FALSE(defaults().value(kOriginalThumbnail));
    }
  }
}

TEST_F(SystemScreenshotTakeoverTest, ASecondActivationKeepsTheUsersValues) {
  setTool("location", std::string("~/Pictures/Shots"));
  setTool("show-thumbnail", true);
  takeover.activate();
  takeover.activate();
  EXPECT_EQ(defaults().value(kOriginalLocation), DefaultsValue(std::string("~/Pictures/Shots")));
  EXPECT_EQ(defaults().value(kOriginalThumbnail), DefaultsValue(true));
  takeover.restore();
  EXPECT_EQ(tool("location"), DefaultsValue(std::string("~/Pictures/Shots")));
  EXPECT_EQ(tool("show-thumbnail"), DefaultsValue(true));
}

// Saved copies of kinds the tool never keeps were not written by us (an edited or damaged
// preferences file): written back, the tool's location would become a Boolean. The tool's own
// values are saved again instead, and come back exactly as they were.
TEST_F(SystemScreenshotTakeoverTest, SavedCopiesOfTheWrongKindAreNeverWrittenIntoTheTool) {
  struct Row {
    const char* what;
    std::optional<DefaultsValue> savedLocation;
    std::optional<DefaultsValue> savedThumbnail;
  };
  const std::vector<Row> rows{
      {"a Boolean location, no thumbnail", DefaultsValue(true), std::nullopt},
      {"a number location", DefaultsValue(3.0), DefaultsValue(false)},
      {"a text thumbnail", DefaultsValue(std::string("~/Old")), DefaultsValue(std::string("yes"))},
      {"a list for both", DefaultsValue(std::vector<std::string>{"a"}),
       DefaultsValue(std::vector<std::string>{"b"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim().systemLog().clear();
    setTool("location", std::string("~/Pictures/Shots"));
    setTool("show-thumbnail", true);
    defaults().set(kSaved, true);
    for (const auto& [key, value] : {std::pair{kOriginalLocation, row.savedLocation},
                                     std::pair{kOriginalThumbnail, row.savedThumbnail}}) {
      if (value)
        defaults().set(key, *value);
      else
        defaults().remove(key);
    }

    ASSERT_TRUE(takeover.activate());
    EXPECT_EQ(tool("location"), DefaultsValue(privateFolder().string()));
    EXPECT_EQ(defaults().value(kOriginalLocation), DefaultsValue(std::string("~/Pictures/Shots")));
    EXPECT_EQ(defaults().value(kOriginalThumbnail), DefaultsValue(true));
    EXPECT_EQ(diagnosticLines(sim().systemLog()),
              std::vector<std::string>{"the saved screenshot tool settings are not of the kinds "
                                       "the tool keeps; they are saved again from the tool's own"});
    takeover.restore();
    EXPECT_EQ(tool("location"), DefaultsValue(std::string("~/Pictures/Shots")));
    EXPECT_EQ(tool("show-thumbnail"), DefaultsValue(true));
  }

  // Spoiled while the takeover is in force: nothing of it is written back; the tool keeps its
  // thumbnail switch as it stands, and our folder as its location goes.
  takeover.activate();
  defaults().set(kOriginalLocation, true);
  defaults().set(kOriginalThumbnail, 1.0);
  takeover.restore();
  EXPECT_EQ(tool("location"), std::nullopt);
  EXPECT_EQ(tool("show-thumbnail"), DefaultsValue(false));
}

TEST_F(SystemScreenshotTakeoverTest, AfterACrashTheNextLaunchStillPutsBackTheUsersValues) {
  setTool("location", std::string("~/Pictures/Shots"));
  takeover.activate();
  writeFile(privateFolder() / "Screenshot left by the crashed run.png");
  setDate(privateFolder() / "Screenshot left by the crashed run.png", secondsAgo(30));
  // The process dies here: nothing is put back. The next launch reads the preferences file.
  sim::SimUserDefaults relaunched(sim().defaults().file(), sim().systemLog());
  ASSERT_EQ(relaunched.value("location", kTool), DefaultsValue(privateFolder().string()));
  ASSERT_TRUE(relaunched.flag(kSaved));
  // The captures folder still defaults to the user's own screenshot folder.
  EXPECT_EQ(SystemScreenshotLocation(relaunched, sim().locations()).original(),
            sim().locations().homeFolder() / "Pictures" / "Shots");

  SystemScreenshotTakeover next(relaunched, sim().clock(), sim().locations(), sim().systemLog());
  EXPECT_TRUE(next.activate());
  EXPECT_EQ(relaunched.value(kOriginalLocation), DefaultsValue(std::string("~/Pictures/Shots")));
  // What the crashed run's tool wrote stays to be offered back, and goes by age only.
  const auto left = next.leftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().file, privateFolder() / "Screenshot left by the crashed run.png");
  EXPECT_EQ(left.front().modified, secondsAgo(30));

  next.restore();
  EXPECT_EQ(relaunched.value("location", kTool), DefaultsValue(std::string("~/Pictures/Shots")));
  EXPECT_FALSE(relaunched.value("show-thumbnail", kTool));
  EXPECT_FALSE(relaunched.value(kSaved));
}

// Hidden files are a write that a kill stopped at its temporary name; they are told apart, with
// the number of names each file has, so the one that reached its visible name is known.
TEST_F(SystemScreenshotTakeoverTest, LeftoversAreTheFilesOldestFirstTheHiddenOnesMarked) {
  fs::create_directories(privateFolder() / "a folder");
  writeFile(privateFolder() / ".hidden.png");
  writeFile(privateFolder() / "newer.png");
  writeFile(privateFolder() / "older.png");
  fs::create_hard_link(privateFolder() / "older.png", privateFolder() / ".older.tmp");
  setDate(privateFolder() / ".hidden.png", secondsAgo(20));
  setDate(privateFolder() / "newer.png", secondsAgo(5));
  setDate(privateFolder() / "older.png", secondsAgo(50));
  const auto left = takeover.leftovers();
  struct Row {
    const char* name;
    bool hidden;
    std::uint64_t links;
  };
  const std::vector<Row> expected{{".older.tmp", true, 2},
                                  {"older.png", false, 2},
                                  {".hidden.png", true, 1},
                                  {"newer.png", false, 1}};
  ASSERT_EQ(left.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(left[i].file, privateFolder() / expected[i].name);
    EXPECT_EQ(left[i].hidden, expected[i].hidden);
    EXPECT_EQ(left[i].links, expected[i].links);
  }
}

TEST_F(SystemScreenshotTakeoverTest, APrivateFolderPathHeldByAFileIsNeverGivenToTheTool) {
  struct Row {
    const char* name;
    bool inForceBefore;
  };
  for (const Row row : {Row{"first launch", false}, Row{"after a crash", true}}) {
    SCOPED_TRACE(row.name);
    setTool("location", std::string("~/Pictures/Shots"));
    setTool("show-thumbnail", std::nullopt);
    if (row.inForceBefore) {
      ASSERT_TRUE(takeover.activate());
    }
    fs::remove_all(privateFolder());
    writeFile(privateFolder(), "a file where the folder belongs");
    const std::size_t linesBefore = logLines().size();

    EXPECT_FALSE(takeover.activate());
    EXPECT_EQ(tool("location"), DefaultsValue(std::string("~/Pictures/Shots")));
    EXPECT_EQ(tool("show-thumbnail"), std::nullopt);
    EXPECT_FALSE(defaults().value(kSaved));
    EXPECT_EQ(fs::status(privateFolder()).type(), fs::file_type::regular);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), "the private captures folder " + privateFolder().string() +
                                " is not a folder; the screenshot tool keeps the user's settings");
    fs::remove(privateFolder());
  }
}

TEST_F(SystemScreenshotTakeoverTest, RestoreWithNothingSavedTouchesNothing) {
  setTool("location", std::string("/Volumes/Work/Shots"));
  setTool("show-thumbnail", false);
  writeFile(privateFolder() / "a.png");
  takeover.restore();
  EXPECT_EQ(tool("location"), DefaultsValue(std::string("/Volumes/Work/Shots")));
  EXPECT_EQ(tool("show-thumbnail"), DefaultsValue(false));
  EXPECT_EQ(namesIn(privateFolder()), std::set<std::string>{"a.png"});
}

TEST_F(SystemScreenshotTakeoverTest, TheOldEnabledKeyGoesOnTheFirstActivation) {
  defaults().set(SystemScreenshotTakeover::kLegacyEnabledKey, true);
  takeover.activate();
  EXPECT_FALSE(defaults().value(SystemScreenshotTakeover::kLegacyEnabledKey));
}

// When the record of an earlier takeover is gone while the tool still points at our folder,
// that folder is not the user's choice: handing it back would send their own screenshots into
// the folder that the next activation empties.
TEST_F(SystemScreenshotTakeoverTest, OurOwnFolderIsNeverHandedBackAsTheUsersLocation) {
  const std::string home = sim().locations().homeFolder().string();
  const std::vector<std::string> spellings{privateFolder().string(), privateFolder().string() + "/",
                                           "~/Library/Application Support/Moxel Dazuvu/Captures",
                                           privateFolder().string() + "/../Captures/inner"};
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    setTool("location", spelling);
    takeover.activate();
    EXPECT_FALSE(defaults().value(kOriginalLocation));
    takeover.restore();
    EXPECT_FALSE(tool("location"));
  }
  // A saved value of that kind, whoever wrote it, is not put back either.
  takeover.activate();
  defaults().set(kOriginalLocation, privateFolder().string());
  takeover.restore();
  EXPECT_FALSE(tool("location"));
}

TEST_F(SystemScreenshotTakeoverTest, TheToolWritesIntoThePrivateFolderOnlyWhileTakenOver) {
  takeover.activate();
  press(key_code::digit3);
  sim().scheduler().advance(1);
  ASSERT_FALSE(sim().screenshotTool().runs().empty());
  const auto& during = sim().screenshotTool().runs().back();
  ASSERT_EQ(during.files.size(), 1u);
  EXPECT_EQ(during.files.front().parent_path(), privateFolder());
  // No thumbnail, so the file is there at once.
  EXPECT_FALSE(sim().screenshotTool().thumbnailWindow());

  // As the session of ours that took the shot claims it.
  takeover.claimWrittenBetween(secondsAgo(60), now());
  takeover.restore();
  EXPECT_TRUE(namesIn(privateFolder()).empty());
  press(key_code::digit3);
  sim().scheduler().advance(10);
  const auto& after = sim().screenshotTool().runs().back();
  ASSERT_EQ(after.files.size(), 1u);
  EXPECT_EQ(after.files.front().parent_path(), sim().locations().desktopFolder());
}

TEST_F(SystemScreenshotTakeoverTest, ThePurgeGoesByAge) {
  struct Row {
    const char* name;
    double ageSeconds;
    bool goesAtOneSecond;
  };
  const std::vector<Row> rows{{"half a second.png", 0.5, false}, {"just under.png", 0.999, false},
                              {"exactly one.png", 1.0, true},    {"older.png", 1.5, true},
                              {"a day.png", 86400, true},        {"future.png", -10, false},
                              {"held a day.png", 86400, false}};
  fs::create_directories(privateFolder());
  for (const Row& row : rows) {
    writeFile(privateFolder() / row.name);
    setDate(privateFolder() / row.name, secondsAgo(row.ageSeconds));
  }
  // Every one of them the tool wrote for a session of ours that took its shot.
  takeover.claimWrittenBetween(secondsAgo(86400), secondsAgo(-10));
  // A file that a card refers to stays however old; one of that name elsewhere is no reason.
  const std::vector<fs::path> inUse{privateFolder() / "held a day.png",
                                    sim().locations().homeFolder() / "a day.png"};
  takeover.purge(1.0, inUse);
  std::set<std::string> kept;
  for (const Row& row : rows)
    if (!row.goesAtOneSecond) kept.insert(row.name);
  EXPECT_EQ(namesIn(privateFolder()), kept);

  // At 0, everything that is not dated in the future goes, unless it is held.
  takeover.purge(0, inUse);
  EXPECT_EQ(namesIn(privateFolder()), (std::set<std::string>{"future.png", "held a day.png"}));
  takeover.purge(0);
  EXPECT_EQ(namesIn(privateFolder()), std::set<std::string>{"future.png"});
}

// The sweep deletes only what the application answers for: its own files of the cards, the
// tool's files of sessions that took their shot, and the files the leftovers looked at. Any
// other file of the tool's is a shot of the user's, handed on and never removed.
TEST_F(SystemScreenshotTakeoverTest, ThePurgeHandsTheUsersShotsOnInsteadOfDeletingThem) {
  struct Row {
    const char* name;
    double ageSeconds;
    bool usersShot;
  };
  const std::vector<Row> rows{
      {"a session's.png", 5, false},        {"the session's last.png", 2, false},
      {"looked at.png", 600, false},        {"Capture 0A1B.png", 600, false},
      {".screencapture-Xy12", 600, false},  {"before the session.png", 12.5, true},
      {"after the session.png", 1.5, true}, {"long before.png", 3600, true},
  };
  for (const Row& row : rows) {
    writeFile(privateFolder() / row.name);
    setDate(privateFolder() / row.name, secondsAgo(row.ageSeconds));
  }
  takeover.claimWrittenBetween(secondsAgo(12), secondsAgo(2));
  takeover.claimFile(privateFolder() / "looked at.png");
  // A name elsewhere is no claim.
  takeover.claimFile(sim().locations().homeFolder() / "long before.png");

  // Without anyone to hand them to, the user's shots stay where they are.
  takeover.purge(1.0);
  std::set<std::string> users;
  for (const Row& row : rows)
    if (row.usersShot) users.insert(row.name);
  EXPECT_EQ(namesIn(privateFolder()), users);

  std::vector<std::pair<fs::path, Date>> handed;
  takeover.keepUsersShot = [&handed](const fs::path& file, Date modified) {
    handed.emplace_back(file, modified);
  };
  takeover.purge(0);
  std::set<std::string> handedNames;
  for (const auto& [file, modified] : handed) {
    handedNames.insert(file.filename().string());
    EXPECT_EQ(file.parent_path(), privateFolder());
  }
  EXPECT_EQ(handedNames, users);
  EXPECT_EQ(namesIn(privateFolder()), users);
}

TEST_F(SystemScreenshotTakeoverTest, ThePurgeTakesHiddenEntriesAndFoldersWithTheirContents) {
  writeFile(privateFolder() / ".hidden");
  writeFile(privateFolder() / "folder" / "inner" / "deep.png");
  writeFile(privateFolder() / "folder" / ".also hidden");
  for (const fs::path& path :
       {privateFolder() / ".hidden", privateFolder() / "folder",
        privateFolder() / "folder" / "inner", privateFolder() / "folder" / "inner" / "deep.png"}) {
    setDate(path, secondsAgo(5));
  }
  takeover.purge(1.0);
  EXPECT_TRUE(namesIn(privateFolder()).empty());
  EXPECT_TRUE(fs::is_directory(privateFolder()));
}

TEST_F(SystemScreenshotTakeoverTest, ThePurgeNeverFollowsALinkOutOfThePrivateFolder) {
  const fs::path outside = sim().locations().homeFolder() / "Documents";
  writeFile(outside / "thesis.txt", "years of work");
  writeFile(outside / "drafts" / "chapter.txt", "more work");
  fs::create_directories(privateFolder() / "nested");
  fs::create_symlink(outside / "thesis.txt", privateFolder() / "link to a file");
  fs::create_directory_symlink(outside, privateFolder() / "link to a folder");
  fs::create_directory_symlink(outside / "drafts", privateFolder() / "nested" / "link inside");
  fs::create_symlink(outside / "gone", privateFolder() / "dangling");
  for (const auto& entry : fs::recursive_directory_iterator(privateFolder()))
    setDate(entry.path(), secondsAgo(60));

  takeover.purge(0);
  EXPECT_TRUE(namesIn(privateFolder()).empty());
  EXPECT_EQ(readFile(outside / "thesis.txt"), "years of work");
  EXPECT_EQ(readFile(outside / "drafts" / "chapter.txt"), "more work");
}

TEST_F(SystemScreenshotTakeoverTest, APrivateFolderThatIsALinkIsNotSwept) {
  const fs::path outside = sim().locations().homeFolder() / "Pictures" / "Holiday";
  writeFile(outside / "beach.png");
  setDate(outside / "beach.png", secondsAgo(3600));
  fs::create_directories(privateFolder().parent_path());
  fs::create_directory_symlink(outside, privateFolder());

  takeover.purge(0);
  EXPECT_TRUE(fs::exists(outside / "beach.png"));
  takeover.activate();
  EXPECT_TRUE(fs::exists(outside / "beach.png"));
}

TEST_F(SystemScreenshotTakeoverTest, APurgeOfAMissingFolderDoesNothing) {
  takeover.purge(0);
  EXPECT_FALSE(fs::exists(privateFolder()));
}

}  // namespace
}  // namespace moxel
