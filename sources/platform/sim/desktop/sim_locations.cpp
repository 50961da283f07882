// The home is read through its canonical path, so that paths the system builds compare equal
// to the ones a test builds even when the temporary folder is reached through a symbolic link.
#include "platform/sim/desktop/sim_locations.h"

namespace moxel::sim {

SimLocations::SimLocations(std::filesystem::path home) {
  std::filesystem::create_directories(home);
  home_ = std::filesystem::canonical(home);
  for (const auto& folder : {desktopFolder(), picturesFolder(), applicationSupportFolder(),
                             logsFolder(), preferencesFolder(), temporaryFolder()}) {
    std::filesystem::create_directories(folder);
  }
}

}  // namespace moxel::sim
