// The window server's list of windows of every application. It is what answers "which window
// is under this point" without asking the application, so a hung application cannot stall the
// answer. Fields the window server withholds (titles without screen-recording access, names of
// some owners) come back absent rather than empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "platform/running_applications.h"

namespace moxel {

using WindowId = std::uint32_t;

// Window levels as the window list reports them in `layer`: higher lies in front. Ordinary
// application windows are at `normal`; only those count as "a window under the pointer".
namespace window_layer {
inline constexpr int desktop = -2147483623;
inline constexpr int desktopIcon = -2147483603;
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int mainMenu = 24;
inline constexpr int statusBar = 25;
inline constexpr int popUpMenu = 101;
inline constexpr int screenSaver = 1000;
// Windows at or below this level are desktop elements (the desktop picture and its icons).
inline constexpr int highestDesktopElement = desktopIcon;
}  // namespace window_layer

// Whether screen capture may read a window's contents.
enum class WindowSharingType { none, readOnly, readWrite };

struct WindowDescription {
  WindowId windowId = 0;
  ProcessId ownerPid = 0;
  std::optional<std::string> ownerName;
  int layer = window_layer::normal;
  // In the global display space.
  Rect bounds;
  std::optional<std::string> title;
  bool isOnScreen = true;
  WindowSharingType sharingType = WindowSharingType::readWrite;
  double alpha = 1;
  friend bool operator==(const WindowDescription&, const WindowDescription&) = default;
};

struct WindowListOptions {
  // Leave out windows that are ordered out or minimised.
  bool onScreenOnly = true;
  // Leave out the desktop picture and the desktop icons.
  bool excludeDesktopElements = false;
};

class WindowList {
 public:
  virtual ~WindowList() = default;

  // The windows front to back. Absent when the window server cannot be asked.
  virtual std::optional<std::vector<WindowDescription>> windows(
      WindowListOptions options) const = 0;
  // One window by id, on screen or not; absent when there is no such window.
  virtual std::optional<WindowDescription> window(WindowId id) const = 0;
};

}  // namespace moxel
