// The user's folders. Files themselves are real files reached through std::filesystem; this
// names where the user's home and the system's standard folders are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

class Locations {
 public:
  virtual ~Locations() = default;

  virtual std::filesystem::path homeFolder() const = 0;
  // "Library/Application Support" in the user domain.
  virtual std::filesystem::path applicationSupportFolder() const = 0;
  // The per-user temporary folder.
  virtual std::filesystem::path temporaryFolder() const = 0;
  // Why the user's files may not be kept at `path`, followed through its links: it is not
  // absolute, or it lies outside the disk the user's files live on (another volume, a system
  // folder); absent when they may. A folder stored in a setting is asked this before use.
  virtual std::optional<std::string> whyOutOfReach(const std::filesystem::path& path) const = 0;
};

}  // namespace moxel
