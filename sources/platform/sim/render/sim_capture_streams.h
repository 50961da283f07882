// The simulated capture framework's streams: a started stream composites its display from the
// shared framebuffer at most once per frame interval, with the pointer where the input has it,
// leaving out the filter's windows and every window that refuses sharing. A frame that shows
// nothing new arrives as idle. Frames are drawn into a fixed pool of buffers, as many as the
// stream's queue depth, and a buffer a receiver still holds is never drawn into again. A test makes
// a start fail or a running stream stop on its own.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "platform/capture_stream.h"
#include "platform/permission_authority.h"
#include "platform/sim/desktop/sim_displays.h"
#include "platform/sim/desktop/sim_input.h"
#include "platform/sim/render/sim_framebuffer.h"

namespace moxel::sim {

class SimCaptureStream;

class SimCaptureStreams final : public CaptureStreams {
 public:
  // Every reference must outlive the service and its streams.
  SimCaptureStreams(Scheduler& scheduler, const PermissionAuthority& permissions,
                    const SimDisplays& displays, const SimFramebuffer& framebuffer,
                    const SimInput& input);
  ~SimCaptureStreams() override;

  double pointPixelScale(const ContentFilter& filter) const override;
  CaptureResult<std::unique_ptr<CaptureStream>> makeStream(ContentFilter filter,
                                                           StreamConfiguration configuration,
                                                           Queue& sampleQueue,
                                                           CaptureStreamReceiver receiver) override;

  // Test controls.
  void failNextStart(std::string message = "injected failure") {
    startFailures_.push_back(std::move(message));
  }
  void failNextMakeStream(std::string message = "injected failure") {
    makeFailures_.push_back(std::move(message));
  }
  // Every running stream stops on its own and tells its receiver.
  void stopRunningStreams(const std::string& message = "The stream stopped unexpectedly.");
  std::size_t runningStreams() const;
  std::size_t framesDelivered() const { return framesDelivered_; }
  // Frames not delivered because the receivers held every buffer of the pool.
  std::size_t framesSkipped() const { return framesSkipped_; }

 private:
  friend class SimCaptureStream;

  Scheduler& scheduler_;
  const PermissionAuthority& permissions_;
  const SimDisplays& displays_;
  const SimFramebuffer& framebuffer_;
  const SimInput& input_;
  std::shared_ptr<Queue> callbackQueue_;
  std::deque<std::string> startFailures_;
  std::deque<std::string> makeFailures_;
  std::set<SimCaptureStream*> streams_;
  std::size_t framesDelivered_ = 0;
  std::size_t framesSkipped_ = 0;
};

}  // namespace moxel::sim
