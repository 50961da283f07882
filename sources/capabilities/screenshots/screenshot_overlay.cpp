// Measured against the smallest display, so a full-screen overlay on any display counts, while
// the tool's toolbar and floating thumbnail never do.
#include "capabilities/screenshots/screenshot_overlay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <limits>

namespace moxel {

namespace {

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

ScreenshotOverlay::ScreenshotOverlay(const WindowList& windows, const Displays& displays,
                                     const RunningApplications& applications,
                                     const ProcessTable& processes)
    : windows_(windows), displays_(displays), applications_(applications), processes_(processes) {}

bool ScreenshotOverlay::isScreenshotUI(ProcessId pid,
                                       const std::optional<std::string>& owner) const {
  if (owner && lowerCased(*owner) == kOwnerName) return true;
  const auto application = applications_.application(pid);
  if (!application) return false;
  if (application->bundleIdentifier == kBundleIdentifier) return true;
  std::array<char, ProcessTable::kMaxPathBytes> buffer{};
  const auto length = processes_.executablePath(pid, buffer);
  if (!length) return false;
  const std::filesystem::path executable(std::string(buffer.data(), *length));
  return executable.filename() == kExecutableName;
}

bool ScreenshotOverlay::isVisible() const {
  const auto windows =
      windows_.windows(WindowListOptions{.onScreenOnly = true, .excludeDesktopElements = true});
  if (!windows) return false;

  double smallestArea = 0;
  const auto displays = displays_.displays();
  if (!displays.empty()) {
    smallestArea = std::numeric_limits<double>::infinity();
    for (const DisplayInfo& display : displays)
      smallestArea = std::min(smallestArea, display.bounds.width * display.bounds.height);
  }
  if (!(smallestArea > 0)) return false;

  for (const WindowDescription& window : *windows) {
    if (!isScreenshotUI(window.ownerPid, window.ownerName)) continue;
    if (window.bounds.width * window.bounds.height >= kCoverageFraction * smallestArea) return true;
  }
  return false;
}

}  // namespace moxel
