// The recording's shortcuts as the user presses them: events posted through the simulated event
// path, answers read from what reaches the application, callbacks recorded on the virtual clock.
#include "capabilities/recording/recording_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class RecordingInputTest : public SimDesktopTest {
 protected:
  RecordingInputTest() {
    input_ = std::make_unique<RecordingInput>(platform().eventTaps, platform().scheduler,
                                              platform().clock);
    input_->onToggle = [this] { calls_.push_back("toggle"); };
    input_->onZoom = [this](double step) { zooms_.push_back(step); };
    input_->isRecording = [this] { return recording_; };
    input_->onOptionChanged = [this](bool on) { calls_.push_back(on ? "follow" : "unfollow"); };
    input_->onInkKey = [this](InkKey key) {
      calls_.push_back("ink " + std::to_string(static_cast<int>(key)));
      return inkUsed_;
    };
    input_->onResetZoom = [this] { calls_.push_back("reset"); };
    sim().desktop().eventTaps().addApplicationReceiver([this](const InputEvent& event) {
      if (event.type == EventType::keyDown || event.type == EventType::scrollWheel) ++reached_;
    });
    EXPECT_TRUE(input_->start());
  }

  sim::SimInput& keys() { return sim().desktop().input(); }
  void run(double seconds = 0) { sim().scheduler().advance(seconds); }

  std::unique_ptr<RecordingInput> input_;
  std::vector<std::string> calls_;
  std::vector<double> zooms_;
  bool recording_ = false;
  bool inkUsed_ = true;
  int reached_ = 0;
};

TEST_F(RecordingInputTest, KeysGiveTheirAnswersAndCallbacks) {
  const struct {
    const char* name;
    std::int64_t keyCode;
    ModifierFlags flags;
    bool autorepeat;
    bool recording;
    bool inkUsed;
    std::vector<std::string> calls;
    bool reachesApplication;
  } cases[] = {
      {"⌘⇧6 idle", 22, kCommandShift, false, false, true, {"toggle"}, false},
      {"⌘⇧6 recording", 22, kCommandShift, false, true, true, {"toggle"}, false},
      {"⌘⇧6 held down", 22, kCommandShift, true, true, true, {}, false},
      {"⌘⌥⇧6", 22, kCommandShift | modifier::option, false, true, true, {}, true},
      {"⌃⌘⇧6", 22, kCommandShift | modifier::control, false, true, true, {}, true},
      {"⌘⇧7 idle", 26, kCommandShift, false, false, true, {}, true},
      {"⌘⇧7 recording", 26, kCommandShift, false, true, true, {"ink 0"}, false},
      {"⌘⇧8 repeat", 28, kCommandShift, true, true, true, {}, false},
      {"⌘Z used", 6, modifier::command, false, true, true, {"ink 3"}, false},
      {"⌘Z unused", 6, modifier::command, false, true, false, {"ink 3"}, true},
      {"⌘Z repeat", 6, modifier::command, true, true, true, {"ink 3"}, false},
      {"delete", 51, 0, false, true, true, {"ink 4"}, false},
      {"forward delete", 117, 0, false, true, true, {"ink 4"}, false},
      {"escape unused", 53, 0, false, true, false, {"ink 2"}, true},
      {"⇧escape", 53, modifier::shift, false, true, true, {}, true},
      {"⌥delete", 51, modifier::option, false, true, true, {}, true},
      {"plain 7", 26, 0, false, true, true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    reached_ = 0;
    recording_ = c.recording;
    inkUsed_ = c.inkUsed;
    keys().keyDown(c.keyCode, c.flags, c.autorepeat);
    run();
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(reached_ == 1, c.reachesApplication);
  }
}

TEST_F(RecordingInputTest, OptionTapsHoldsAndScrolls) {
  recording_ = true;
  const auto press = [&](ModifierFlags extra = 0) {
    keys().flagsChanged(modifier::option | extra);
  };
  const auto release = [&] { keys().flagsChanged(0); };

  // Two quick taps reset the zoom.
  press();
  run(0.05);
  release();
  run(0.25);
  press();
  run(0.05);
  release();
  run(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"reset"}));
  calls_.clear();

  // 0.4 s apart: no reset.
  press();
  run(0.05);
  release();
  run(0.35);
  press();
  run(0.05);
  release();
  run(1);
  // A key between the taps, or ⌘ held on one, spoils the pair.
  press();
  run(0.05);
  release();
  keys().keyDown(0);
  run(0.1);
  press();
  run(0.05);
  release();
  run(1);
  press(modifier::command);
  run(0.05);
  release();
  run(0.1);
  press();
  run(0.05);
  release();
  run(1);
  EXPECT_TRUE(calls_.empty());

  // Held 0.1 s: nothing; held 0.2 s: following from 0.15 s until the release, ⌘ or not.
  press();
  run(0.1);
  release();
  run(1);
  EXPECT_TRUE(calls_.empty());
  press(modifier::command);
  run(0.149);
  EXPECT_TRUE(calls_.empty());
  run(0.002);
  EXPECT_EQ(calls_, (std::vector<std::string>{"follow"}));
  run(0.05);
  release();
  run(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"follow", "unfollow"}));
  calls_.clear();

  // ⌥ scrolling zooms at once, follows at once and never reaches the application.
  keys().setNaturalScrolling(false);
  reached_ = 0;
  press();
  run(0.01);
  keys().scrollLines(0, 1, modifier::option);
  run(0.01);
  EXPECT_EQ(calls_, (std::vector<std::string>{"follow"}));
  ASSERT_EQ(zooms_.size(), 1u);
  EXPECT_DOUBLE_EQ(zooms_[0], 0.12);
  EXPECT_EQ(reached_, 0);
  release();
  run(1);

  // Without ⌥, or while not recording, scrolling passes.
  keys().scrollLines(0, 1);
  recording_ = false;
  keys().scrollLines(0, 1, modifier::option);
  run();
  EXPECT_EQ(reached_, 2);
  EXPECT_EQ(zooms_.size(), 1u);
}

