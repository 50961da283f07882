// The capability's start and stop rules over a recorder whose answers the test chooses: a start
// that succeeds, fails or comes late, a stop that gives a movie, nothing, or comes late, each
// ended by the shortcut, the menu, a switch-off or the system stopping the stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capabilities/recording/movie_host.h"
#include "capabilities/recording/recording_capability.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

enum class StartAnswer { succeeds, fails, late };
enum class StopAnswer { movie, nothing, late, unreadable };
enum class Ending { shortcut, menu, deactivate, systemStop };

// A start answers after kAnswerSeconds, a late one after kLateSeconds; stops likewise.
constexpr double kAnswerSeconds = 0.05;
constexpr double kLateSeconds = 8;

class FakeRecorder final : public Recorder, public std::enable_shared_from_this<FakeRecorder> {
 public:
  FakeRecorder(Platform& platform, StartAnswer start, StopAnswer stop)
      : platform_(platform),
        queue_(platform.scheduler.makeSerialQueue("fake.recorder")),
        startAnswer_(start),
        stopAnswer_(stop) {}

  void start(DisplayId, std::vector<WindowId>, fs::path movie,
             StartCompletion completion) override {
    movie_ = std::move(movie);
    const double after = startAnswer_ == StartAnswer::late ? kLateSeconds : kAnswerSeconds;
    const bool fails = startAnswer_ == StartAnswer::fails;
    platform_.scheduler.mainQueue().asyncAfter(after, [fails, completion] {
      completion(fails ? std::optional<Failure>(Failure{Failure::Kind::capture, "no stream"})
                       : std::nullopt);
    });
  }
  void zoom(double) override {}
  void resetZoom() override {}
  void setFollowing(bool) override {}
  Rect area() const override { return {0, 0, 160, 100}; }
  void stop(StopCompletion completion) override {
    ++stops;
    const double after = stopAnswer_ == StopAnswer::late ? kLateSeconds : kAnswerSeconds;
    // The movie is finished on the recorder's own queue; the answer then goes to main.
    queue_->asyncAfter(after, [self = shared_from_this(), completion] {
      Stopped stopped;
      if (self->stopAnswer_ != StopAnswer::nothing && self->stops == 1) {
        stopped.movie = self->writeMovie();
      }
      self->stopped_ = stopped;
      self->platform_.scheduler.mainQueue().async([completion, stopped] { completion(stopped); });
    });
  }
  std::optional<Stopped> stopped() const override { return stopped_; }

  int stops = 0;

 private:
  // A real movie of a few frames, so that the hand-over finds a poster; or a file that no
  // reader takes for a movie.
  std::optional<fs::path> writeMovie() {
    if (stopAnswer_ == StopAnswer::unreadable) {
      std::ofstream(movie_) << "not a movie";
      return movie_;
    }
    auto made = platform_.movies.makeWriter(movie_, {.width = 16, .height = 16});
    auto* writer = std::get_if<std::unique_ptr<MovieWriter>>(&made);
    if (!writer) return std::nullopt;
    const Image frame(16, 16, std::vector<std::uint32_t>(256, 0xFF3070C0));
    for (int i = 0; i < 6; ++i) (*writer)->append(frame, {0, 0, 16, 16}, i / 60.0);
    if ((*writer)->finish()) return std::nullopt;
    return movie_;
  }

  Platform& platform_;
  std::shared_ptr<Queue> queue_;
  StartAnswer startAnswer_;
  StopAnswer stopAnswer_;
  fs::path movie_;
  std::optional<Stopped> stopped_;
};

class RecordingStatesTest : public SimDesktopTest {
 protected:
  RecordingStatesTest()
      : SimDesktopTest(sim::SimConfig{
            .environment = {{"MOXEL_DEBUG", "1"}},
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}) {
    folder_ = sim().locations().desktopFolder() / "Captures";
    host_ = std::make_shared<MovieHost>(folder_);
  }

