// The simulated user's folders: a real folder stands in for the home, with the standard folders
// the system reads and writes, so files are written and found exactly as on a real machine.
// The simulated machine has one disk, a real folder that holds the home: nothing of the
// simulation reaches a path outside it, whatever a setting or a link says.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/locations.h"

namespace moxel::sim {

class SimLocations final : public Locations {
 public:
  // Uses `home` as the home folder and creates it and its standard folders when missing, as
  // far as they can be made. `disk` is the machine's disk, the home or a folder that holds it;
  // empty: the home.
  explicit SimLocations(const std::filesystem::path& home, const std::filesystem::path& disk = {});

  std::filesystem::path homeFolder() const override { return home_; }
  std::filesystem::path applicationSupportFolder() const override {
    return home_ / "Library" / "Application Support";
  }
  // Inside the home, so that it goes with it when a test's home is removed.
  std::filesystem::path temporaryFolder() const override { return home_ / "tmp"; }
  std::optional<std::string> whyOutOfReach(const std::filesystem::path& path) const override;
  // The same, with the last part of the path taken as it is, not followed when it is a link:
  // the link itself is what a removal, a rename or a look at its entry touches.
  std::optional<std::string> whyEntryOutOfReach(const std::filesystem::path& path) const;
  const std::filesystem::path& disk() const { return disk_; }

  std::filesystem::path desktopFolder() const { return home_ / "Desktop"; }
  std::filesystem::path picturesFolder() const { return home_ / "Pictures"; }
  std::filesystem::path logsFolder() const { return home_ / "Library" / "Logs"; }
  std::filesystem::path preferencesFolder() const { return home_ / "Library" / "Preferences"; }

 private:
  std::filesystem::path home_;
  std::filesystem::path disk_;
};

// `path` with every link along it followed, dangling ones too, as the system follows them when
// it opens or makes a file there; ".." is taken after the link before it; what does not exist
// is taken as written. Relative paths are taken from the root.
std::filesystem::path followedPath(const std::filesystem::path& path);

}  // namespace moxel::sim