TEST_F(RecordingInputTest, ZoomAmountFromLinesPointsAndDirection) {
  const struct {
    bool continuous;
    double pointsX, pointsY, linesX, linesY;
    bool inverted;
    double expected;
  } cases[] = {
      {false, 0, 0, 0, 1, false, 0.12},  {false, 0, 0, 0, -2, false, -0.24},
      {false, 0, 0, 3, 0, false, 0.36},  // vertical 0: the horizontal axis
      {true, 0, 10, 0, 1, false, 0.06},  {true, 0, 10, 0, 1, true, -0.06},
      {true, -5, 0, 0, 0, false, -0.03}, {true, 0, 0, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    InputEvent event;
    event.type = EventType::scrollWheel;
    event.scrollIsContinuous = c.continuous;
    event.scrollPointDeltaX = c.pointsX;
    event.scrollPointDeltaY = c.pointsY;
    event.scrollLineDeltaX = c.linesX;
    event.scrollLineDeltaY = c.linesY;
    event.scrollDirectionInverted = c.inverted;
    EXPECT_DOUBLE_EQ(RecordingInput::zoomAmount(event), c.expected);
  }
}

TEST_F(RecordingInputTest, ATapSwitchedOffBySystemComesBackAndStopRemovesIt) {
  sim().desktop().eventTaps().disableAllTaps(EventType::tapDisabledByTimeout);
  run();
  keys().keyDown(22, kCommandShift);
  run();
  EXPECT_EQ(calls_, (std::vector<std::string>{"toggle"}));

  input_->stop();
  EXPECT_FALSE(input_->isStarted());
  keys().keyDown(22, kCommandShift);
  run();
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(reached_, 1);
  EXPECT_TRUE(input_->start());
}

TEST_F(RecordingInputTest, DestroyingTheObjectRemovesItsTapAndPendingReport) {
  keys().flagsChanged(modifier::option);
  run(0.01);
  input_.reset();
  keys().keyDown(22, kCommandShift);
  run(1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(reached_, 1);
}

class RecordingInputUntrustedTest : public SimDesktopTest {
 protected:
  RecordingInputUntrustedTest() : SimDesktopTest(sim::SimConfig{.accessibilityTrusted = false}) {}
};

TEST_F(RecordingInputUntrustedTest, StartIsRefusedWithoutAccessibility) {
  RecordingInput input(platform().eventTaps, platform().scheduler, platform().clock);
  EXPECT_FALSE(input.start());
  EXPECT_FALSE(input.isStarted());
}

}  // namespace
}  // namespace moxel