  std::shared_ptr<RecordingCapability> make(StartAnswer start, StopAnswer stop) {
    return std::make_shared<RecordingCapability>(platform(), [this, start, stop] {
      auto recorder = std::make_shared<FakeRecorder>(platform(), start, stop);
      recorders_.push_back(recorder);
      return recorder;
    });
  }
  std::size_t files() {
    std::size_t count = 0;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(folder_, ignored); it != fs::directory_iterator(); ++it) {
      ++count;
    }
    return count;
  }
  bool logged(const std::string& start) {
    for (const auto& line : logLines()) {
      if (line.find(start) != std::string::npos) return true;
    }
    return false;
  }

  fs::path folder_;
  std::shared_ptr<MovieHost> host_;
  std::vector<std::shared_ptr<FakeRecorder>> recorders_;
};

using State = RecordingCapability::State;

TEST_F(RecordingStatesTest, EveryStartAndStopAnswerMeetsEveryEnding) {
  const struct {
    StartAnswer start;
    StopAnswer stop;
    Ending ending;
    State rightAfter;  // the state just after the ending
    int stops;         // of the recorder, never more than one
    bool carried;
    std::size_t files;
    const char* logLine;  // a line the run logs, or "" for none in particular
  } cases[] = {
      // A recording that runs, ended each way, with each answer of its stop.
      {StartAnswer::succeeds, StopAnswer::movie, Ending::shortcut, State::stopping, 1, true, 1,
       "recording saved: "},
      {StartAnswer::succeeds, StopAnswer::movie, Ending::menu, State::stopping, 1, true, 1,
       "recording saved: "},
      {StartAnswer::succeeds, StopAnswer::movie, Ending::deactivate, State::idle, 1, false, 1,
       "recording saved: "},
      {StartAnswer::succeeds, StopAnswer::movie, Ending::systemStop, State::stopping, 1, true, 1,
       "recording stopped by the system: display gone"},
      {StartAnswer::succeeds, StopAnswer::nothing, Ending::shortcut, State::stopping, 1, false, 0,
       ""},
      {StartAnswer::succeeds, StopAnswer::nothing, Ending::menu, State::stopping, 1, false, 0, ""},
      {StartAnswer::succeeds, StopAnswer::nothing, Ending::deactivate, State::idle, 1, false, 0,
       ""},
      {StartAnswer::succeeds, StopAnswer::nothing, Ending::systemStop, State::stopping, 1, false, 0,
       "recording stopped by the system: display gone"},
      {StartAnswer::succeeds, StopAnswer::late, Ending::shortcut, State::stopping, 1, true, 1,
       "recording saved: "},
      {StartAnswer::succeeds, StopAnswer::late, Ending::menu, State::stopping, 1, true, 1,
       "recording saved: "},
      // The switch-off waits 3 s, says the movie is not finished, and still settles later.
      {StartAnswer::succeeds, StopAnswer::late, Ending::deactivate, State::stopping, 1, false, 1,
       "recording not finished after 3 s"},
      {StartAnswer::succeeds, StopAnswer::late, Ending::systemStop, State::stopping, 1, true, 1,
       "recording stopped by the system: display gone"},
      // A start that fails leaves nothing to stop, however the recording would have ended.
      {StartAnswer::fails, StopAnswer::movie, Ending::deactivate, State::idle, 0, false, 0,
       "recording failed to start: no stream"},
      {StartAnswer::fails, StopAnswer::movie, Ending::systemStop, State::idle, 0, false, 0,
       "recording failed to start: no stream"},
      // A start still on its way: the shortcut and the menu do nothing until it answers, and
      // the recording then runs and ends as usual; a switch-off or the system stopping the
      // stream stop it once, and its late success changes nothing.
      {StartAnswer::late, StopAnswer::movie, Ending::shortcut, State::starting, 1, true, 1,
       "recording saved: "},
      {StartAnswer::late, StopAnswer::movie, Ending::menu, State::starting, 1, true, 1,
       "recording saved: "},
      {StartAnswer::late, StopAnswer::nothing, Ending::deactivate, State::idle, 1, false, 0,
       "recording display "},
      {StartAnswer::late, StopAnswer::nothing, Ending::systemStop, State::stopping, 1, false, 0,
       "recording stopped by the system: display gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << int(c.start) << ", stop " << int(c.stop)
                                    << ", ending " << int(c.ending));
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    host_->movies.clear();
    host_->calls.clear();
    recorders_.clear();
    sim().systemLog().clear();
    sim().privateFrameworks().setCursorScale(1);

    auto capability = make(c.start, c.stop);
    capability->activate(host_);
    capability->menuItems().front()->action();  // "Record Screen (⌘⇧6)"
    sim().scheduler().advance(0.5);
    ASSERT_EQ(recorders_.size(), 1u);
    auto& recorder = *recorders_.front();
    bool active = true;
    switch (c.ending) {
      case Ending::shortcut:
        sim().desktop().input().keyDown(22, modifier::command | modifier::shift);
        sim().scheduler().advance(0);
        break;
      case Ending::menu: {
        const auto items = capability->menuItems();
        if (items.front()->enabled) items.front()->action();
        break;
      }
      case Ending::deactivate:
        capability->deactivate();
        active = false;
        break;
      case Ending::systemStop:
        recorder.onStoppedUnexpectedly("display gone");
        sim().scheduler().advance(0);
        break;
    }
    EXPECT_EQ(capability->state(), c.rightAfter);

    sim().scheduler().advance(2 * kLateSeconds);
    // A start that came late is now a recording that the shortcut ends as usual.
    if (capability->state() == State::recording) {
      EXPECT_FLOAT_EQ(sim().privateFrameworks().cursorScale(), 2);
      sim().desktop().input().keyDown(22, modifier::command | modifier::shift);
      sim().scheduler().advance(2 * kLateSeconds);
    }
    EXPECT_EQ(capability->state(), State::idle);
    EXPECT_EQ(recorder.stops, c.stops);
    EXPECT_FALSE(host_->exclusiveHeld);
    EXPECT_FLOAT_EQ(sim().privateFrameworks().cursorScale(), 1);
    EXPECT_EQ(host_->movies.size(), c.carried ? 1u : 0u);
    EXPECT_EQ(files(), c.files);
    if (*c.logLine) {
      EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    }
    if (active) capability->deactivate();
  }
}

