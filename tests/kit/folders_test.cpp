// Kept screenshots and recordings are named by their capture time; two captures in one second
// must never share a file, and what the settings show of a folder must name the right one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes.h"
#include "kit/folders.h"
#include "platform/sim/desktop/sim_folder_chooser.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

struct FoldersTest : ::testing::Test {
  test::TemporaryFolder home;
  test::FakeLocations locations{home.path()};
  test::FakeClock clock;
  test::FakeWorkspace workspace;
  sim::SimFolderChooser chooser;
  Folders folders{clock, workspace, chooser, locations};

  fs::path captures() const { return home.path() / "Captures"; }
  void SetUp() override { fs::create_directories(captures()); }

  // 5 January 2026, 14:03:07 in the user's zone.
  Date fifthOfJanuary() const { return dateFromCivil({2026, 1, 5, 14, 3, 7, 0}, clock.offset); }
};

TEST(CaptureFileName, FollowsTheDatedPattern) {
  struct Case {
    const char* base;
    const char* ext;
    CivilTime at;
    long long number;
    const char* name;
  };
  const Case cases[] = {
      {"Screenshot", "png", {2026, 1, 5, 14, 3, 7, 0}, 1, "Screenshot 2026-01-05 at 14.03.07.png"},
      {"Screenshot",
       "png",
       {2026, 1, 5, 14, 3, 7, 0},
       2,
       "Screenshot 2026-01-05 at 14.03.07 2.png"},
      {"Screenshot",
       "png",
       {2026, 1, 5, 14, 3, 7, 999999},
       12,
       "Screenshot 2026-01-05 at 14.03.07 12.png"},
      {"Screen Recording",
       "mov",
       {2026, 3, 1, 0, 5, 9, 0},
       1,
       "Screen Recording 2026-03-01 at 00.05.09.mov"},
      {"Screenshot",
       "png",
       {2026, 12, 31, 23, 59, 59, 0},
       1,
       "Screenshot 2026-12-31 at 23.59.59.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Folders::captureFileName(c.base, c.ext, c.at, c.number), c.name);
  }
}

TEST_F(FoldersTest, NamesTheCaptureInTheUsersTimeZone) {
  // 23:05:09 UTC on 28 February is past midnight an hour east and still evening further west.
  const Date at = dateFromCivil({2026, 2, 28, 23, 5, 9, 0}, seconds{0});
  const std::pair<seconds, const char*> cases[] = {
      {seconds{0}, "Screenshot 2026-02-28 at 23.05.09.png"},
      {hours{1}, "Screenshot 2026-03-01 at 00.05.09.png"},
      {hours{5} + minutes{30}, "Screenshot 2026-03-01 at 04.35.09.png"},
      {-hours{8}, "Screenshot 2026-02-28 at 15.05.09.png"},
  };
  for (const auto& [offset, name] : cases) {
    clock.offset = offset;
    EXPECT_EQ(folders.captureURL("Screenshot", "png", at, captures()), captures() / name);
  }
}

// A finished file written under a hidden name in the folder, as a writer leaves it before
// giving it its name.
fs::path finished(const fs::path& folder, const std::string& text) {
  static int count = 0;
  const fs::path path = folder / (".written-" + std::to_string(++count));
  writeFile(path, text);
  return path;
}

TEST_F(FoldersTest, CapturesInTheSameSecondEachGetANameOfTheirOwn) {
  std::vector<fs::path> placed;
  for (int i = 0; i < 3; ++i) {
    const fs::path written = finished(captures(), "shot " + std::to_string(i));
    std::error_code error;
    auto file =
        folders.placeCaptureFile("Screenshot", "png", fifthOfJanuary(), captures(), written, error);
    ASSERT_TRUE(file) << error.message();
    EXPECT_FALSE(fs::exists(written));
    EXPECT_EQ(contents(*file), "shot " + std::to_string(i));
    placed.push_back(*file);
  }
  EXPECT_EQ(placed, (std::vector<fs::path>{
                        captures() / "Screenshot 2026-01-05 at 14.03.07.png",
                        captures() / "Screenshot 2026-01-05 at 14.03.07 2.png",
                        captures() / "Screenshot 2026-01-05 at 14.03.07 3.png",
                    }));
}

TEST_F(FoldersTest, AnyItemAtTheCandidateCountsAsTaken) {
  const fs::path plain = captures() / "Screenshot 2026-01-05 at 14.03.07.png";
  const fs::path second = captures() / "Screenshot 2026-01-05 at 14.03.07 2.png";
  const fs::path third = captures() / "Screenshot 2026-01-05 at 14.03.07 3.png";
  fs::create_directory(plain);
  // A link to nowhere: writing through it would create a file somewhere else.
  fs::create_symlink(home.path() / "elsewhere.png", second);

  EXPECT_EQ(folders.captureURL("Screenshot", "png", fifthOfJanuary(), captures()), third);
  std::error_code error;
  EXPECT_EQ(folders.placeCaptureFile("Screenshot", "png", fifthOfJanuary(), captures(),
                                     finished(captures(), "x"), error),
            third);
  EXPECT_TRUE(fs::is_directory(plain));
  EXPECT_FALSE(fs::exists(home.path() / "elsewhere.png"));
}

TEST_F(FoldersTest, PlacingNeverReplacesAFileThatAppearedAfterTheNameWasChosen) {
  // Another writer takes the name between the look-up and the write: the race a plain
  // "find a free name, write later" loses.
  const fs::path looked = folders.captureURL("Screenshot", "png", fifthOfJanuary(), captures());
  EXPECT_FALSE(fs::exists(looked));
  writeFile(looked, "the other capture");

  std::error_code error;
  const auto placed = folders.placeCaptureFile("Screenshot", "png", fifthOfJanuary(), captures(),
                                               finished(captures(), "ours"), error);
  ASSERT_TRUE(placed);
  EXPECT_NE(*placed, looked);
  EXPECT_EQ(contents(looked), "the other capture");
  EXPECT_EQ(contents(*placed), "ours");
}

TEST_F(FoldersTest, PlacingFailsWithTheReasonAndLeavesTheWrittenFile) {
  const fs::path written = finished(captures(), "x");
  const fs::path missing = home.path() / "gone";
  std::error_code error;
  EXPECT_FALSE(
      folders.placeCaptureFile("Screenshot", "png", fifthOfJanuary(), missing, written, error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(contents(written), "x");
}

TEST_F(FoldersTest, LookingUpANameCreatesNothing) {
  const fs::path name = folders.captureURL("Screen Recording", "mov", fifthOfJanuary(), captures());
  EXPECT_EQ(name, captures() / "Screen Recording 2026-01-05 at 14.03.07.mov");
  EXPECT_TRUE(fs::is_empty(captures()));
}

TEST_F(FoldersTest, OpenCreatesTheFolderAndShowsIt) {
  const fs::path nested = home.path() / "Pictures" / "My Shots #1";
  folders.open(nested);
  EXPECT_TRUE(fs::is_directory(nested));

  // Failing to create it is no reason not to ask the workspace.
  const fs::path blocked = home.path() / "blocker" / "inside";
  writeFile(home.path() / "blocker", "x");
  folders.open(blocked);

  EXPECT_EQ(workspace.opened, (std::vector<std::string>{
                                  "file://" + home.path().string() + "/Pictures/My%20Shots%20%231/",
                                  "file://" + home.path().string() + "/blocker/inside/"}));
}

TEST(FolderURL, PercentEncodesThePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Users/ann/Desktop", "file:///Users/ann/Desktop/"},
      {"/Users/ann/Desktop/", "file:///Users/ann/Desktop/"},
      {"/Volumes/Shots 100%/a?b", "file:///Volumes/Shots%20100%25/a%3Fb/"},
      {"/Users/ann/Bilder/Größe", "file:///Users/ann/Bilder/Gr%C3%B6%C3%9Fe/"},
  };
  for (const auto& [path, url] : cases) EXPECT_EQ(folderURL(path), url);
}

TEST(DisplayPath, ShortensTheHomeFolderOnlyAtAFolderBoundary) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  };
  const Case cases[] = {
      {"/Users/ann", "/Users/ann", "~"},
      {"/Users/ann/", "/Users/ann", "~"},
      {"/Users/ann/Pictures", "/Users/ann", "~/Pictures"},
      {"/Users/ann/Pictures/Shots/", "/Users/ann", "~/Pictures/Shots"},
      {"/Users/ann/Desktop", "/Users/ann/", "~/Desktop"},
      {"/Users/anna", "/Users/ann", "/Users/anna"},
      {"/Users/anna/Desktop", "/Users/ann", "/Users/anna/Desktop"},
      {"/Users", "/Users/ann", "/Users"},
      {"/Volumes/Shots", "/Users/ann", "/Volumes/Shots"},
      {"/Users/ann/Desktop", "/", "/Users/ann/Desktop"},
      {"/Users/ann/Desktop", "", "/Users/ann/Desktop"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Folders::displayPath(c.path, c.home), c.shown) << c.path << " with home " << c.home;
  }
}

TEST_F(FoldersTest, DisplayPathUsesTheUsersHome) {
  EXPECT_EQ(folders.displayPath(home.path() / "Desktop"), "~/Desktop");
  EXPECT_EQ(folders.displayPath(home.path()), "~");
  EXPECT_EQ(folders.displayPath(home.path().string() + "-other"), home.path().string() + "-other");
}

TEST_F(FoldersTest, ChooseAsksThePanelAndPassesOnTheAnswer) {
  EXPECT_EQ(folders.choose(home.path() / "Desktop", "Choose"), std::nullopt);

  chooser.setAnswer(home.path() / "Pictures");
  EXPECT_EQ(folders.choose(captures(), "Use Folder"), home.path() / "Pictures");

  EXPECT_EQ(chooser.requests(),
            (std::vector<sim::SimFolderChooser::Request>{{home.path() / "Desktop", "Choose"},
                                                         {captures(), "Use Folder"}}));
}

}  // namespace
}  // namespace moxel
