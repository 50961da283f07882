// Recordings when the application is killed in the middle of one or at the end of one, when the
// disk fills while one runs, and when one cannot start: the movie is kept with what was
// recorded, under its own name, offered back through Restore, and nothing stays hidden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "app/host/status_menu.h"
#include "core/key_codes.h"
#include "support/files.h"
#include "support/movie_facts.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using Halt = sim::FfmpegMovies::Halt;

class RecordingCrashRecoveryTest : public AppRestartTest {
 protected:
  RecordingCrashRecoveryTest() {
    // A small display keeps each movie frame cheap.
    config.desktop.primaryDisplayBounds = {0, 0, 160, 100};
    config.desktop.primaryDisplayScale = 1;
  }

  // ⌘⇧6, which starts a recording or stops the one running.
  void toggleRecording() {
    sim::SimInput& input = sim().desktop().input();
    input.keyDown(key_code::digit6, modifier::command | modifier::shift);
    input.keyUp(key_code::digit6, modifier::command | modifier::shift);
    run(0.1);
  }
  fs::path desktop() { return home() / "Desktop"; }
  // The movies a user sees on the Desktop, and what is hidden there.
  std::vector<fs::path> movies() {
    std::vector<fs::path> found;
    for (const auto& name : namesIn(desktop()))
      if (name.ends_with(".mov") && !name.starts_with('.')) found.push_back(desktop() / name);
    return found;
  }
  std::set<std::string> hidden() {
    std::set<std::string> found;
    for (const auto& name : namesIn(desktop()))
      if (name.starts_with('.')) found.insert(name);
    return found;
  }
  bool logged(const std::string& line) {
    for (const auto& written : logLines())
      if (written == line) return true;
    return false;
  }
  // "Restore Last Screenshot" brings the movie back as a card.
  void expectRestoredAsACard(const fs::path& movie, double seconds) {
    ASSERT_EQ(sim().applicationShell().choose({StatusMenu::kRestore}),
              sim::SimApplicationShell::Choice::chosen);
    run(1);
    const auto held = app().carried();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().movie(), movie);
    ASSERT_TRUE(held.front().duration());
    EXPECT_NEAR(*held.front().duration(), seconds, 0.05);
    EXPECT_GT(held.front().image().width(), 0);
  }
};

TEST_F(RecordingCrashRecoveryTest, AMovieKilledWhileRecordingIsKeptUpToItsLastPieceAndOffered) {
  start();
  toggleRecording();
  run(4.5);
  // Killed while recording: the movie is hidden under its temporary name, and holds what was
  // handed to the disk.
  ASSERT_TRUE(movies().empty());
  ASSERT_EQ(hidden().size(), 1u);
  kill();

  start();
  const auto kept = movies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept.front().filename().string().starts_with("Screen Recording 2026-01-05 at "));
  EXPECT_TRUE(hidden().empty());
  EXPECT_TRUE(
      logged("recording left by an earlier run, kept for Restore: " + kept.front().string()));
  // Two whole pieces of two seconds each; the piece being gathered at the kill is gone.
  const auto facts = test::readMovieFacts(kept.front());
  EXPECT_EQ(facts.codec, "h264");
  EXPECT_EQ(facts.pts.size(), 240u);
  EXPECT_TRUE(platform().movies.frame(kept.front(), 3.9, 160));
  expectRestoredAsACard(kept.front(), 4);

  // Kept, the movie is the user's: a later start finds nothing left to recover.
  kill();
  start();
  EXPECT_EQ(movies(), kept);
  EXPECT_TRUE(hidden().empty());
}

// Killed at the end of a recording, as the finished movie is linked into place: before the link
// it is only under its temporary name, after it under both.
TEST_F(RecordingCrashRecoveryTest, AMovieKilledAtItsFinalLinkIsKeptOnceAndOffered) {
  for (const Halt halt : {Halt::beforeFinalLink, Halt::afterFinalLink}) {
    SCOPED_TRACE(int(halt));
    std::error_code ignored;
    fs::remove_all(desktop(), ignored);
    start();
    sim().movies().haltNextFinish(halt);
    toggleRecording();
    run(1);
    toggleRecording();
    run(0.5);
    kill();

    start();
    const auto kept = movies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(hidden().empty());
    EXPECT_TRUE(
        logged("recording left by an earlier run, kept for Restore: " + kept.front().string()));
    // The whole recording, from the shortcut to the shortcut, at 60 frames a second.
    const auto facts = test::readMovieFacts(kept.front());
    EXPECT_NEAR(double(facts.pts.size()), 1.1 * 60, 2);
    expectRestoredAsACard(kept.front(), facts.pts.size() / 60.0);
    kill();
  }
}

