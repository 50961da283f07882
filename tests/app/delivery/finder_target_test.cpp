// Delivering cards into a folder: which folder a double-click means, the dated and numbered
// names, and that a save or copy never replaces anything already in the folder.
#include "app/delivery/finder_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kFinderTolerance = 1e-6;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Image finderTestImage(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | std::uint32_t(i * 97);
  return Image(width, height, std::move(pixels));
}

class FinderTargetTest : public SimDesktopTest {
 protected:
  FinderTargetTest() { fs::create_directories(folder); }

  // A capture at 3:04:05 in the afternoon of 2 January 2025, in the user's time zone.
  HeldScreenshot card(Image image = finderTestImage(40, 20), double scale = 2) {
    const Date at = dateFromCivil({2025, 1, 2, 15, 4, 5, 0},
                                  platform().clock.utcOffset(platform().clock.now()));
    return HeldScreenshot(platform().random.uuid(), std::move(image), scale, at, false, 0,
                          std::nullopt, std::nullopt);
  }
  HeldScreenshot movieCard(const fs::path& movie) {
    return HeldScreenshot(platform().random.uuid(), finderTestImage(4, 4), 1,
                          platform().clock.now(), false, 0, movie, 3.0);
  }

  // An element inside a Finder window, and one of an application that has no window.
  AccessibilityElement finderWindowElement() {
    return desk.app("com.apple.finder", "Finder")
        .window({0, 0, 800, 600}, "Projects")
        .add("AXOutline", {0, 40, 800, 560})
        .element();
  }

  std::size_t scriptRuns() { return sim().appleScript().runs().size(); }

  sim::SimDesktopBuilder desk{sim().desktop()};
  Finder finder{platform().appleScript, platform().systemLog};
  FinderTarget target{finder,
                      platform().accessibility,
                      platform().locations,
                      platform().clock,
                      platform().random,
                      platform().imageCodec,
                      platform().systemLog};
  fs::path folder = sim().locations().homeFolder() / "Drop";
  fs::path desktop = sim().locations().desktopFolder();
};

TEST_F(FinderTargetTest, ScreenshotNamesFollowTheCaptureTimeOnATwelveHourClock) {
  struct Row {
    CivilTime at;
    long long number;
    std::string name;
  };
  const std::vector<Row> rows{
      {{2025, 1, 2, 15, 4, 5, 0}, 1, "Screenshot 2025-01-02 at 3.04.05 PM.png"},
      {{2025, 1, 2, 15, 4, 5, 0}, 2, "Screenshot 2025-01-02 at 3.04.05 PM (2).png"},
      {{2025, 12, 31, 0, 0, 9, 0}, 1, "Screenshot 2025-12-31 at 12.00.09 AM.png"},
      {{2025, 6, 1, 12, 30, 0, 0}, 11, "Screenshot 2025-06-01 at 12.30.00 PM (11).png"},
      {{2025, 6, 1, 9, 59, 59, 0}, 1, "Screenshot 2025-06-01 at 9.59.59 AM.png"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FinderTarget::screenshotFileName(row.at, row.number), row.name);
  }
}

