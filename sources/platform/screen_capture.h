// The screen-capture service: what the window server lets this process see of the screen. The
// capture framework lists the shareable content (displays, windows, applications) and takes a
// screenshot through a content filter, asynchronously; the window server itself hands out a
// whole display's image or one window's, synchronously, as the older fallback. Both honour the
// screen-recording permission and every window's sharing type: a window that refuses sharing
// never shows in any capture. Anything may fail, and says so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/displays.h"
#include "platform/running_applications.h"
#include "platform/window_list.h"

namespace moxel {

// Why the capture framework gave nothing.
struct CaptureError {
  enum class Code {
    // The user has not allowed this process to record the screen.
    userDeclined,
    // The display or window asked for is not (or no longer) there.
    noContent,
    // The request cannot be met (an output size of nothing, or too large to hold).
    invalidParameter,
    // Any other failure inside the framework.
    failed,
  };
  Code code = Code::failed;
  // The framework's own sentence, as a log or a user may read it.
  std::string localizedDescription{};
  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

// A value or the reason there is none; never both, never neither.
template <class T>
class CaptureResult {
 public:
  CaptureResult(T value) : result_(std::move(value)) {}
  CaptureResult(CaptureError error) : result_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(result_); }
  const T& value() const { return std::get<T>(result_); }
  T& value() { return std::get<T>(result_); }
  const CaptureError& error() const { return std::get<CaptureError>(result_); }

 private:
  std::variant<T, CaptureError> result_;
};

struct ShareableApplication {
  ProcessId processId = 0;
  // Empty for a process without a bundle, as the framework reports it.
  std::string bundleIdentifier{};
  std::string applicationName{};
  friend bool operator==(const ShareableApplication&, const ShareableApplication&) = default;
};

struct ShareableDisplay {
  DisplayId displayId = 0;
  // In the global display space.
  Rect frame{};
  // In points.
  int width = 0;
  int height = 0;
  friend bool operator==(const ShareableDisplay&, const ShareableDisplay&) = default;
};

struct ShareableWindow {
  WindowId windowId = 0;
  // In the global display space.
  Rect frame{};
  std::optional<std::string> title{};
  int windowLayer = window_layer::normal;
  // Absent for a window whose owner the framework cannot name.
  std::optional<ShareableApplication> owningApplication{};
  bool isOnScreen = true;
  friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

struct ShareableContent {
  std::vector<ShareableDisplay> displays{};
  // Front to back.
  std::vector<ShareableWindow> windows{};
  std::vector<ShareableApplication> applications{};
};

struct ShareableContentOptions {
  // Leave out the desktop picture and the desktop icons.
  bool excludeDesktopWindows = false;
  bool onScreenWindowsOnly = true;
};

// What a screenshot shows: a display less some applications' and some windows' windows, or a
// single window on its own, apart from the desktop.
struct ContentFilter {
  enum class Kind { display, desktopIndependentWindow };

  static ContentFilter displayExcluding(DisplayId display,
                                        std::vector<ProcessId> excludedApplications,
                                        std::vector<WindowId> excludedWindows = {}) {
    ContentFilter filter;
    filter.kind = Kind::display;
    filter.displayId = display;
    filter.excludedApplications = std::move(excludedApplications);
    filter.excludedWindows = std::move(excludedWindows);
    return filter;
  }
  static ContentFilter desktopIndependentWindow(WindowId window) {
    ContentFilter filter;
    filter.kind = Kind::desktopIndependentWindow;
    filter.windowId = window;
    return filter;
  }

  Kind kind = Kind::display;
  DisplayId displayId = 0;
  // Every window of these processes is left out, including windows they open later.
  std::vector<ProcessId> excludedApplications{};
  std::vector<WindowId> excludedWindows{};
  WindowId windowId = 0;
  friend bool operator==(const ContentFilter&, const ContentFilter&) = default;
};

struct CaptureConfiguration {
  // The part of the filtered content to take, in points from its top-left corner (the
  // display's, or the window's); empty: all of it.
  Rect sourceRect{};
  // The image's size in pixels; the source is stretched to fill it. 0: the source's size at
  // its display's scale.
  int width = 0;
  int height = 0;
  bool showsCursor = true;
  friend bool operator==(const CaptureConfiguration&, const CaptureConfiguration&) = default;
};

class ScreenCaptureService {
 public:
  using ContentCompletion = std::function<void(CaptureResult<ShareableContent>)>;
  using ImageCompletion = std::function<void(CaptureResult<Image>)>;

  virtual ~ScreenCaptureService() = default;

  // The framework's half. Each call returns at once; its completion runs exactly once, later,
  // on the framework's own callback queue (never the caller's), so callers hop to their own
  // queue before they touch their state. Without screen-recording permission both fail with
  // `userDeclined`.
  virtual void shareableContent(ShareableContentOptions options, ContentCompletion completion) = 0;
  virtual void captureImage(ContentFilter filter, CaptureConfiguration configuration,
                            ImageCompletion completion) = 0;

  // The window server's half, answered on the calling queue. A whole display at its full
  // resolution, every window in it; absent without permission, for an unknown display, or
  // when the window server cannot make one.
  virtual std::optional<Image> displayImage(DisplayId display) = 0;
  // One window alone at the resolution of the display its centre lies on; absent as above, and
  // for a window that is gone, off screen or refuses sharing.
  virtual std::optional<Image> windowImage(WindowId window) = 0;

  // Where the window server has the pointer now, in the global display space; absent when it
  // cannot say. Captures read it to find the display the user is working on.
  virtual std::optional<Point> pointerLocation() const = 0;
};

}  // namespace moxel
