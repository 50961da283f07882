// The tool's location is written by the user, by other programs and by our own takeover, so the
// same folder can arrive spelt in many ways. Comparing normalised paths is what keeps the swept
// private folder from ever becoming the place kept screenshots go.
#include "kit/system_screenshot_location.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "kit/folders.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// Resolves symbolic links of the part that exists, folds "." and "..", and drops a trailing
// slash, so two spellings of one folder compare equal.
fs::path normalised(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  if (error) result = path;
  result = result.lexically_normal();
  if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
  return result;
}

bool isSameOrInside(const fs::path& path, const fs::path& folder) {
  const fs::path p = normalised(path);
  const fs::path f = normalised(folder);
  // Whole components, so ".../CapturesOld" is not inside ".../Captures".
  return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

}  // namespace

SystemScreenshotLocation::SystemScreenshotLocation(const UserDefaults& defaults,
                                                   const Locations& locations)
    : defaults_(defaults),
      locations_(locations),
      privateFolder_(locations.applicationSupportFolder() / "Moxel Dazuvu" / "Captures") {}

fs::path SystemScreenshotLocation::desktop() const {
  return locations_.homeFolder() / "Desktop";
}

bool SystemScreenshotLocation::isInsidePrivateFolder(const fs::path& folder) const {
  return isSameOrInside(folder, privateFolder_);
}

fs::path SystemScreenshotLocation::original() const {
  const std::optional<std::string> location =
      defaults_.flag(savedKey) ? defaults_.text(originalLocationKey)
                               : defaults_.text(locationKey, UserDefaults::kScreenCapture);
  if (!location || location->empty()) return desktop();

  const fs::path path = Folders::storedFolder(*location, locations_.homeFolder());
  // A relative path (including "~user/...", which names another user's home) would resolve
  // against whatever the working directory happens to be; whyOutOfReach refuses it.
  // Nor can a folder off the user's disk be where the tool saved.
  if (locations_.whyOutOfReach(path)) return desktop();
  if (isInsidePrivateFolder(path)) return desktop();
  return fs::path(withoutTrailingSlashes(path.lexically_normal().string()));
}

}  // namespace moxel
