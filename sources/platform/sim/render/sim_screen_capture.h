// The simulated screen-capture service. It answers from the one desktop the other services
// share: the displays, the window server's windows and the framebuffer their pixels are
// composited into, so a capture sees exactly what the window list reports. Its answers take
// virtual time and arrive on a callback queue of its own, as the framework's do; a test sets
// them to fail, once or until cleared, and the screen-recording permission is checked on every
// call, as the system checks it.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/permission_authority.h"
#include "platform/scheduler.h"
#include "platform/screen_capture.h"
#include "platform/sim/desktop/sim_displays.h"
#include "platform/sim/desktop/sim_input.h"
#include "platform/sim/desktop/sim_running_applications.h"
#include "platform/sim/desktop/sim_window_server.h"
#include "platform/sim/render/sim_framebuffer.h"

namespace moxel::sim {

class SimScreenCapture final : public ScreenCaptureService {
 public:
  // The calls a test can make fail.
  enum class Step { shareableContent, screenshot, windowServerImage };

  // How long each answer takes, in seconds of virtual time. The framework's two calls answer
  // that much later on the callback queue; the window server's images keep the calling queue
  // busy that long.
  struct Timing {
    double shareableContentSeconds = 0.01;
    double screenshotSeconds = 0.03;
    double windowServerImageSeconds = 0.02;
  };

  // Every reference must outlive the service.
  SimScreenCapture(Scheduler& scheduler, const PermissionAuthority& permissions,
                   const SimDisplays& displays, const SimRunningApplications& applications,
                   const SimWindowServer& windows, const SimFramebuffer& framebuffer,
                   const SimInput& input);

  void shareableContent(ShareableContentOptions options, ContentCompletion completion) override;
  void captureImage(ContentFilter filter, CaptureConfiguration configuration,
                    ImageCompletion completion) override;
  std::optional<Image> displayImage(DisplayId display) override;
  std::optional<Image> windowImage(WindowId window) override;
  std::optional<Point> pointerLocation() const override { return input_.location(); }

  // Test controls.

  // The next call of that step fails (the framework's with code `failed` and `message`; the
  // window server's with no image). Several queue up, one per call.
  void failNext(Step step, std::string message = "injected failure");
  // Every call of that step fails until clearFailures.
  void failAlways(Step step, std::string message = "injected failure");
  void clearFailures();
  void setTiming(Timing timing) { timing_ = timing; }
  const Timing& timing() const { return timing_; }

  // What was asked of the service so far, oldest first.
  struct ScreenshotRequest {
    ContentFilter filter;
    CaptureConfiguration configuration;
  };
  const std::vector<ScreenshotRequest>& screenshotRequests() const { return screenshots_; }
  std::size_t shareableContentRequests() const { return contentRequests_; }
  std::size_t windowServerImageRequests() const { return windowServerRequests_; }

  // Where the framework's completions run, labelled "sim.screen-capture".
  Queue& callbackQueue() { return *queue_; }

 private:
  struct Failures {
    std::deque<std::string> next;
    std::optional<std::string> always;
  };

  // Takes the failure due for this call of `step`, if any.
  std::optional<std::string> takeFailure(Step step);
  ShareableContent content(ShareableContentOptions options) const;
  CaptureResult<Image> render(const ContentFilter& filter,
                              const CaptureConfiguration& configuration) const;
  // Pixels per point of the display under the window's centre, the primary's when none is.
  double scaleForWindow(const SimWindow& window) const;

  Scheduler& scheduler_;
  const PermissionAuthority& permissions_;
  const SimDisplays& displays_;
  const SimRunningApplications& applications_;
  const SimWindowServer& windows_;
  const SimFramebuffer& framebuffer_;
  const SimInput& input_;
  std::shared_ptr<Queue> queue_;
  Timing timing_;
  std::array<Failures, 3> failures_;
  std::vector<ScreenshotRequest> screenshots_;
  std::size_t contentRequests_ = 0;
  std::size_t windowServerRequests_ = 0;
};

}  // namespace moxel::sim