// A partial whose own name was taken meanwhile takes the next free name; one that holds
// nothing that plays goes to the Trash. Both are logged, and nothing of the user's is replaced.
TEST_F(RecordingCrashRecoveryTest, ALeftMovieNeverReplacesAFileAndAnEmptyOneGoesToTheTrash) {
  start();
  toggleRecording();
  run(2.5);
  const auto left = platform().movies.unfinishedMovies(desktop());
  ASSERT_EQ(left.size(), 1u);
  const fs::path name = left.front().destination.filename();
  kill();
  std::ofstream(desktop() / name) << "the user's own file of that name";
  std::ofstream(desktop() / ".Screen Recording x.mov.17.partial") << "not a movie";

  start();
  EXPECT_EQ(readFile(desktop() / name), "the user's own file of that name");
  EXPECT_TRUE(hidden().empty());
  std::vector<fs::path> recovered;
  for (const auto& movie : movies())
    if (movie.filename() != name) recovered.push_back(movie);
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(test::readMovieFacts(recovered.front()).pts.size(), 120u);
  EXPECT_TRUE(
      logged("recording left by an earlier run, kept for Restore: " + recovered.front().string()));
  EXPECT_TRUE(
      logged("recording left by an earlier run holds nothing that plays, moved to the Trash: " +
             (desktop() / ".Screen Recording x.mov.17.partial").string()));
  EXPECT_EQ(readFile(home() / ".Trash" / ".Screen Recording x.mov.17.partial"), "not a movie");
}

// Recovering a file needs no permission: a movie a kill left is put in place as the application
// starts, though neither Accessibility nor Screen Recording is granted yet, and so is one whose
// temporary name stands for a hidden one.
TEST_F(RecordingCrashRecoveryTest,
       LeftMoviesAreRecoveredAtStartUnderVisibleNamesWithoutPermissions) {
  start();
  toggleRecording();
  run(2.5);
  const auto left = platform().movies.unfinishedMovies(desktop());
  ASSERT_EQ(left.size(), 1u);
  kill();
  // A second movie whose temporary name stands for "..mov".
  fs::copy_file(left.front().file, desktop() / "...mov.5.partial");

  start(60, [this] {
    sim().permissions().setAccessibilityTrusted(false);
    sim().permissions().setScreenCaptureAccess(false);
  });
  EXPECT_FALSE(platform().permissions.isAccessibilityTrusted());
  EXPECT_TRUE(hidden().empty());
  const auto kept = movies();
  ASSERT_EQ(kept.size(), 2u);
  for (const fs::path& movie : kept) {
    EXPECT_TRUE(movie.filename().string().starts_with("Screen Recording 2026-01-05 at ")) << movie;
    EXPECT_EQ(test::readMovieFacts(movie).pts.size(), 120u);
    EXPECT_TRUE(logged("recording left by an earlier run, kept for Restore: " + movie.string()));
  }
}

TEST_F(RecordingCrashRecoveryTest, AFullDiskStopsTheRecordingAndKeepsWhatWasWritten) {
  start();
  sim().movies().fillDiskAfterPieces(1);
  toggleRecording();
  run(4.5);
  const auto kept = movies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(hidden().empty());
  EXPECT_EQ(test::readMovieFacts(kept.front()).pts.size(), 120u);
  EXPECT_TRUE(logged("recording stopped: disk full; what was recorded until then is kept: " +
                     kept.front().string()));
  // The movie comes as a card, and the hint says why it is short.
  const auto held = app().carried();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.front().movie(), kept.front());
  EXPECT_EQ(app().state().hint(), "recording stopped: disk full");

  // The recording is over: the shortcut starts a new one.
  toggleRecording();
  run(0.5);
  toggleRecording();
  run(0.5);
  EXPECT_EQ(movies().size(), 2u);
}

TEST_F(RecordingCrashRecoveryTest, ARecordingThatCannotStartSaysSoWithNoCardHeld) {
  start();
  // The captures folder went away and a file took its place.
  fs::remove_all(desktop());
  std::ofstream(desktop()) << "not a folder";
  toggleRecording();
  run(0.5);
  EXPECT_EQ(app().state().hint(), "recording couldn't start");
  EXPECT_TRUE(app().state().hintIsNotice());
  EXPECT_TRUE(app().carried().empty());
  bool said = false;
  for (const auto& line : logLines())
    said =
        said || line.starts_with("recording failed to start: can't write in " + desktop().string());
  EXPECT_TRUE(said);
  // The notice goes as any hint does.
  run(3);
  EXPECT_EQ(app().state().hint(), std::nullopt);
}

}  // namespace
}  // namespace moxel
