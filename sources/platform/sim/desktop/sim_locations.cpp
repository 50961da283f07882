// The home is read through its canonical path, so that paths the system builds compare equal
// to the ones a test builds even when the temporary folder is reached through a symbolic link.
#include "platform/sim/desktop/sim_locations.h"

namespace moxel::sim {

// A home that cannot be written is the application's to find and report, as on a real machine:
// the folders that cannot be made are simply missing.
SimLocations::SimLocations(const std::filesystem::path& home) {
  std::error_code error;
  std::filesystem::create_directories(home, error);
  home_ = std::filesystem::weakly_canonical(home, error);
  if (error) home_ = std::filesystem::absolute(home, error);
  for (const auto& folder : {desktopFolder(), picturesFolder(), applicationSupportFolder(),
                             logsFolder(), preferencesFolder(), temporaryFolder()}) {
    std::filesystem::create_directories(folder, error);
  }
}

}  // namespace moxel::sim
