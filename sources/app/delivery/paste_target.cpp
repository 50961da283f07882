// The paste vocabulary's few operations. The terminal list is tested exactly: an identifier that
// merely looks like a terminal's belongs to some other application.
#include "app/delivery/paste_target.h"

#include <algorithm>
#include <system_error>

#include "app/delivery/finder_target.h"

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

std::filesystem::path pastedFolder(const Locations& locations) {
  return locations.homeFolder() / "Pictures" / "Moxel Dazuvu";
}

std::optional<std::filesystem::path> saveForTerminal(const HeldScreenshot& card,
                                                     FinderTarget& finderTarget,
                                                     const Locations& locations) {
  const std::filesystem::path folder = pastedFolder(locations);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return finderTarget.save(card, folder);
}

}  // namespace moxel::PasteTarget
