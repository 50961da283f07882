// The simulated capture streams: frames of the filtered display at the frame interval, the
// pointer drawn, windows that refuse sharing left out, idle frames
// when nothing changed, and the failures a test injects.
#include "platform/sim/render/sim_capture_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr std::uint32_t kStreamBlue = 0x2060E0;
constexpr std::uint32_t kStreamRed = 0xE02020;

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
    editor.appearance.fill = kStreamBlue;
    windows.open(editor);
    sim::SimWindow hidden;
    hidden.ownerPid = 4242;
    hidden.ownerName = "Moxel Dazuvu";
    hidden.layer = window_layer::normal + 100;
    hidden.bounds = {100, 0, 60, 40};
    hidden.appearance.fill = kStreamRed;
    hidden.sharingType = WindowSharingType::none;
    windows.open(hidden);
  }

  std::unique_ptr<CaptureStream> stream(int queueDepth = 6) {
    auto made = platform().captureStreams.makeStream(
        ContentFilter::displayExcluding(display_, {}),
        {.width = 160, .height = 100, .queueDepth = queueDepth}, *queue_,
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
      for (int x = 20; x < 100; ++x) count += (image.pixel(x, y) & 0xFFFFFF) != kStreamBlue ? 1 : 0;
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
  EXPECT_EQ((first.pixel(130, 20) & 0xFFFFFF), kStreamBlue);  // the unshared window is left out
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

// A still screen is told from the frame it last drew without drawing it again: whatever
// changes what the frame is made of (a window, the pointer's place, size or picture) brings a
// complete frame showing it, and a composite drawn for another reader in between changes nothing.
TEST_F(SimCaptureStreamsTest, AStillScreenIsIdleAndEveryChangeBringsAFrame) {
  auto& windows = sim().desktop().windowServer();
  sim::SimWindow note;
  note.ownerPid = 77;
  note.bounds = {120, 60, 30, 30};
  note.appearance.fill = kStreamBlue;
  const WindowId noteId = windows.open(note);
  sim().desktop().input().moveTo({30, 50});
  auto capture = stream();
  ASSERT_TRUE(capture);
  capture->startCapture([](std::optional<CaptureError>) {});
  sim().scheduler().advance(0.1);
  ASSERT_FALSE(frames_.empty());
  Image shown = frames_.front().image;

  std::vector<std::uint32_t> arrow(16 * 16, 0xFF00FF00u);
  const sim::SimPointerImage pen{Image(16, 16, std::move(arrow)), {8, 8}, {0, 0}};
  // Pixels in [x0, x1) x [y0, y1) that are not the windows' blue.
  const auto notBlue = [](const Image& i, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) count += (i.pixel(x, y) & 0xFFFFFF) != kStreamBlue ? 1 : 0;
    }
    return count;
  };
  const struct {
    const char* what;
    std::function<void()> apply;
    std::function<bool(const Image& now, const Image& before)> shows;
  } changes[] = {
      {"a window's colour", [&] { windows.setAppearance(noteId, {.fill = kStreamRed}); },
       [](const Image& now, const Image&) {
         return (now.pixel(135, 75) & 0xFFFFFF) == kStreamRed;
       }},
      {"the pointer's place",
       [&] {
         sim().desktop().input().moveTo({60, 20});
       },
       [&](const Image& now, const Image& before) {
         return notBlue(before, 25, 45, 55, 80) > 0 && notBlue(now, 25, 45, 55, 80) == 0 &&
                notBlue(now, 58, 18, 100, 60) > 0;
       }},
      {"the pointer's size", [&] { windows.setPointerScale(3); },
       [&](const Image& now, const Image& before) {
         return notBlue(now, 58, 18, 115, 100) > 2 * notBlue(before, 58, 18, 115, 100);
       }},
      {"the pointer's picture",
       [&] {
         windows.setSetsPointerInBackground(true);
         windows.setPointerImage(4242, pen);
       },
       [](const Image& now, const Image&) { return (now.pixel(62, 22) & 0xFFFFFF) == 0x00FF00; }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    frames_.clear();
    sim().scheduler().advance(0.05);
    ASSERT_FALSE(frames_.empty());
    EXPECT_EQ(frames_.back().status, StreamFrameStatus::idle);
    // Another reader's composite of the same screen makes no frame.
    EXPECT_TRUE(sim().framebuffer().screenImage(display_).has_value());
    frames_.clear();
    sim().scheduler().advance(0.05);
    for (const auto& frame : frames_) EXPECT_EQ(frame.status, StreamFrameStatus::idle);

    change.apply();
    frames_.clear();
    sim().scheduler().advance(0.05);
    ASSERT_FALSE(frames_.empty());
    EXPECT_EQ(frames_.front().status, StreamFrameStatus::complete);
    EXPECT_TRUE(change.shows(frames_.front().image, shown));
    for (std::size_t i = 1; i < frames_.size(); ++i) {
      EXPECT_EQ(frames_[i].status, StreamFrameStatus::idle);
    }
    shown = frames_.front().image;
  }
}

// Frames whose pixels are all held stay as they were; with every buffer held the stream drops
// frames and counts them, and it delivers again once a buffer is let go.
TEST_F(SimCaptureStreamsTest, AHeldFrameIsNeverDrawnOverAndAFullPoolSkips) {
  auto capture = stream(3);
  ASSERT_TRUE(capture);
  capture->startCapture([](std::optional<CaptureError>) {});
  sim().scheduler().advance(0.03);
  std::vector<std::vector<std::uint32_t>> copies;
  const auto copyNew = [&] {
    for (std::size_t i = copies.size(); i < frames_.size(); ++i) {
      const Image& image = frames_[i].image;
      copies.emplace_back(image.pixels(), image.pixels() + (image.isNull() ? 0 : 160 * 100));
    }
  };
  for (int step = 0; step < 12; ++step) {
    sim().desktop().input().moveTo({20.0 + step * 9, 30.0 + step * 4});
    sim().scheduler().advance(1.0 / 60);
    copyNew();
  }
  std::size_t complete = 0;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].status != StreamFrameStatus::complete) continue;
    ++complete;
    EXPECT_TRUE(std::equal(copies[i].begin(), copies[i].end(), frames_[i].image.pixels()))
        << "frame " << i;
  }
  EXPECT_EQ(complete, 3u);
  EXPECT_GT(sim().captureStreams().framesSkipped(), 0u);

  frames_.clear();
  const std::size_t delivered = sim().captureStreams().framesDelivered();
  sim().desktop().input().moveTo({90, 80});
  sim().scheduler().advance(1.0 / 60);
  EXPECT_GT(sim().captureStreams().framesDelivered(), delivered);
}

