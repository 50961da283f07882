// The simulated capture framework and window-server images. Permission and injected failures
// are judged when the work runs, after its virtual time, except that a failure meant for "the
// next call" is claimed by the call that was next when the test set it up.
#include "platform/sim/render/sim_screen_capture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace moxel::sim {
namespace {

CaptureError declined() {
  return {CaptureError::Code::userDeclined,
          "The user declined screen recording for this application."};
}

ShareableApplication shareable(const RunningApplication& app) {
  return {app.pid, app.bundleIdentifier.value_or(""), app.localizedName.value_or("")};
}

}  // namespace

SimScreenCapture::SimScreenCapture(Scheduler& scheduler, const PermissionAuthority& permissions,
                                   const SimDisplays& displays,
                                   const SimRunningApplications& applications,
                                   const SimWindowServer& windows,
                                   const SimFramebuffer& framebuffer, const SimInput& input)
    : scheduler_(scheduler),
      permissions_(permissions),
      displays_(displays),
      applications_(applications),
      windows_(windows),
      framebuffer_(framebuffer),
      input_(input),
      queue_(scheduler.makeSerialQueue("sim.screen-capture")) {}

void SimScreenCapture::shareableContent(ShareableContentOptions options,
                                        ContentCompletion completion) {
  ++contentRequests_;
  auto failure = takeFailure(Step::shareableContent);
  queue_->asyncAfter(timing_.shareableContentSeconds, [this, options, failure = std::move(failure),
                                                       completion = std::move(completion)] {
    if (!permissions_.hasScreenCaptureAccess()) return completion(declined());
    if (failure) return completion(CaptureError{CaptureError::Code::failed, *failure});
    completion(content(options));
  });
}

void SimScreenCapture::captureImage(ContentFilter filter, CaptureConfiguration configuration,
                                    ImageCompletion completion) {
  screenshots_.push_back({filter, configuration});
  auto failure = takeFailure(Step::screenshot);
  queue_->asyncAfter(timing_.screenshotSeconds,
                     [this, filter = std::move(filter), configuration, failure = std::move(failure),
                      completion = std::move(completion)] {
                       if (!permissions_.hasScreenCaptureAccess()) return completion(declined());
                       if (failure) {
                         return completion(CaptureError{CaptureError::Code::failed, *failure});
                       }
                       completion(render(filter, configuration));
                     });
}

std::optional<Image> SimScreenCapture::displayImage(DisplayId display) {
  ++windowServerRequests_;
  const auto failure = takeFailure(Step::windowServerImage);
  if (timing_.windowServerImageSeconds > 0) scheduler_.block(timing_.windowServerImageSeconds);
  if (!permissions_.hasScreenCaptureAccess() || failure) return std::nullopt;
  return framebuffer_.displayImage(display);
}

std::optional<Image> SimScreenCapture::windowImage(WindowId window) {
  ++windowServerRequests_;
  const auto failure = takeFailure(Step::windowServerImage);
  if (timing_.windowServerImageSeconds > 0) scheduler_.block(timing_.windowServerImageSeconds);
  if (!permissions_.hasScreenCaptureAccess() || failure) return std::nullopt;
  const SimWindow* w = windows_.find(window);
  if (!w) return std::nullopt;
  return framebuffer_.windowImage(window, scaleForWindow(*w));
}

void SimScreenCapture::failNext(Step step, std::string message) {
  failures_[std::size_t(step)].next.push_back(std::move(message));
}

void SimScreenCapture::failAlways(Step step, std::string message) {
  failures_[std::size_t(step)].always = std::move(message);
}

void SimScreenCapture::clearFailures() {
  for (auto& f : failures_) f = {};
}

std::optional<std::string> SimScreenCapture::takeFailure(Step step) {
  auto& f = failures_[std::size_t(step)];
  if (!f.next.empty()) {
    auto message = std::move(f.next.front());
    f.next.pop_front();
    return message;
  }
  return f.always;
}

