// The user's folders. Files themselves are real files reached through std::filesystem; this
// names where the user's home and the system's standard folders are.
#pragma once

#include <filesystem>

namespace moxel {

class Locations {
 public:
  virtual ~Locations() = default;

  virtual std::filesystem::path homeFolder() const = 0;
  // "Library/Application Support" in the user domain.
  virtual std::filesystem::path applicationSupportFolder() const = 0;
  // The per-user temporary folder.
  virtual std::filesystem::path temporaryFolder() const = 0;
};

}  // namespace moxel
