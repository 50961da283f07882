// Capturing through the framework first and the window server second, and the window-list
// look-ups the monitor makes many times a second while a session is open. Messages carry the
// name of the step that failed ("SCShareableContent: ", "SCScreenshotManager: "), which the
// monitor passes on unchanged as the reason of a failed capture.
#include "screenshot-monitor/screen_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>
#include <utility>

#include "core/uuid.h"

namespace moxel {
namespace {

constexpr std::string_view kShareableContentPrefix = "SCShareableContent: ";
constexpr std::string_view kScreenshotPrefix = "SCScreenshotManager: ";
constexpr std::string_view kCropFailedMessage =
    "the selected region is not on the display's image, so it could not be cut out";

// The screenshot tool's owners as the window list names them.
bool isScreenshotToolOwner(const std::optional<std::string>& owner) {
  return owner && (*owner == "Screenshot" || *owner == "screencapture");
}
bool isScreenshotInterfaceOwner(const std::optional<std::string>& owner) {
  return owner && (*owner == "Screenshot" || *owner == "screencaptureui");
}

std::string prefixed(std::string_view prefix, const CaptureError& error) {
  return std::string(prefix) + error.localizedDescription;
}

std::int32_t pixelExtent(double points, double scale) {
  const double pixels = std::round(points * scale);  // halves away from zero
  if (!(pixels >= 1)) return 1;                      // also not a number
  if (pixels >= 2147483647.0) return 2147483647;
  return std::int32_t(pixels);
}

double usableScale(const Displays& displays, DisplayId id) {
  const auto display = displays.display(id);
  if (!display || !std::isfinite(display->scale) || display->scale <= 0) return 1;
  return display->scale;
}

DisplayId containingDisplay(const Displays& displays, Point point) {
  if (auto display = displays.displayContaining(point)) return display->id;
  if (auto primary = displays.primaryDisplay()) return primary->id;
  return 0;
}

// Everything a display capture carries from one step to the next.
struct DisplayRequest {
  const Platform* platform;
  DisplayId display;
  std::optional<Rect> crop;
  ScreenCapture::Exclusions exclusions;
  ScreenCapture::Completion completion;
};

void displayFallback(const DisplayRequest& request, std::optional<std::string> message) {
  const Platform& platform = *request.platform;
  if (!platform.permissions.hasScreenCaptureAccess()) {
    return request.completion(std::nullopt,
                              std::string(ScreenCapture::screenRecordingDeniedMessage));
  }
  auto image = platform.screenCaptureService.displayImage(request.display);
  if (image && request.crop) {
    // The image shows the display as it is now, so the crop is placed against the display's
    // bounds as they are now. When the selection is no longer on it, there is no region to
    // answer with: the whole display must not pass for the selected part of it.
    const auto display = platform.displays.display(request.display);
    const auto pixels = ScreenCapture::Geometry::pixelCrop(
        *request.crop, display ? display->bounds : Rect{}, image->width(), image->height());
    auto cut = pixels ? image->cropped(*pixels) : std::nullopt;
    if (!cut) {
      std::string reason = message ? *message + "; " : std::string();
      reason += kCropFailedMessage;
      return request.completion(std::nullopt, std::move(reason));
    }
    image = std::move(cut);
  }
  request.completion(std::move(image), std::move(message));
}

void windowFallback(const Platform& platform, WindowId window, std::optional<std::string> message,
                    const ScreenCapture::Completion& completion) {
  if (!platform.permissions.hasScreenCaptureAccess()) {
    return completion(std::nullopt, std::string(ScreenCapture::screenRecordingDeniedMessage));
  }
  completion(platform.screenCaptureService.windowImage(window), std::move(message));
}

}  // namespace

ScreenCapture::Geometry::PixelSize ScreenCapture::Geometry::pixelSize(Size points, double scale) {
  return {pixelExtent(points.width, scale), pixelExtent(points.height, scale)};
}

std::optional<PixelRect> ScreenCapture::Geometry::pixelCrop(Rect crop, Rect displayBounds,
                                                            int imageWidth, int imageHeight) {
  if (!(displayBounds.width > 0) || !(displayBounds.height > 0) || imageWidth <= 0 ||
      imageHeight <= 0) {
    return std::nullopt;
  }
  const double sx = imageWidth / displayBounds.width;
  const double sy = imageHeight / displayBounds.height;
  double right = std::ceil((crop.maxX() - displayBounds.minX()) * sx);
  double bottom = std::ceil((crop.maxY() - displayBounds.minY()) * sy);
  double left = std::floor((crop.minX() - displayBounds.minX()) * sx);
  double top = std::floor((crop.minY() - displayBounds.minY()) * sy);
  // A rectangle that is not a number anywhere covers nothing.
  if (std::isnan(left) || std::isnan(right) || std::isnan(top) || std::isnan(bottom)) {
    return std::nullopt;
  }
  left = std::clamp(left, 0.0, double(imageWidth));
  right = std::clamp(right, 0.0, double(imageWidth));
  top = std::clamp(top, 0.0, double(imageHeight));
  bottom = std::clamp(bottom, 0.0, double(imageHeight));
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  return PixelRect{int(left), int(top), int(right - left), int(bottom - top)};
}

bool ScreenCapture::hasScreenRecordingPermission() const {
  return platform_.permissions.hasScreenCaptureAccess();
}

DisplayId ScreenCapture::displayContaining(Point point) const {
  return containingDisplay(platform_.displays, point);
}

double ScreenCapture::backingScale(DisplayId display) const {
  return usableScale(platform_.displays, display);
}

Point ScreenCapture::mouseLocation() const {
  return platform_.screenCaptureService.pointerLocation().value_or(Point{0, 0});
}

void ScreenCapture::captureDisplay(DisplayId display, std::optional<Rect> cropTo,
                                   Exclusions excluding, Completion completion) const {
  const auto info = platform_.displays.display(display);
  const Rect bounds = info ? info->bounds : Rect{};
  std::optional<Rect> crop;
  if (cropTo && cropTo->width >= 1 && cropTo->height >= 1) {
    const Rect onDisplay = cropTo->intersection(bounds);
    if (onDisplay.width >= 1 && onDisplay.height >= 1) crop = onDisplay;
  }
  auto request = std::make_shared<const DisplayRequest>(
      DisplayRequest{&platform_, display, crop, std::move(excluding), std::move(completion)});

  platform_.screenCaptureService.shareableContent(
      {.excludeDesktopWindows = false, .onScreenWindowsOnly = true},
      [request, bounds](CaptureResult<ShareableContent> result) {
        if (!result.ok()) {
          return displayFallback(*request, prefixed(kShareableContentPrefix, result.error()));
        }
        const ShareableContent& content = result.value();
        const bool found =
            std::any_of(content.displays.begin(), content.displays.end(),
                        [&](const ShareableDisplay& d) { return d.displayId == request->display; });
        if (!found) return displayFallback(*request, std::nullopt);

        std::vector<ProcessId> excluded;
        for (const auto& app : content.applications) {
          if (request->exclusions.bundleIdentifiers.contains(app.bundleIdentifier) ||
              request->exclusions.pids.contains(app.processId)) {
            excluded.push_back(app.processId);
          }
        }
        const Rect area = request->crop.value_or(bounds);
        const auto size = Geometry::pixelSize(
            area.size(), usableScale(request->platform->displays, request->display));
        CaptureConfiguration configuration;
        configuration.sourceRect = {area.x - bounds.x, area.y - bounds.y, area.width, area.height};
        configuration.width = size.width;
        configuration.height = size.height;
        configuration.showsCursor = false;
        request->platform->screenCaptureService.captureImage(
            ContentFilter::displayExcluding(request->display, std::move(excluded)), configuration,
            [request](CaptureResult<Image> shot) {
              if (shot.ok()) return request->completion(std::move(shot.value()), std::nullopt);
              displayFallback(*request, prefixed(kScreenshotPrefix, shot.error()));
            });
      });
}

void ScreenCapture::captureWindow(WindowId window, Completion completion) const {
  const Platform* platform = &platform_;
  auto done = std::make_shared<const Completion>(std::move(completion));
  platform_.screenCaptureService.shareableContent(
      {.excludeDesktopWindows = false, .onScreenWindowsOnly = true},
      [platform, window, done](CaptureResult<ShareableContent> result) {
        if (!result.ok()) {
          return windowFallback(*platform, window,
                                prefixed(kShareableContentPrefix, result.error()), *done);
        }
        const auto& windows = result.value().windows;
        const auto found = std::find_if(windows.begin(), windows.end(),
                                        [&](const auto& w) { return w.windowId == window; });
        if (found == windows.end()) return windowFallback(*platform, window, std::nullopt, *done);

        const Rect frame = found->frame;
        const DisplayId display =
            containingDisplay(platform->displays, {frame.midX(), frame.midY()});
        const auto size =
            Geometry::pixelSize(frame.size(), usableScale(platform->displays, display));
        CaptureConfiguration configuration;
        configuration.width = size.width;
        configuration.height = size.height;
        configuration.showsCursor = false;
        platform->screenCaptureService.captureImage(
            ContentFilter::desktopIndependentWindow(window), configuration,
            [platform, window, done](CaptureResult<Image> shot) {
              if (shot.ok()) return (*done)(std::move(shot.value()), std::nullopt);
              windowFallback(*platform, window, prefixed(kScreenshotPrefix, shot.error()), *done);
            });
      });
}

std::optional<WindowId> ScreenCapture::windowId(Point at, const Exclusions& excluding) const {
  const auto list =
      platform_.windowList.windows({.onScreenOnly = true, .excludeDesktopElements = true});
  if (!list) return std::nullopt;
  for (const auto& w : *list) {
    if (w.layer != window_layer::normal || !w.bounds.contains(at)) continue;
    if (excluding.pids.contains(w.ownerPid) || isScreenshotToolOwner(w.ownerName)) continue;
    const auto app = platform_.runningApplications.application(w.ownerPid);
    if (app && app->bundleIdentifier &&
        excluding.bundleIdentifiers.contains(*app->bundleIdentifier)) {
      continue;
    }
    return w.windowId;
  }
  return std::nullopt;
}

std::optional<Rect> ScreenCapture::windowBounds(WindowId window) const {
  const auto w = platform_.windowList.window(window);
  if (!w) return std::nullopt;
  return w->bounds;
}

std::optional<Rect> ScreenCapture::screenshotToolbarBounds() const {
  const auto list = platform_.windowList.windows({.onScreenOnly = true});
  if (!list) return std::nullopt;
  for (const auto& w : *list) {
    if (isScreenshotInterfaceOwner(w.ownerName) && w.layer >= 1000 && w.bounds.width >= 300 &&
        w.bounds.height <= 120) {
      return w.bounds;
    }
  }
  return std::nullopt;
}

bool ScreenCapture::isScreenshotChrome(Point at) const {
  const auto list = platform_.windowList.windows({.onScreenOnly = true});
  if (!list) return false;
  const auto display = platform_.displays.display(displayContaining(at));
  const Rect screen = display ? display->bounds : Rect{};
  return std::any_of(list->begin(), list->end(), [&](const WindowDescription& w) {
    return isScreenshotInterfaceOwner(w.ownerName) && w.bounds.contains(at) &&
           (w.bounds.width < 0.9 * screen.width || w.bounds.height < 0.9 * screen.height);
  });
}

std::optional<Bytes> ScreenCapture::encode(const Image& image, ImageFormat format) const {
  // An image carries no resolution of its own, so files are written at the platform's default
  // of 72 dots per inch, as an image destination does without properties.
  if (!format.isJPEG()) return platform_.imageCodec.encodePNG(image, 1);
  const double quality = std::isnan(format.quality()) ? 0 : std::clamp(format.quality(), 0.0, 1.0);
  return platform_.imageCodec.encodeJPEG(image, 1, quality);
}

std::optional<std::string> ScreenCapture::writeTemp(
    const Image& image, ImageFormat format,
    const std::optional<std::filesystem::path>& directory) const {
  const auto bytes = encode(image, format);
  if (!bytes) return std::nullopt;
  const auto folder = directory.value_or(platform_.locations.temporaryFolder());
  const Date now = platform_.clock.now();
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::string name = std::string(tempFilePrefix) +
                           std::to_string(platform_.runningApplications.currentProcessId()) + "-" +
                           std::to_string(milliseconds) + "-" +
                           platform_.random.uuid().string().substr(0, 8) + "." +
                           std::string(format.fileExtension());
  const auto path = folder / name;

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const std::uint8_t* next = bytes->data();
  std::size_t left = bytes->size();
  bool written = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    next += n;
    left -= std::size_t(n);
  }
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  // The stale sweep judges age by the platform's wall clock, so the file is stamped with it.
  std::error_code ignored;
  std::filesystem::last_write_time(
      path,
      std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::microseconds>(now)),
      ignored);
  return path.string();
}

int ScreenCapture::removeStaleTempFiles(
    double ageSeconds, const std::optional<std::filesystem::path>& directory) const {
  const auto folder = directory.value_or(platform_.locations.temporaryFolder());
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return 0;
  // In seconds, so that an age too large for the clock's ticks still compares sensibly.
  const double cutoff = secondsSince1970(platform_.clock.now()) - ageSeconds;
  int removed = 0;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const auto& entry = *entries;
    if (!entry.path().filename().string().starts_with(tempFilePrefix)) continue;
    std::error_code failed;
    const auto status = entry.symlink_status(failed);
    if (failed || !std::filesystem::is_regular_file(status)) continue;
    const auto modified = entry.last_write_time(failed);
    if (failed) continue;
    const double modifiedSeconds =
        std::chrono::duration<double>(std::chrono::file_clock::to_sys(modified).time_since_epoch())
            .count();
    if (!(modifiedSeconds < cutoff)) continue;
    if (std::filesystem::remove(entry.path(), failed) && !failed) ++removed;
  }
  return removed;
}

}  // namespace moxel
