// A real recording of a small simulated display on the virtual clock, read back with FFmpeg, and
// the recorder's failures: each leaves no file and nothing running.
#include "capabilities/recording/screen_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "support/movie_facts.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using test::MovieFacts;

constexpr std::uint32_t kBlue = 0x2060E0;
constexpr std::uint32_t kRed = 0xE02020;

MovieFacts readMovie(const fs::path& movie) {
  MovieFacts facts = test::readMovieFacts(movie);
  EXPECT_EQ(facts.codec, "h264");
  return facts;
}

class ScreenRecorderTest : public SimDesktopTest {
 protected:
  ScreenRecorderTest()
      : SimDesktopTest(sim::SimConfig{
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}) {
    display_ = platform().displays.displays().front().id;
    movie_ = sim().locations().desktopFolder() / "Screen Recording.mov";
    // A blue window over the left half; a red one on top that refuses sharing, as the
    // recording frame does.
    auto& windows = sim().desktop().windowServer();
    sim::SimWindow editor;
    editor.ownerPid = 77;
    editor.ownerName = "Editor";
    editor.bounds = {0, 0, 80, 100};
    editor.appearance.fill = kBlue;
    windows.open(editor);
    sim::SimWindow frame;
    frame.ownerPid = 4242;
    frame.layer = window_layer::normal + 100;
    frame.bounds = {100, 20, 40, 40};
    frame.sharingType = WindowSharingType::none;
    frame.appearance.fill = kRed;
    hidden_ = windows.open(frame);
  }

  std::optional<ScreenRecorder::Failure> start(const std::shared_ptr<ScreenRecorder>& recorder) {
    std::optional<std::optional<ScreenRecorder::Failure>> result;
    recorder->start(display_, {hidden_}, movie_,
                    [&](std::optional<ScreenRecorder::Failure> failure) { result = failure; });
    sim().scheduler().advance(0.1);
    EXPECT_TRUE(result.has_value());
    return result.value_or(ScreenRecorder::Failure{});
  }
  ScreenRecorder::Stopped stop(const std::shared_ptr<ScreenRecorder>& recorder) {
    std::optional<ScreenRecorder::Stopped> stopped;
    recorder->stop([&](ScreenRecorder::Stopped s) { stopped = std::move(s); });
    sim().scheduler().advance(0.05);
    EXPECT_TRUE(stopped);
    return stopped.value_or(ScreenRecorder::Stopped{});
  }
  std::size_t filesInFolder() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(movie_.parent_path())) ++count;
    return count;
  }

  DisplayId display_ = 0;
  WindowId hidden_ = 0;
  fs::path movie_;
};

TEST_F(ScreenRecorderTest, RecordsTheDisplayAt60FramesASecondWithoutUnsharedWindows) {
  auto recorder = ScreenRecorder::make(platform());
  EXPECT_EQ(recorder->area(), Rect{});
  ASSERT_FALSE(start(recorder));
  EXPECT_EQ(recorder->area(), (Rect{0, 0, 160, 100}));
  sim().scheduler().advance(1.0);
  const auto stopped = stop(recorder);
  ASSERT_EQ(stopped.movie, movie_);
  EXPECT_FALSE(stopped.lostBecause);
  EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);

  const auto facts = readMovie(movie_);
  EXPECT_EQ(facts.profile, FF_PROFILE_H264_HIGH);
  EXPECT_EQ(facts.pixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(facts.width, 160);
  EXPECT_EQ(facts.height, 100);
  EXPECT_DOUBLE_EQ(facts.timeBase, 1.0 / 600);
  ASSERT_GE(facts.pts.size(), 55u);
  EXPECT_LE(facts.pts.size(), 68u);
  EXPECT_TRUE(std::adjacent_find(facts.pts.begin(), facts.pts.end(),
                                 [](auto a, auto b) { return b <= a; }) == facts.pts.end());
  const double seconds = (facts.pts.back() - facts.pts.front()) * facts.timeBase;
  EXPECT_NEAR((facts.pts.size() - 1) / seconds, 60, 1);

  const auto poster = platform().movies.frame(movie_, 0.5, 160);
  ASSERT_TRUE(poster);
  const auto near = [](std::uint32_t pixel, std::uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 40) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(poster->image.pixel(40, 50), kBlue));
  EXPECT_FALSE(near(poster->image.pixel(120, 40), kRed));
}