TEST_F(FinderTargetTest, CopiedNamesNumberBeforeTheExtension) {
  struct Row {
    fs::path file;
    long long number;
    std::string name;
  };
  const std::vector<Row> rows{
      {"/a/Recording.mov", 1, "Recording.mov"},
      {"/a/Recording.mov", 2, "Recording (2).mov"},
      {"/a/archive.tar.gz", 3, "archive.tar (3).gz"},
      {"/a/README", 2, "README (2)"},
      {"/a/.hidden", 2, ".hidden (2)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FinderTarget::copiedFileName(row.file, row.number), row.name) << row.file;
  }
}

TEST_F(FinderTargetTest, WithoutAWindowTheDesktopIsUsedWithoutAskingTheFinder) {
  EXPECT_EQ(target.folder(std::nullopt), desktop);
  const auto windowless = desk.app("com.example.Tool", "Tool").applicationElement().add("AXGroup");
  EXPECT_EQ(target.folder(windowless.element()), desktop);
  EXPECT_EQ(scriptRuns(), 0u);
}

TEST_F(FinderTargetTest, TheFinderNamesTheFolderOfItsWindow) {
  sim().appleScript().finder().insertionLocation = folder;
  EXPECT_EQ(fs::path(target.folder(finderWindowElement())), fs::path(folder.string() + "/"));
  ASSERT_EQ(scriptRuns(), 1u);
  EXPECT_EQ(sim().appleScript().runs()[0].source, FinderTarget::insertionLocationScript);
}

TEST_F(FinderTargetTest, AnAnswerThatIsNoFolderMovesOnToTheFrontWindowThenTheDesktop) {
  const auto element = finderWindowElement();
  writeFile(folder / "notes.txt", "x");
  sim().appleScript().finder().insertionLocation = folder / "notes.txt";
  sim().appleScript().finder().frontWindowTarget = folder;
  EXPECT_EQ(target.folder(element), fs::path(folder.string() + "/"));
  EXPECT_EQ(scriptRuns(), 2u);

  sim().appleScript().finder().insertionLocation = folder / "gone";
  sim().appleScript().finder().frontWindowTarget.reset();
  EXPECT_EQ(target.folder(element), desktop);
  EXPECT_THAT(sim().systemLog().lines(),
              ElementsAre("[MoxelCursor] AppleScript error: Finder got an error: Can’t get Finder "
                          "window 1. (-1728)"));

  sim().appleScript().finder().failure = AppleScriptError{"Finder is not responding.", -600};
  EXPECT_EQ(target.folder(element), desktop);
  EXPECT_EQ(sim().systemLog().lines().size(), 3u);
}

TEST_F(FinderTargetTest, ASlowFinderHoldsTheMainQueueUntilItAnswers) {
  const auto element = finderWindowElement();
  sim().appleScript().finder().insertionLocation = folder;
  sim().appleScript().finder().delaySeconds = 0.7;
  const double start = platform().clock.monotonicSeconds();
  EXPECT_EQ(target.folder(element), fs::path(folder.string() + "/"));
  EXPECT_NEAR(platform().clock.monotonicSeconds() - start, 0.7, kFinderTolerance);
}

TEST_F(FinderTargetTest, SavingTheSameCardTwiceGivesTheNextNumber) {
  const auto shot = card();
  const auto first = target.save(shot, folder);
  const auto second = target.save(shot, folder);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), "Screenshot 2025-01-02 at 3.04.05 PM.png");
  EXPECT_EQ(second->filename(), "Screenshot 2025-01-02 at 3.04.05 PM (2).png");
  EXPECT_THAT(namesIn(folder), ElementsAre("Screenshot 2025-01-02 at 3.04.05 PM (2).png",
                                           "Screenshot 2025-01-02 at 3.04.05 PM.png"))
      << "no temporary file is left behind";

  // The file is the card's PNG, at the card's point size.
  const std::string data = readFile(*first);
  const auto decoded = platform().imageCodec.decode(Bytes(data.begin(), data.end()));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->pointWidth, 20);
  EXPECT_EQ(decoded->pointHeight, 10);
  EXPECT_THAT(sim().systemLog().lines(), IsEmpty());
}

TEST_F(FinderTargetTest, NothingAlreadyAtAChosenNameIsEverReplaced) {
  // A file, a folder and a dangling link hold the first three names. The link is what a look
  // for an existing file misses and an atomic write would replace.
  const std::string base = "Screenshot 2025-01-02 at 3.04.05 PM";
  writeFile(folder / (base + ".png"), "the user's own file");
  fs::create_directory(folder / (base + " (2).png"));
  fs::create_symlink(folder / "nowhere.png", folder / (base + " (3).png"));

  const auto saved = target.save(card(), folder);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->filename(), base + " (4).png");
  EXPECT_EQ(readFile(folder / (base + ".png")), "the user's own file");
  EXPECT_TRUE(fs::is_directory(folder / (base + " (2).png")));
  EXPECT_TRUE(fs::is_symlink(folder / (base + " (3).png")));
  EXPECT_FALSE(fs::exists(folder / "nowhere.png"));
  EXPECT_EQ(namesIn(folder).size(), 4u);
}

