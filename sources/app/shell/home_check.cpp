// The application's own folder must take a file; kit's folder check says why it cannot.
#include "app/shell/home_check.h"

#include "kit/folders.h"

namespace moxel {

std::optional<std::string> unwritableHome(const Locations& locations) {
  const std::filesystem::path folder = locations.applicationSupportFolder() / "Moxel Dazuvu";
  if (const auto reason = Folders::whyCannotHoldFiles(folder))
    return "home folder not writable: " + folder.string() + " (" + *reason + ")";
  return std::nullopt;
}

}  // namespace moxel