// A receiver that keeps only the newest frame, as the recorder does, is served from the same
// few buffers frame after frame: no pixels are allocated per frame once the pool is filled.
TEST_F(SimCaptureStreamsTest, FramesComeFromAFixedPoolOfBuffers) {
  std::optional<Image> latest;
  std::set<const std::uint32_t*> buffers;
  int complete = 0;
  auto made = platform().captureStreams.makeStream(
      ContentFilter::displayExcluding(display_, {}), {.width = 160, .height = 100}, *queue_,
      {.output =
           [&](StreamFrame frame) {
             if (frame.status != StreamFrameStatus::complete) return;
             ++complete;
             buffers.insert(frame.image.pixels());
             latest = std::move(frame.image);
           },
       .didStopWithError = [](CaptureError) {}});
  ASSERT_TRUE(made.ok());
  made.value()->startCapture([](std::optional<CaptureError>) {});
  sim().scheduler().advance(0.03);
  for (int step = 0; step < 120; ++step) {
    sim().desktop().input().moveTo({10.0 + step % 60 * 2, 20.0 + step % 7 * 5});
    sim().scheduler().advance(1.0 / 60);
  }
  EXPECT_GE(complete, 100);
  EXPECT_LE(buffers.size(), 6u);
  EXPECT_EQ(sim().captureStreams().framesSkipped(), 0u);
}

}  // namespace
}  // namespace moxel