ShareableContent SimScreenCapture::content(ShareableContentOptions options) const {
  ShareableContent content;
  for (const auto& d : displays_.displays()) {
    content.displays.push_back(
        {d.id, d.bounds, int(std::lround(d.bounds.width)), int(std::lround(d.bounds.height))});
  }
  for (const auto& app : applications_.applications()) {
    content.applications.push_back(shareable(app));
  }
  for (const auto& w : windows_.stack()) {
    // A window that refuses sharing is nothing the framework can offer.
    if (w.sharingType == WindowSharingType::none) continue;
    if (options.onScreenWindowsOnly && !w.isOnScreen) continue;
    if (options.excludeDesktopWindows && w.layer <= window_layer::highestDesktopElement) continue;
    ShareableWindow window;
    window.windowId = w.id;
    window.frame = w.bounds;
    window.title = w.title;
    window.windowLayer = w.layer;
    window.isOnScreen = w.isOnScreen;
    if (auto app = applications_.application(w.ownerPid)) {
      window.owningApplication = shareable(*app);
    } else {
      // Processes without an application (the system's helpers) still own windows, and the
      // framework lists them as applications of their own.
      window.owningApplication = ShareableApplication{w.ownerPid, "", w.ownerName.value_or("")};
      const bool listed =
          std::any_of(content.applications.begin(), content.applications.end(),
                      [&](const ShareableApplication& a) { return a.processId == w.ownerPid; });
      if (!listed) content.applications.push_back(*window.owningApplication);
    }
    content.windows.push_back(std::move(window));
  }
  return content;
}

CaptureResult<Image> SimScreenCapture::render(const ContentFilter& filter,
                                              const CaptureConfiguration& configuration) const {
  const CaptureError badSize{CaptureError::Code::invalidParameter,
                             "The capture's size or source rectangle is not valid."};
  if (configuration.width < 0 || configuration.height < 0) return badSize;

  if (filter.kind == ContentFilter::Kind::display) {
    const auto display = displays_.display(filter.displayId);
    if (!display) {
      return CaptureError{CaptureError::Code::noContent, "The display to capture is not there."};
    }
    const Rect whole{0, 0, display->bounds.width, display->bounds.height};
    const Rect source = configuration.sourceRect.isEmpty() ? whole : configuration.sourceRect;
    const int width = configuration.width > 0
                          ? configuration.width
                          : SimFramebuffer::pixelExtent(source.width, display->scale);
    const int height = configuration.height > 0
                           ? configuration.height
                           : SimFramebuffer::pixelExtent(source.height, display->scale);
    std::optional<Point> pointer;
    if (configuration.showsCursor) pointer = input_.location();
    auto image =
        framebuffer_.region(filter.displayId, source, width, height,
                            {filter.excludedApplications, filter.excludedWindows}, pointer);
    if (!image) return badSize;
    return std::move(*image);
  }

  const SimWindow* w = windows_.find(filter.windowId);
  if (!w || !w->isOnScreen || w->sharingType == WindowSharingType::none) {
    return CaptureError{CaptureError::Code::noContent, "The window to capture is not there."};
  }
  // A window on its own carries no pointer: the pointer belongs to the screen.
  const double scale = scaleForWindow(*w);
  auto picture = framebuffer_.windowImage(w->id, scale);
  if (!picture) return badSize;
  const Rect whole{0, 0, w->bounds.width, w->bounds.height};
  const Rect source = configuration.sourceRect.isEmpty() ? whole : configuration.sourceRect;
  const double perPointX = picture->width() / w->bounds.width;
  const double perPointY = picture->height() / w->bounds.height;
  const int width = configuration.width > 0 ? configuration.width
                                            : SimFramebuffer::pixelExtent(source.width, scale);
  const int height = configuration.height > 0 ? configuration.height
                                              : SimFramebuffer::pixelExtent(source.height, scale);
  auto image = SimFramebuffer::resampled(*picture,
                                         {source.x * perPointX, source.y * perPointY,
                                          source.width * perPointX, source.height * perPointY},
                                         width, height);
  if (!image) return badSize;
  return std::move(*image);
}

double SimScreenCapture::scaleForWindow(const SimWindow& window) const {
  auto display = displays_.displayContaining({window.bounds.midX(), window.bounds.midY()});
  if (!display) display = displays_.primaryDisplay();
  if (!display || !std::isfinite(display->scale) || display->scale <= 0) return 1;
  return display->scale;
}

}  // namespace moxel::sim
