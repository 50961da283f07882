// Presentation times come from the monotonic clock, not from a frame counter, so a late tick
// leaves a gap instead of shifting every later frame; a late clock never queues ticks up.
#include "capabilities/recording/screen_recorder.h"

#include <cmath>
#include <utility>

namespace moxel {

std::shared_ptr<ScreenRecorder> ScreenRecorder::make(const Platform& platform) {
  return std::make_shared<ScreenRecorder>(platform);
}

ScreenRecorder::ScreenRecorder(const Platform& platform)
    : platform_(platform), queue_(platform.scheduler.makeSerialQueue("moxel.recorder")) {}

void ScreenRecorder::start(DisplayId display, std::vector<WindowId> excludedWindows,
                           std::filesystem::path movie, StartCompletion completion) {
  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  platform_.screenCaptureService.shareableContent(
      {.excludeDesktopWindows = false, .onScreenWindowsOnly = true},
      [weak, display, excludedWindows = std::move(excludedWindows), movie = std::move(movie),
       completion = std::move(completion)](CaptureResult<ShareableContent> content) mutable {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([self, display, excludedWindows = std::move(excludedWindows),
                             movie = std::move(movie), completion = std::move(completion),
                             content = std::move(content)]() mutable {
          if (!content.ok()) {
            return self->failStart(std::move(completion),
                                   {Failure::Kind::capture, content.error().localizedDescription});
          }
          self->setUp(display, excludedWindows, movie, content.value(), std::move(completion));
        });
      });
}

void ScreenRecorder::setUp(DisplayId displayId, const std::vector<WindowId>& excludedWindows,
                           const std::filesystem::path& movie, const ShareableContent& content,
                           StartCompletion completion) {
  if (stopRequested_) {
    return failStart(std::move(completion), {Failure::Kind::capture, "stopped while starting"});
  }
  const ShareableDisplay* shareable = nullptr;
  for (const auto& d : content.displays) {
    if (d.displayId == displayId) {
      shareable = &d;
      break;
    }
  }
  const auto display = platform_.displays.display(displayId);
  if (!shareable || !display) {
    return failStart(std::move(completion), {Failure::Kind::noDisplay, "noDisplay"});
  }
  std::vector<WindowId> excluded;
  for (const auto& window : content.windows) {
    for (const WindowId id : excludedWindows) {
      if (window.windowId == id) excluded.push_back(id);
    }
  }
  const auto filter = ContentFilter::displayExcluding(displayId, {}, excluded);
  const Rect bounds = display->bounds;
  const double scale = platform_.captureStreams.pointPixelScale(filter);
  const StreamConfiguration configuration{
      .width = static_cast<int>(bounds.width * scale),
      .height = static_cast<int>(bounds.height * scale),
      .minimumFrameIntervalSeconds = 1 / framesPerSecond,
      .showsCursor = true,
      .queueDepth = streamQueueDepth,
  };
  const auto dimensions = movieDimensions(bounds.size(), scale);

  auto made =
      platform_.movies.makeWriter(movie, {.width = dimensions.width,
                                          .height = dimensions.height,
                                          .framesPerSecond = static_cast<int>(framesPerSecond),
                                          .timescale = timescale,
                                          .averageBitRate = dimensions.averageBitRate});
  if (auto* error = std::get_if<MovieError>(&made)) {
    return failStart(std::move(completion), {Failure::Kind::writer, error->description});
  }
  auto writer = std::move(std::get<std::unique_ptr<MovieWriter>>(made));

  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  auto stream = platform_.captureStreams.makeStream(
      filter, configuration, *queue_,
      {.output =
           [weak](StreamFrame frame) {
             if (auto self = weak.lock()) self->intake(std::move(frame));
           },
       .didStopWithError =
           [weak](const CaptureError& error) {
             if (auto self = weak.lock()) self->onStoppedUnexpectedly(error.localizedDescription);
           }});
  if (!stream.ok()) {
    writer->cancel();
    return failStart(std::move(completion),
                     {Failure::Kind::capture, stream.error().localizedDescription});
  }

  writer_ = std::move(writer);
  stream_ = std::move(stream.value());
  viewport_.emplace(bounds);
  displayScale_ = scale;
  dimensions_ = dimensions;
  outputPath_ = movie;
  latestFrame_.reset();
  framesWritten_ = 0;
  setArea(bounds);

  stream_->startCapture(
      [weak, completion = std::move(completion)](std::optional<CaptureError> error) mutable {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async(
            [self, error = std::move(error), completion = std::move(completion)]() mutable {
              if (error) {
                // The movie was begun already: nothing of it and nothing running may stay behind.
                if (self->writer_) self->writer_->cancel();
                self->writer_.reset();
                self->stream_.reset();
                return self->failStart(std::move(completion),
                                       {Failure::Kind::capture, error->localizedDescription});
              }
              if (!self->stream_) {
                // Stopped while the capture was starting; the stop has answered already.
                return self->platform_.scheduler.mainQueue().async(
                    [completion = std::move(completion)] { completion(std::nullopt); });
              }
              self->started_ = true;
              self->startClock();
              self->platform_.scheduler.mainQueue().async(
                  [completion = std::move(completion)] { completion(std::nullopt); });
            });
      });
}

void ScreenRecorder::failStart(StartCompletion completion, Failure failure) {
  platform_.scheduler.mainQueue().async(
      [completion = std::move(completion), failure = std::move(failure)] { completion(failure); });
}

void ScreenRecorder::intake(StreamFrame frame) {
  if (frame.status != StreamFrameStatus::complete || frame.image.isNull()) return;
  latestFrame_ = std::move(frame.image);
}

void ScreenRecorder::startClock() {
  startTime_ = lastTick_ = platform_.clock.monotonicSeconds();
  std::weak_ptr<ScreenRecorder> weak = weak_from_this();
  clock_ = platform_.scheduler.scheduleTimer(*queue_, 1 / framesPerSecond, true, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
  tick();
}

void ScreenRecorder::tick() {
  const double now = platform_.clock.monotonicSeconds();
  const double dt = now - lastTick_;
  lastTick_ = now;
  if (!viewport_) return;
  const Rect display = viewport_->display();
  const Point pointer = platform_.screenCaptureService.pointerLocation().value_or(
      Point{display.midX(), display.midY()});
  viewport_->step(pointer, following_, dt);
  const Rect area = viewport_->area();
  setArea(area);
  if (!latestFrame_ || !writer_) return;
  const double frameScale = latestFrame_->width() / display.width;
  const auto appended =
      writer_->append(*latestFrame_, frameCropRect(area, display, frameScale), now - startTime_);
  if (appended == AppendResult::appended) {
    ++framesWritten_;
  } else if (appended == AppendResult::notReady) {
    // The movie is still busy with the frames before: this tick's frame is dropped, and its
    // time stays a gap in the movie rather than delaying every later frame.
    ++framesDropped_;
  } else if (appended == AppendResult::failed) {
    endAfterWriterFailure();
  }
}

void ScreenRecorder::endAfterWriterFailure() {
  const auto why = writer_->failure().value_or(MovieError{"the movie failed"}).description;
  clock_.cancel();
  latestFrame_.reset();
  if (stream_) stream_->stopCapture([](const std::optional<CaptureError>&) {});
  auto writer = std::move(writer_);
  endedEarly_ = finishWriter(*writer);
  onWriterFailed(why);
}

Recorder::Stopped ScreenRecorder::finishWriter(MovieWriter& writer) {
  Stopped stopped;
  const bool hadFrames = writer.framesWritten() > 0;
  if (auto error = writer.finish()) {
    if (hadFrames) stopped.lostBecause = error->description;
  } else {
    stopped.movie = outputPath_;
    if (auto failure = writer.failure()) stopped.cutShortBecause = failure->description;
  }
  return stopped;
}

void ScreenRecorder::zoom(double step) {
  queue_->async([self = shared_from_this(), step] {
    if (self->viewport_) self->viewport_->zoomBy(step);
  });
}

void ScreenRecorder::resetZoom() {
  queue_->async([self = shared_from_this()] {
    if (self->viewport_) self->viewport_->reset();
  });
}

void ScreenRecorder::setFollowing(bool following) {
  queue_->async([self = shared_from_this(), following] { self->following_ = following; });
}

Rect ScreenRecorder::area() const {
  std::lock_guard lock(areaLock_);
  return area_;
}

void ScreenRecorder::setArea(Rect area) {
  std::lock_guard lock(areaLock_);
  area_ = area;
}

void ScreenRecorder::stop(StopCompletion completion) {
  queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
    self->stopRequested_ = true;
    self->clock_.cancel();
    if (self->stream_) {
      // Kept alive until the framework has stopped it; the stop waits for nothing.
      std::shared_ptr<CaptureStream> stream = std::move(self->stream_);
      stream->stopCapture([stream](const std::optional<CaptureError>&) {});
    }
    Stopped stopped;
    if (self->writer_) {
      auto writer = std::move(self->writer_);
      self->latestFrame_.reset();
      stopped = self->finishWriter(*writer);
    } else if (self->endedEarly_) {
      stopped = std::move(*self->endedEarly_);
      self->endedEarly_.reset();
    }
    {
      std::lock_guard lock(self->stoppedLock_);
      if (!self->stopped_) self->stopped_ = stopped;
    }
    self->platform_.scheduler.mainQueue().async(
        [completion = std::move(completion), stopped = std::move(stopped)]() mutable {
          completion(std::move(stopped));
        });
  });
}

std::optional<Recorder::Stopped> ScreenRecorder::stopped() const {
  std::lock_guard lock(stoppedLock_);
  return stopped_;
}

}  // namespace moxel
