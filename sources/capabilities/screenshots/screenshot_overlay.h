// Whether the system screenshot tool's interface covers a large part of the screen right now.
// The screenshot monitor ends a session only when the tool's process goes, and once in a while
// the tool's interface vanishes while its process lingers; the capability's watchdog polls this
// to notice it and give the companion back to the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/displays.h"
#include "platform/process_table.h"
#include "platform/running_applications.h"
#include "platform/window_list.h"

namespace moxel {

class ScreenshotOverlay {
 public:
  // The tool's own names for its interface. The owner name is compared lower-cased, the other
  // two exactly.
  static constexpr std::string_view kOwnerName = "screencaptureui";
  static constexpr std::string_view kBundleIdentifier = "com.apple.screencaptureui";
  static constexpr std::string_view kExecutableName = "screencaptureui";
  // Of the smallest display's area; a window at least this large is the selection overlay, not
  // the toolbar or the thumbnail.
  static constexpr double kCoverageFraction = 0.4;

  // All four must outlive the test.
  ScreenshotOverlay(const WindowList& windows, const Displays& displays,
                    const RunningApplications& applications, const ProcessTable& processes);

  // Some on-screen window of the tool's interface is at least 40 % as large as the smallest
  // display. Main queue; reads platform state only.
  bool isVisible() const;

  // The window owner name (lower-cased) is the interface's, or the running application with that
  // process id has the interface's bundle identifier or executable name. False for a process
  // that is no running application.
  bool isScreenshotUI(ProcessId pid, const std::optional<std::string>& owner) const;

 private:
  const WindowList& windows_;
  const Displays& displays_;
  const RunningApplications& applications_;
  const ProcessTable& processes_;
};

}  // namespace moxel