TEST_F(ScreenRecorderTest, ZoomAndFollowMoveTheRecordedArea) {
  auto recorder = ScreenRecorder::make(platform());
  recorder->zoom(1);             // before the set-up: ignored
  recorder->setFollowing(true);  // remembered
  ASSERT_FALSE(start(recorder));
  sim().scheduler().advance(1.0);
  EXPECT_EQ(recorder->area(), (Rect{0, 0, 160, 100}));
  sim().desktop().input().moveTo({150, 90});
  recorder->zoom(std::log(2.0));
  sim().scheduler().advance(2.0);
  const Rect zoomed = recorder->area();
  EXPECT_NEAR(zoomed.width, 80, 0.5);
  EXPECT_NEAR(zoomed.maxX(), 160, 0.5);  // followed to the corner, kept on the display
  EXPECT_NEAR(zoomed.maxY(), 100, 0.5);
  recorder->resetZoom();
  sim().scheduler().advance(2.0);
  EXPECT_NEAR(recorder->area().width, 160, 0.5);
  EXPECT_TRUE(stop(recorder).movie);
}

// A tick only hands its frame over; when the movie is still busy with the frames before and
// holds as many as it takes, the tick drops its frame and counts it, and later ticks go on
// with their own times once the movie has room again.
TEST_F(ScreenRecorderTest, ATickFindingTheMovieFullDropsItsFrameAndCountsIt) {
  auto recorder = ScreenRecorder::make(platform());
  ASSERT_FALSE(start(recorder));
  sim().scheduler().advance(0.25);
  const auto before = recorder->framesWritten();
  EXPECT_GE(before, 14);
  EXPECT_EQ(recorder->framesDropped(), 0);

  sim().movies().holdEncoding(true);
  sim().scheduler().advance(0.5);
  EXPECT_EQ(recorder->framesWritten(), before + sim::FfmpegMovies::queuedFrames);
  EXPECT_GE(recorder->framesDropped(), 27);
  const auto dropped = recorder->framesDropped();

  sim().movies().holdEncoding(false);
  sim().scheduler().advance(0.5);
  EXPECT_EQ(recorder->framesDropped(), dropped);
  EXPECT_GE(recorder->framesWritten(), before + sim::FfmpegMovies::queuedFrames + 29);
  const auto written = recorder->framesWritten();
  ASSERT_EQ(stop(recorder).movie, movie_);

  // Every frame taken is in the movie, and the dropped ticks are a gap in its times.
  const auto facts = readMovie(movie_);
  ASSERT_EQ(std::int64_t(facts.pts.size()), written);
  std::int64_t widest = 0;
  for (std::size_t i = 1; i < facts.pts.size(); ++i)
    widest = std::max(widest, facts.pts[i] - facts.pts[i - 1]);
  EXPECT_GE(widest * facts.timeBase, 0.4);
}

// A stop that comes while the movie still holds frames it has not encoded finishes them first:
// every frame a tick handed over is in the movie, up to the last one taken.
TEST_F(ScreenRecorderTest, StoppingWithFramesQueuedPutsEveryTakenFrameInTheMovie) {
  auto recorder = ScreenRecorder::make(platform());
  ASSERT_FALSE(start(recorder));
  sim().scheduler().advance(0.5);
  sim().movies().holdEncoding(true);
  sim().scheduler().advance(0.25);
  const auto written = recorder->framesWritten();
  EXPECT_GT(recorder->framesDropped(), 0);
  const auto stopped = stop(recorder);
  sim().movies().holdEncoding(false);
  ASSERT_EQ(stopped.movie, movie_);
  EXPECT_FALSE(stopped.cutShortBecause);

  const auto facts = readMovie(movie_);
  ASSERT_EQ(std::int64_t(facts.pts.size()), written);
  // The last frames taken are those the queue held when the stop came, a quarter second on.
  EXPECT_GE((facts.pts.back() - facts.pts.front()) * facts.timeBase, 0.45);
}

