// The folder is made only when the first terminal paste needs it, never at launch.
#include "app/delivery/pasted_folder.h"

#include <system_error>

#include "app/delivery/finder_target.h"

namespace moxel::PasteTarget {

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
