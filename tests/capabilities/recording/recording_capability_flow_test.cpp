// The recording capability end to end on a small simulated display: the shortcut, the menu,
// the frame, the ink, the hand-over of the movie, and every way a recording can end early.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capabilities/recording/movie_host.h"
#include "capabilities/recording/recording_capability.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class RecordingFlowTest : public SimDesktopTest {
 protected:
  RecordingFlowTest()
      : SimDesktopTest(sim::SimConfig{
            .environment = {{"MOXEL_DEBUG", "1"}},
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}) {
    folder_ = sim().locations().desktopFolder() / "Captures";
    host_ = std::make_shared<MovieHost>(folder_);
    capability_ = std::make_shared<RecordingCapability>(platform());
    capability_->activate(host_);
    sim().desktop().input().moveTo({40, 50});
  }
  ~RecordingFlowTest() override { capability_->deactivate(); }

  void shortcut() {
    sim().desktop().input().keyDown(22, kCommandShift);
    sim().scheduler().advance(0);
  }
  void run(double seconds) { sim().scheduler().advance(seconds); }
  std::vector<std::string> menuTitles() {
    std::vector<std::string> titles;
    for (const auto& item : capability_->menuItems()) {
      titles.push_back((item->checked ? "✓ " : "") + item->title + (item->enabled ? "" : " (off)"));
    }
    return titles;
  }
  std::vector<fs::path> movies() {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder_, ignored))
      found.push_back(entry.path());
    return found;
  }
  bool logged(const std::string& start) {
    for (const auto& line : logLines()) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }

  fs::path folder_;
  std::shared_ptr<MovieHost> host_;
  std::shared_ptr<RecordingCapability> capability_;
};

using State = RecordingCapability::State;

TEST_F(RecordingFlowTest, RecordsDrawsAndHandsTheMovieOver) {
  EXPECT_EQ(menuTitles(), std::vector<std::string>{"Record Screen (⌘⇧6)"});
  shortcut();
  EXPECT_EQ(capability_->state(), State::starting);
  EXPECT_EQ(menuTitles(), std::vector<std::string>{"Starting Recording… (off)"});
  shortcut();  // a second press while starting does nothing
  EXPECT_EQ(capability_->state(), State::starting);
  run(0.1);
  ASSERT_EQ(capability_->state(), State::recording);
  EXPECT_EQ(menuTitles(),
            (std::vector<std::string>{"Stop Recording (⌘⇧6)", "Pen (⌘⇧7)", "Highlighter (⌘⇧8)"}));
  EXPECT_FLOAT_EQ(sim().privateFrameworks().cursorScale(), 2);
  ASSERT_TRUE(capability_->frame());
  EXPECT_TRUE(capability_->frame()->panel().isVisible());
  EXPECT_EQ(capability_->frame()->panel().sharingType(), WindowSharingType::none);
  EXPECT_EQ(capability_->frame()->outline(), (Rect{1, 1, 158, 98}));
  ASSERT_TRUE(capability_->ink());
  EXPECT_TRUE(host_->exclusiveHeld);

  // The pen: the companion hides, the pill shows the tool, a drag draws and never reaches the
  // application below.
  sim().desktop().input().keyDown(26, kCommandShift);
  run(0.01);
  EXPECT_EQ(host_->calls.back(), "claim moxel.screen-recording.ink");
  EXPECT_EQ(capability_->frame()->model().tool, InkTool::pen);
  EXPECT_TRUE(sim().privateFrameworks().connectionProperty("SetsCursorInBackground"));
  sim().desktop().input().drag({100, 30}, {140, 80}, 8);
  run(0.5);
  EXPECT_EQ(capability_->ink()->ink().strokes().size(), 1u);

  // The tool in hand has its check mark in the menu; choosing the other tool moves it there,
  // choosing that tool again puts the ink away and leaves neither checked.
  const struct {
    int item;  // chosen before looking
    std::vector<std::string> titles;
  } choices[] = {
      {0, {"Stop Recording (⌘⇧6)", "✓ Pen (⌘⇧7)", "Highlighter (⌘⇧8)"}},
      {2, {"Stop Recording (⌘⇧6)", "Pen (⌘⇧7)", "✓ Highlighter (⌘⇧8)"}},
      {2, {"Stop Recording (⌘⇧6)", "Pen (⌘⇧7)", "Highlighter (⌘⇧8)"}},
      {1, {"Stop Recording (⌘⇧6)", "✓ Pen (⌘⇧7)", "Highlighter (⌘⇧8)"}},
  };
  for (const auto& choice : choices) {
    if (choice.item > 0) capability_->menuItems()[std::size_t(choice.item)]->action();
    run(0.01);
    EXPECT_EQ(menuTitles(), choice.titles) << "after item " << choice.item;
  }
  EXPECT_EQ(capability_->frame()->model().tool, InkTool::pen);
  sim().desktop().input().drag({100, 30}, {140, 80}, 8);  // put away above: drawn again
  run(0.5);

  capability_->menuItems().front()->action();  // "Stop Recording (⌘⇧6)"
  EXPECT_EQ(capability_->state(), State::stopping);
  EXPECT_EQ(menuTitles(), std::vector<std::string>{"Saving Recording… (off)"});
  EXPECT_FLOAT_EQ(sim().privateFrameworks().cursorScale(), 1);
  run(0.2);
  EXPECT_EQ(capability_->state(), State::idle);
  EXPECT_FALSE(host_->exclusiveHeld);
  ASSERT_EQ(host_->movies.size(), 1u);
  const auto& movie = host_->movies.front();
  EXPECT_EQ(movie.path.parent_path(), folder_);
  EXPECT_EQ(movie.path.extension(), ".mov");
  EXPECT_EQ(movie.path.filename().string().rfind("Screen Recording ", 0), 0u);
  EXPECT_NEAR(movie.duration, 1.1, 0.1);
  EXPECT_DOUBLE_EQ(movie.scale, 2.0);
  EXPECT_EQ(movie.poster.width(), 160);
  EXPECT_TRUE(logged("recording saved: " + movie.path.string()));

  // The ink is in the movie: the last frame is blue where the pen went.
  const auto last = platform().movies.frame(movie.path, movie.duration - 0.05, 160);
  ASSERT_TRUE(last);
  const std::uint32_t inked = last->image.pixel(120, 55);
  EXPECT_GT(inked & 0xFF, ((inked >> 16) & 0xFF) + 60) << std::hex << inked;
}