TEST_F(ScreenRecorderTest, FailedStartsLeaveNoFileAndNothingRunning) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    ScreenRecorder::Failure::Kind kind;
  } cases[] = {
      {"no display", [this] { this->display_ = 999; }, ScreenRecorder::Failure::Kind::noDisplay},
      {"no content",
       [this] {
         this->sim().screenCapture().failNext(sim::SimScreenCapture::Step::shareableContent);
       },
       ScreenRecorder::Failure::Kind::capture},
      {"capture refuses to start after the movie began",
       [this] { this->sim().captureStreams().failNextStart(); },
       ScreenRecorder::Failure::Kind::capture},
      {"stream output refused", [this] { this->sim().captureStreams().failNextMakeStream(); },
       ScreenRecorder::Failure::Kind::capture},
      {"movie exists", [this] { std::ofstream(this->movie_) << "x"; },
       ScreenRecorder::Failure::Kind::writer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto display = display_;
    c.arrange();
    const std::size_t before = filesInFolder();
    auto recorder = ScreenRecorder::make(platform());
    const auto failure = start(recorder);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, c.kind);
    sim().scheduler().advance(0.5);
    EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_FALSE(stop(recorder).movie);
    display_ = display;
    fs::remove(movie_);
  }
}

TEST_F(ScreenRecorderTest, StopsBeforeAnyFrameOrTwiceAnswerNothing) {
  auto never = ScreenRecorder::make(platform());
  EXPECT_FALSE(stop(never).movie);

  auto recorder = ScreenRecorder::make(platform());
  std::optional<std::optional<ScreenRecorder::Failure>> started;
  recorder->start(display_, {}, movie_, [&](auto failure) { started = failure; });
  sim().scheduler().advance(0.015);  // the set-up runs, the capture has not started
  const auto early = stop(recorder);
  EXPECT_FALSE(early.movie);
  EXPECT_FALSE(early.lostBecause);
  sim().scheduler().advance(0.5);
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);
  EXPECT_FALSE(stop(recorder).movie);
}

// The disk filling ends the recording at once; the pieces of the movie written before it are
// the movie, and the stop says why it is short. With no piece written, nothing is left.
TEST_F(ScreenRecorderTest, AFullDiskEndsTheRecordingWithWhatWasWritten) {
  const struct {
    int piecesTaken;
    double recordedSeconds;
    bool kept;
  } cases[] = {{0, 2.5, false}, {1, 4.5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piecesTaken);
    auto recorder = ScreenRecorder::make(platform());
    std::vector<std::string> told;
    recorder->onWriterFailed = [&](const std::string& why) { told.push_back(why); };
    sim().movies().fillDiskAfterPieces(c.piecesTaken);
    ASSERT_FALSE(start(recorder));
    sim().scheduler().advance(c.recordedSeconds);
    EXPECT_EQ(told, std::vector<std::string>{"disk full"});
    EXPECT_EQ(sim().captureStreams().runningStreams(), 0u);
    const auto stopped = stop(recorder);
    EXPECT_EQ(filesInFolder(), c.kept ? 1u : 0u);
    if (c.kept) {
      ASSERT_EQ(stopped.movie, movie_);
      EXPECT_EQ(stopped.cutShortBecause, "disk full");
      EXPECT_FALSE(stopped.lostBecause);
      const auto facts = readMovie(movie_);
      // The first piece: two seconds at 60 frames a second.
      EXPECT_NEAR(double(facts.pts.size()), 120, 2);
      fs::remove(movie_);
    } else {
      EXPECT_FALSE(stopped.movie);
      EXPECT_EQ(stopped.lostBecause, "disk full");
    }
    // A second stop answers nothing more.
    EXPECT_FALSE(stop(recorder).movie);
  }
}

TEST_F(ScreenRecorderTest, AStreamStoppingOnItsOwnIsTold) {
  auto recorder = ScreenRecorder::make(platform());
  std::vector<std::string> told;
  recorder->onStoppedUnexpectedly = [&](const std::string& why) { told.push_back(why); };
  ASSERT_FALSE(start(recorder));
  sim().scheduler().advance(0.2);
  sim().captureStreams().stopRunningStreams("display went to sleep");
  sim().scheduler().advance(0.1);
  EXPECT_EQ(told, std::vector<std::string>{"display went to sleep"});
  EXPECT_TRUE(stop(recorder).movie);
}

}  // namespace
}  // namespace moxel
