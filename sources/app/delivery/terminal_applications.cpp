// The terminal list is tested exactly: an identifier that merely looks like a terminal's belongs
// to some other application.
#include "app/delivery/terminal_applications.h"

#include <algorithm>

namespace moxel::PasteTarget {

bool isTerminalBundleID(std::string_view bundleID) {
  return std::find(terminalBundleIDs.begin(), terminalBundleIDs.end(), bundleID) !=
         terminalBundleIDs.end();
}

bool isTerminalApplication(const RunningApplications& applications, std::optional<ProcessId> pid) {
  if (!pid) return false;
  const auto application = applications.application(*pid);
  return application && application->bundleIdentifier &&
         isTerminalBundleID(*application->bundleIdentifier);
}

}  // namespace moxel::PasteTarget