TEST_F(FinderTargetTest, ACardWithoutPNGWritesNothingAndSaysNothing) {
  EXPECT_EQ(target.save(card(Image()), folder), std::nullopt);
  EXPECT_THAT(namesIn(folder), IsEmpty());
  EXPECT_THAT(sim().systemLog().lines(), IsEmpty());
}

TEST_F(FinderTargetTest, AFolderThatCannotTakeTheFileIsLogged) {
  const fs::path missing = folder / "missing";
  EXPECT_EQ(target.save(card(), missing), std::nullopt);
  EXPECT_FALSE(fs::exists(missing));
  ASSERT_EQ(sim().systemLog().lines().size(), 1u);
  EXPECT_THAT(sim().systemLog().lines()[0], ::testing::StartsWith("[MoxelCursor] save failed: "));
}

TEST_F(FinderTargetTest, AMovieIsCopiedUnlessItIsAlreadyThere) {
  const fs::path movies = sim().locations().homeFolder() / "Movies";
  fs::create_directories(movies);
  const fs::path movie = movies / "Recording.mov";
  writeFile(movie, "movie bytes");

  EXPECT_EQ(target.save(movieCard(movie), movies), movie);
  EXPECT_EQ(target.save(movieCard(movie), movies / "." / ""), movie);
  EXPECT_EQ(namesIn(movies).size(), 1u);

  writeFile(folder / "Recording.mov", "someone else's movie");
  const auto copied = target.save(movieCard(movie), folder);
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(copied->filename(), "Recording (2).mov");
  EXPECT_EQ(readFile(*copied), "movie bytes");
  EXPECT_EQ(readFile(folder / "Recording.mov"), "someone else's movie");
  EXPECT_THAT(namesIn(folder), ElementsAre("Recording (2).mov", "Recording.mov"));
}

// A disk that fills up part way through a movie's copy: the log says so in the system's words,
// and nothing is left in the folder. The disk is a small tmpfs mounted over the folder in a
// mount namespace of a child process; where the system grants no such namespace (a test run
// without the privilege), there is no full disk to copy onto.
TEST_F(FinderTargetTest, AMovieCopyOnAFullDiskSaysTheDiskIsFull) {
  const fs::path movie = folder / "Recording.mov";
  writeFile(movie, std::string(256 * 1024, 'm'));
  const fs::path full = sim().locations().homeFolder() / "Full";
  fs::create_directories(full);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    std::string answer = "no full disk here";
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") == 0) {
      answer = target.copy(movie, full) ? std::string("copied") : sim().systemLog().lines().back();
      for (const std::string& name : namesIn(full)) answer += "; left " + name;
    }
    const ssize_t written = ::write(report[1], answer.data(), answer.size());
    ::_exit(written == ssize_t(answer.size()) ? 0 : 1);
  }
  ::close(report[1]);
  std::string answer;
  char buffer[1024];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, std::size_t(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (answer == "no full disk here") GTEST_SKIP() << "no mount namespace for a small disk";
  EXPECT_EQ(answer, "[MoxelCursor] copy failed: No space left on device (" + movie.string() + ")");
}

TEST_F(FinderTargetTest, AMissingMovieIsLoggedAsACopyFailure) {
  EXPECT_EQ(target.copy(folder / "gone.mov", desktop), std::nullopt);
  ASSERT_EQ(sim().systemLog().lines().size(), 1u);
  EXPECT_THAT(sim().systemLog().lines()[0], ::testing::StartsWith("[MoxelCursor] copy failed: "));
  EXPECT_THAT(namesIn(desktop), IsEmpty());
}

}  // namespace
}  // namespace moxel
