// The simulated capture streams: frames of the filtered display at the frame interval, the
// pointer drawn, windows that refuse sharing left out, idle frames
// when nothing changed, and the failures a test injects.
#include "platform/sim/desktop/sim_capture_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr std::uint32_t kBlue = 0x2060E0;
constexpr std::uint32_t kRed = 0xE02020;

class SimCaptureStreamsTest : public SimDesktopTest {
 protected:
  SimCaptureStreamsTest()
      : SimDesktopTest(sim::SimConfig{
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}),
        queue_(platform().scheduler.makeSerialQueue("test.frames")) {
    display_ = platform().displays.displays().front().id;
    auto& windows = sim().desktop().windowServer();
    sim::SimWindow editor;
    editor.ownerPid = 77;
    editor.ownerName = "Editor";
    editor.bounds = {0, 0, 160, 100};
    editor.appearance.fill = kBlue;
    windows.open(editor);
    sim::SimWindow hidden;
    hidden.ownerPid = 4242;
    hidden.ownerName = "Moxel Dazuvu";
    hidden.layer = window_layer::normal + 100;
    hidden.bounds = {100, 0, 60, 40};
    hidden.appearance.fill = kRed;
    hidden.sharingType = WindowSharingType::none;
    windows.open(hidden);
  }

  std::unique_ptr<CaptureStream> stream() {
    auto made = platform().captureStreams.makeStream(
        ContentFilter::displayExcluding(display_, {}), {.width = 160, .height = 100}, *queue_,
        {.output = [this](StreamFrame frame) { frames_.push_back(std::move(frame)); },
         .didStopWithError =
             [this](CaptureError error) { stoppedWith_ = error.localizedDescription; }});
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made.value()) : nullptr;
  }

  // Pixels around the pointer that are not the window's blue.
  static int pointerPixels(const Image& image) {
    int count = 0;
    for (int y = 40; y < 100; ++y) {
      for (int x = 20; x < 100; ++x) count += (image.pixel(x, y) & 0xFFFFFF) != kBlue ? 1 : 0;
    }
    return count;
  }

  DisplayId display_ = 0;
  std::shared_ptr<Queue> queue_;
  std::vector<StreamFrame> frames_;
  std::optional<std::string> stoppedWith_;
};

TEST_F(SimCaptureStreamsTest, FramesShowThePointerAndNeverAnUnsharedWindow) {
  sim().desktop().input().moveTo({30, 50});
  auto capture = stream();
  ASSERT_TRUE(capture);
  std::optional<bool> started;
  capture->startCapture([&](std::optional<CaptureError> error) { started = !error; });
  sim().scheduler().advance(0.1);
  ASSERT_EQ(started, true);
  ASSERT_FALSE(frames_.empty());
  const Image first = frames_.front().image;
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ((first.pixel(130, 20) & 0xFFFFFF), kBlue);  // the unshared window is left out
  // Nothing moved: the frames after the first are idle.
  EXPECT_EQ(frames_.back().status, StreamFrameStatus::idle);

  EXPECT_GT(pointerPixels(first), 0);  // the pointer is drawn
  // A held frame is never overwritten by the ones after it.
  const std::vector<std::uint32_t> before(first.pixels(),
                                          first.pixels() + first.width() * first.height());
  const std::size_t seen = frames_.size();
  sim().desktop().input().moveTo({60, 70});
  sim().scheduler().advance(0.05);
  ASSERT_GT(frames_.size(), seen);
  EXPECT_EQ(frames_[seen].status, StreamFrameStatus::complete);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), first.pixels()));

  sim().captureStreams().stopRunningStreams("display asleep");
  sim().scheduler().advance(0.05);
  EXPECT_EQ(stoppedWith_, "display asleep");
  EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);
}

TEST_F(SimCaptureStreamsTest, AnInjectedFailureRefusesTheStart) {
  sim().captureStreams().failNextStart("no display stream");
  auto capture = stream();
  ASSERT_TRUE(capture);
  std::optional<std::string> error;
  capture->startCapture(
      [&](std::optional<CaptureError> e) { error = e ? e->localizedDescription : ""; });
  sim().scheduler().advance(0.1);
  EXPECT_EQ(error, "no display stream");
  EXPECT_TRUE(frames_.empty());
}

}  // namespace
}  // namespace moxel
