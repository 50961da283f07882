// One screen recording: a capture stream of the display feeds the newest complete frame, and a
// 60 Hz clock on the recorder's own queue steps the zoomable, pointer-following viewport, cuts
// the recorded area out of that frame and appends it to the movie with the time the clock read.
// The same frame goes in again on every tick until a newer one arrives, so zooming over a still
// screen still moves. The recorded area is the one value read from other threads, under a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capabilities/recording/recorder.h"
#include "core/geometry.h"
#include "core/movie_dimensions.h"
#include "core/recording_viewport.h"
#include "platform/platform.h"

namespace moxel {

class ScreenRecorder final : public Recorder, public std::enable_shared_from_this<ScreenRecorder> {
 public:
  static constexpr double framesPerSecond = 60;
  static constexpr int timescale = 600;
  static constexpr int streamQueueDepth = 6;

  static std::shared_ptr<ScreenRecorder> make(const Platform& platform);

  void start(DisplayId display, std::vector<WindowId> excludedWindows, std::filesystem::path movie,
             StartCompletion completion) override;
  void zoom(double step) override;
  void resetZoom() override;
  void setFollowing(bool following) override;
  Rect area() const override;
  void stop(StopCompletion completion) override;
  std::optional<Stopped> stopped() const override;

  // The recorder's own queue, "moxel.recorder".
  Queue& queue() { return *queue_; }
  std::int64_t framesWritten() const { return framesWritten_; }
  // Ticks whose frame the movie had no room for.
  std::int64_t framesDropped() const { return framesDropped_; }

  explicit ScreenRecorder(const Platform& platform);

 private:
  void setUp(DisplayId display, const std::vector<WindowId>& excludedWindows,
             const std::filesystem::path& movie, const ShareableContent& content,
             StartCompletion completion);
  void failStart(StartCompletion completion, Failure failure);
  void intake(StreamFrame frame);
  void startClock();
  void tick();
  void setArea(Rect area);
  // Ends the recording after the movie took no more frames: the movie is finished with what
  // was written, and the stop that follows answers it.
  void endAfterWriterFailure();
  Stopped finishWriter(MovieWriter& writer);

  Platform platform_;
  std::shared_ptr<Queue> queue_;
  // Everything below but the area belongs to queue_.
  std::unique_ptr<CaptureStream> stream_;
  std::unique_ptr<MovieWriter> writer_;
  TimerHandle clock_;
  std::optional<Image> latestFrame_;
  std::optional<RecordingViewport> viewport_;
  double displayScale_ = 2;
  MovieDimensions dimensions_;
  double startTime_ = 0;
  double lastTick_ = 0;
  std::int64_t framesWritten_ = 0;
  std::int64_t framesDropped_ = 0;
  std::filesystem::path outputPath_;
  bool following_ = false;
  bool started_ = false;
  // A stop came; a set-up still on its way must not start anything.
  bool stopRequested_ = false;
  // What the movie came to when a writer failure ended the recording before the stop.
  std::optional<Stopped> endedEarly_;

  mutable std::mutex areaLock_;
  Rect area_;
  // Written once on queue_ when the stop has settled; read from any thread.
  mutable std::mutex stoppedLock_;
  std::optional<Stopped> stopped_;
};

}  // namespace moxel