TEST_F(RecordingFlowTest, EarlyEndsLeaveNothingRunningAndTheStateIdle) {
  const struct {
    const char* name;
    std::function<void()> during;  // after the shortcut
    bool carried;
    std::size_t files;
    const char* logLine;
    // What the user is told beyond the card, if anything.
    const char* notice;
  } cases[] = {
      {"start fails", [this] { this->sim().captureStreams().failNextStart("no display stream"); },
       false, 0, "recording failed to start: no display stream", "recording couldn't start"},
      {"stopped by the system",
       [this] {
         this->run(0.5);
         this->sim().captureStreams().stopRunningStreams("display asleep");
       },
       true, 1, "recording stopped by the system: display asleep", nullptr},
      // Full before the first piece of the movie was cut: nothing of it can be kept.
      {"disk full at once", [this] { this->sim().movies().fillDiskAfterPieces(0); }, false, 0,
       "recording could not be saved: disk full", "recording couldn't be saved"},
      // Full after the first two seconds were written: those are the movie.
      {"disk full later",
       [this] {
         this->sim().movies().fillDiskAfterPieces(1);
         this->run(3);
       },
       true, 1, "recording stopped: disk full; what was recorded until then is kept: ",
       "recording stopped: disk full"},
      {"deactivated while starting",
       [this] {
         this->capability_->deactivate();
         this->capability_->activate(this->host_);
       },
       false, 0, "recording display", nullptr},
      {"deactivated while stopping",
       [this] {
         this->run(0.5);
         this->capability_->menuItems().front()->action();
         this->capability_->deactivate();
         this->capability_->activate(this->host_);
       },
       false, 1, "recording saved: ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : movies()) fs::remove(file);
    host_->movies.clear();
    host_->calls.clear();
    sim().systemLog().clear();
    shortcut();
    c.during();
    run(2.0);
    if (capability_->state() == State::recording) {
      shortcut();
      run(0.5);
    }
    EXPECT_EQ(capability_->state(), State::idle);
    EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);
    EXPECT_FALSE(host_->exclusiveHeld);
    EXPECT_FLOAT_EQ(sim().privateFrameworks().cursorScale(), 1);
    EXPECT_EQ(host_->movies.size(), c.carried ? 1u : 0u);
    EXPECT_EQ(movies().size(), c.files);
    EXPECT_TRUE(logged(c.logLine));
    // A recording that failed is told to the user, never lost silently.
    std::vector<std::string> notices;
    for (const auto& call : host_->calls)
      if (call.starts_with("notice: ")) notices.push_back(call.substr(8));
    EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
    if (c.carried && c.notice) {
      // The movie that was cut short plays, up to where the disk filled.
      ASSERT_EQ(host_->movies.size(), 1u);
      EXPECT_NEAR(host_->movies.front().duration, sim::FfmpegMovies::pieceSeconds, 0.1);
    }
  }
}

TEST_F(RecordingFlowTest, WithoutScreenRecordingTheSettingsOpen) {
  sim().permissions().setScreenCaptureAccess(false);
  shortcut();
  EXPECT_EQ(capability_->state(), State::idle);
  EXPECT_FALSE(host_->exclusiveHeld);
  EXPECT_FALSE(sim().workspace().openedURLs().empty());
}

TEST_F(RecordingFlowTest, DeactivatingReleasesTheInkClaimAndTheShortcut) {
  shortcut();
  run(0.1);
  sim().desktop().input().keyDown(28, kCommandShift);
  run(0.01);
  EXPECT_EQ(host_->calls.back(), "claim moxel.screen-recording.ink");
  capability_->deactivate();
  EXPECT_EQ(std::count(host_->calls.begin(), host_->calls.end(),
                       "release moxel.screen-recording.ink") >= 1,
            true);
  run(1);
  EXPECT_EQ(capability_->state(), State::idle);
  EXPECT_EQ(host_->movies.size(), 0u);  // kept in the folder, not carried
  EXPECT_EQ(movies().size(), 1u);
  shortcut();
  run(0.2);
  EXPECT_EQ(capability_->state(), State::idle);  // no shortcut while inactive
  capability_->activate(host_);
}

}  // namespace
}  // namespace moxel