// A start that succeeds after its capability is gone stops its recorder and leaves no file.
TEST_F(RecordingStatesTest, AStartAnsweringAfterTheCapabilityIsGoneLeavesNothing) {
  auto capability = make(StartAnswer::late, StopAnswer::movie);
  capability->activate(host_);
  capability->menuItems().front()->action();
  sim().scheduler().advance(0.5);
  ASSERT_EQ(recorders_.size(), 1u);
  capability.reset();
  sim().scheduler().advance(2 * kLateSeconds);
  EXPECT_EQ(recorders_.front()->stops, 1);
  EXPECT_EQ(files(), 0u);
}

// A movie without a poster is not carried: the Finder shows it where it lies.
TEST_F(RecordingStatesTest, AMovieWithoutAPosterIsShownInTheFinder) {
  auto capability = make(StartAnswer::succeeds, StopAnswer::unreadable);
  capability->activate(host_);
  capability->menuItems().front()->action();
  sim().scheduler().advance(0.5);
  capability->menuItems().front()->action();
  sim().scheduler().advance(0.5);
  EXPECT_EQ(capability->state(), State::idle);
  EXPECT_TRUE(host_->movies.empty());
  ASSERT_EQ(sim().workspace().requests().size(), 1u);
  const auto& reveal = sim().workspace().requests().front();
  EXPECT_EQ(reveal.action, "reveal");
  ASSERT_EQ(reveal.targets.size(), 1u);
  EXPECT_EQ(fs::path(reveal.targets.front()).parent_path(), folder_);
  capability->deactivate();
}

// A stop pending when the capability is switched off is waited for, never stopped again.
TEST_F(RecordingStatesTest, ASwitchOffDuringAStopWaitsForIt) {
  auto capability = make(StartAnswer::succeeds, StopAnswer::movie);
  capability->activate(host_);
  capability->menuItems().front()->action();
  sim().scheduler().advance(0.5);
  capability->menuItems().front()->action();  // "Stop Recording (⌘⇧6)"
  EXPECT_EQ(capability->state(), State::stopping);
  const double before = sim().clock().monotonicSeconds();
  capability->deactivate();
  EXPECT_EQ(capability->state(), State::idle);
  EXPECT_LT(sim().clock().monotonicSeconds() - before, 1.0);
  sim().scheduler().advance(1);
  EXPECT_EQ(recorders_.front()->stops, 1);
  EXPECT_EQ(files(), 1u);
  EXPECT_TRUE(host_->movies.empty());  // kept in the folder, not carried
}

}  // namespace
}  // namespace moxel
