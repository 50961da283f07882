// The simulated user's folders: a real folder stands in for the home, with the standard folders
// the system reads and writes, so files are written and found exactly as on a real machine.
#pragma once

#include <filesystem>

#include "platform/locations.h"

namespace moxel::sim {

class SimLocations final : public Locations {
 public:
  // Uses `home` as the home folder and creates it and its standard folders when missing, as
  // far as they can be made.
  explicit SimLocations(const std::filesystem::path& home);

  std::filesystem::path homeFolder() const override { return home_; }
  std::filesystem::path applicationSupportFolder() const override {
    return home_ / "Library" / "Application Support";
  }
  // Inside the home, so that it goes with it when a test's home is removed.
  std::filesystem::path temporaryFolder() const override { return home_ / "tmp"; }

  std::filesystem::path desktopFolder() const { return home_ / "Desktop"; }
  std::filesystem::path picturesFolder() const { return home_ / "Pictures"; }
  std::filesystem::path logsFolder() const { return home_ / "Library" / "Logs"; }
  std::filesystem::path preferencesFolder() const { return home_ / "Library" / "Preferences"; }

 private:
  std::filesystem::path home_;
};

}  // namespace moxel::sim
