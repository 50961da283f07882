// Completions and stop reports go through the framework's callback queue; a stream destroyed
// before they run is looked up by a shared liveness flag, so nothing reaches a dead receiver.
#include "platform/sim/render/sim_capture_streams.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace moxel::sim {

class SimCaptureStream final : public CaptureStream {
 public:
  SimCaptureStream(SimCaptureStreams& owner, ContentFilter filter,
                   StreamConfiguration configuration, Queue& sampleQueue,
                   CaptureStreamReceiver receiver)
      : owner_(owner),
        filter_(std::move(filter)),
        configuration_(configuration),
        sampleQueue_(sampleQueue),
        receiver_(std::move(receiver)) {
    owner_.streams_.insert(this);
  }

  ~SimCaptureStream() override {
    *alive_ = false;
    owner_.streams_.erase(this);
  }

  void startCapture(Completion completion) override {
    std::optional<std::string> failure;
    if (!owner_.startFailures_.empty()) {
      failure = std::move(owner_.startFailures_.front());
      owner_.startFailures_.pop_front();
    }
    owner_.callbackQueue_->asyncAfter(0.02, [this, alive = alive_, failure,
                                             completion = std::move(completion)] {
      if (!*alive) {
        return completion(CaptureError{CaptureError::Code::failed, "The stream is gone."});
      }
      if (!owner_.permissions_.hasScreenCaptureAccess()) {
        return completion(
            CaptureError{CaptureError::Code::userDeclined, "The user declined screen recording."});
      }
      if (failure) return completion(CaptureError{CaptureError::Code::failed, *failure});
      if (stopped_) {
        return completion(CaptureError{CaptureError::Code::failed, "The stream was stopped."});
      }
      if (!owner_.displays_.display(filter_.displayId)) {
        return completion(CaptureError{CaptureError::Code::noContent, "No such display."});
      }
      running_ = true;
      timer_ = owner_.scheduler_.scheduleTimer(
          sampleQueue_, configuration_.minimumFrameIntervalSeconds, true, [this] { deliver(); });
      sampleQueue_.async([this, alive = alive_] {
        if (*alive && running_) deliver();
      });
      completion(std::nullopt);
    });
  }

  void stopCapture(Completion completion) override {
    const bool wasRunning = running_;
    stopped_ = true;
    halt();
    owner_.callbackQueue_->asyncAfter(0.01, [wasRunning, completion = std::move(completion)] {
      completion(wasRunning ? std::nullopt
                            : std::optional<CaptureError>(CaptureError{
                                  CaptureError::Code::failed, "The stream is not running."}));
    });
  }

  bool running() const { return running_; }

  void stopOnItsOwn(const std::string& message) {
    halt();
    owner_.callbackQueue_->async([this, alive = alive_, message] {
      if (*alive && receiver_.didStopWithError) {
        receiver_.didStopWithError(CaptureError{CaptureError::Code::failed, message});
      }
    });
  }

 private:
  void halt() {
    running_ = false;
    timer_.cancel();
  }

  // A buffer no receiver holds and that is not the latest frame's, which the next picture is
  // told apart from; absent when the receivers hold every other one.
  std::optional<std::size_t> freeBuffer() {
    if (pool_.empty()) {
      const int depth = std::max(2, configuration_.queueDepth);
      for (int i = 0; i < depth; ++i)
        pool_.push_back(std::make_shared<std::vector<std::uint32_t>>());
    }
    for (std::size_t i = 0; i < pool_.size(); ++i) {
      if (latest_ != i && pool_[i].use_count() == 1) return i;
    }
    return std::nullopt;
  }

  void deliver() {
    const auto display = owner_.displays_.display(filter_.displayId);
    if (!display) return;
    const auto free = freeBuffer();
    if (!free) {
      // As the real framework does: with every buffer still held it drops the frame.
      ++owner_.framesSkipped_;
      return;
    }
    std::optional<Point> pointer;
    if (configuration_.showsCursor) pointer = owner_.input_.location();
    const SimFramebufferOmissions omit{filter_.excludedApplications, filter_.excludedWindows};
    const auto& framebuffer = owner_.framebuffer_;
    const auto stamp = framebuffer.frameStamp(filter_.displayId, configuration_.width,
                                              configuration_.height, omit, pointer);
    if (!stamp) return;
    StreamFrame frame;
    if (latest_ && stamp == latestStamp_) {
      // Made of what the latest frame was made of: the same pixels, not drawn again.
      frame.status = StreamFrameStatus::idle;
      if (receiver_.output) receiver_.output(std::move(frame));
      return;
    }
    auto& pixels = *pool_[*free];
    if (!framebuffer.drawDisplayInto(filter_.displayId, configuration_.width, configuration_.height,
                                     omit, pointer, pixels)) {
      return;
    }
    if (latest_ && *pool_[*latest_] == pixels) {
      frame.status = StreamFrameStatus::idle;
    } else {
      frame.image = Image::sharing(configuration_.width, configuration_.height, pool_[*free]);
      latest_ = *free;
      ++owner_.framesDelivered_;
    }
    latestStamp_ = stamp;
    if (receiver_.output) receiver_.output(std::move(frame));
  }

  SimCaptureStreams& owner_;
  ContentFilter filter_;
  StreamConfiguration configuration_;
  Queue& sampleQueue_;
  CaptureStreamReceiver receiver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool running_ = false;
  bool stopped_ = false;
  TimerHandle timer_;
  // The frames' pixels: a fixed pool, drawn into only while nobody else holds a buffer.
  std::vector<std::shared_ptr<std::vector<std::uint32_t>>> pool_;
  std::optional<std::size_t> latest_;
  // What the latest frame's pixels are made of.
  std::optional<SimFrameStamp> latestStamp_;
};

SimCaptureStreams::SimCaptureStreams(Scheduler& scheduler, const PermissionAuthority& permissions,
                                     const SimDisplays& displays, const SimFramebuffer& framebuffer,
                                     const SimInput& input)
    : scheduler_(scheduler),
      permissions_(permissions),
      displays_(displays),
      framebuffer_(framebuffer),
      input_(input),
      callbackQueue_(scheduler.makeSerialQueue("sim.capture-stream")) {}

SimCaptureStreams::~SimCaptureStreams() = default;

double SimCaptureStreams::pointPixelScale(const ContentFilter& filter) const {
  const auto display = displays_.display(filter.displayId);
  return display ? display->scale : 1;
}

CaptureResult<std::unique_ptr<CaptureStream>> SimCaptureStreams::makeStream(
    ContentFilter filter, StreamConfiguration configuration, Queue& sampleQueue,
    CaptureStreamReceiver receiver) {
  if (!makeFailures_.empty()) {
    auto message = std::move(makeFailures_.front());
    makeFailures_.pop_front();
    return CaptureError{CaptureError::Code::failed, std::move(message)};
  }
  if (configuration.width <= 0 || configuration.height <= 0) {
    return CaptureError{CaptureError::Code::invalidParameter, "The output size is empty."};
  }
  return std::unique_ptr<CaptureStream>(std::make_unique<SimCaptureStream>(
      *this, std::move(filter), configuration, sampleQueue, std::move(receiver)));
}

void SimCaptureStreams::stopRunningStreams(const std::string& message) {
  for (auto* stream : std::set<SimCaptureStream*>(streams_)) {
    if (stream->running()) stream->stopOnItsOwn(message);
  }
}

std::size_t SimCaptureStreams::runningStreams() const {
  std::size_t running = 0;
  for (const auto* stream : streams_) running += stream->running() ? 1 : 0;
  return running;
}

}  // namespace moxel::sim
