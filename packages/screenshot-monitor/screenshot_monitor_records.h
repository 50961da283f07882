// The values the screenshot monitor shares with its neighbours: what a run of the system
// screenshot tool was asked to do, where the picture goes, who started the run, the problems
// the monitor reports, and the capture it hands to its listener. They come before the rest of
// the monitor because the tool's argument parser needs them; ScreenshotMonitor takes them in
// as its own nested names (ScreenshotMonitor::Mode, ScreenshotMonitor::Capture, ...).
//
// Each enumeration has a text raw value, used in the monitor's event records; making one from
// text compares exactly and gives nothing for any other text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/date.h"
#include "core/geometry.h"
#include "core/image.h"
#include "platform/displays.h"

namespace moxel {

struct ScreenshotMonitorRecords {
  // What the run lets the user take. `interactive` is a run that shows the tool's panel;
  // `selection` a dragged region (the user may switch to picking a window).
  enum class Mode { screen, selection, window, interactive, unknown };
  enum class Destination { file, clipboard, unknown };
  // `hotkey`: started by the system's keyboard shortcuts; `cli`: from a command line.
  enum class Origin { hotkey, cli, unknown };
  enum class Problem { accessibilityDenied, screenRecordingDenied, eventTapDisabled };

  // One picture taken for a session, as the listener receives it. Only the origin can change
  // after the fact: a listener may learn more about who started the run than the monitor did.
  class Capture {
   public:
    Capture(Image image, std::optional<Rect> rect, DisplayId displayId, double scale, Mode mode,
            Destination destination, Origin origin, std::optional<std::string> tempFilePath,
            Date timestamp)
        : image_(std::move(image)),
          rect_(rect),
          displayId_(displayId),
          scale_(scale),
          mode_(mode),
          destination_(destination),
          origin_(origin),
          tempFilePath_(std::move(tempFilePath)),
          timestamp_(timestamp) {}

    // In pixels.
    const Image& image() const { return image_; }
    // The grabbed region in the global display space, in points; absent for a whole display
    // and for a window.
    const std::optional<Rect>& rect() const { return rect_; }
    DisplayId displayId() const { return displayId_; }
    // Pixels per point of that display.
    double scale() const { return scale_; }
    // `window` when the user switched to picking a window during the session.
    Mode mode() const { return mode_; }
    Destination destination() const { return destination_; }
    Origin origin() const { return origin_; }
    void setOrigin(Origin origin) { origin_ = origin; }
    // Absent when no temporary file was written.
    const std::optional<std::string>& tempFilePath() const { return tempFilePath_; }
    // When the result was processed.
    Date timestamp() const { return timestamp_; }

   private:
    Image image_;
    std::optional<Rect> rect_;
    DisplayId displayId_;
    double scale_;
    Mode mode_;
    Destination destination_;
    Origin origin_;
    std::optional<std::string> tempFilePath_;
    Date timestamp_;
  };
};

constexpr std::string_view rawValue(ScreenshotMonitorRecords::Mode mode) {
  using enum ScreenshotMonitorRecords::Mode;
  switch (mode) {
    case screen:
      return "screen";
    case selection:
      return "selection";
    case window:
      return "window";
    case interactive:
      return "interactive";
    case unknown:
      return "unknown";
  }
  return "unknown";
}

constexpr std::string_view rawValue(ScreenshotMonitorRecords::Destination destination) {
  using enum ScreenshotMonitorRecords::Destination;
  switch (destination) {
    case file:
      return "file";
    case clipboard:
      return "clipboard";
    case unknown:
      return "unknown";
  }
  return "unknown";
}

constexpr std::string_view rawValue(ScreenshotMonitorRecords::Origin origin) {
  using enum ScreenshotMonitorRecords::Origin;
  switch (origin) {
    case hotkey:
      return "hotkey";
    case cli:
      return "cli";
    case unknown:
      return "unknown";
  }
  return "unknown";
}

constexpr std::string_view rawValue(ScreenshotMonitorRecords::Problem problem) {
  using enum ScreenshotMonitorRecords::Problem;
  switch (problem) {
    case accessibilityDenied:
      return "accessibility_denied";
    case screenRecordingDenied:
      return "screen_recording_denied";
    case eventTapDisabled:
      return "event_tap_disabled";
  }
  return "";
}

// Every case of a record enumeration, in declaration order.
template <class E>
constexpr auto allCases();
template <>
constexpr auto allCases<ScreenshotMonitorRecords::Mode>() {
  using enum ScreenshotMonitorRecords::Mode;
  return std::array{screen, selection, window, interactive, unknown};
}
template <>
constexpr auto allCases<ScreenshotMonitorRecords::Destination>() {
  using enum ScreenshotMonitorRecords::Destination;
  return std::array{file, clipboard, unknown};
}
template <>
constexpr auto allCases<ScreenshotMonitorRecords::Origin>() {
  using enum ScreenshotMonitorRecords::Origin;
  return std::array{hotkey, cli, unknown};
}
template <>
constexpr auto allCases<ScreenshotMonitorRecords::Problem>() {
  using enum ScreenshotMonitorRecords::Problem;
  return std::array{accessibilityDenied, screenRecordingDenied, eventTapDisabled};
}

// The case whose raw value is exactly `raw`:
// fromRawValue<ScreenshotMonitorRecords::Mode>("window").
template <class E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
  for (E e : allCases<E>()) {
    if (rawValue(e) == raw) return e;
  }
  return std::nullopt;
}

}  // namespace moxel
