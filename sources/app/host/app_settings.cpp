// Reading and storing the captures folder.
#include "app/host/app_settings.h"

namespace moxel {

AppSettings::AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation)
    : defaults_(defaults), screenshotLocation_(screenshotLocation) {
  const auto stored = defaults_.text(kCapturesFolderKey);
  if (stored && isUsable(*stored))
    capturesFolder_ = *stored;
  else
    capturesFolder_ = screenshotLocation_.original();
}

bool AppSettings::setCapturesFolder(std::filesystem::path folder) {
  if (!isUsable(folder)) return false;
  capturesFolder_ = std::move(folder);
  defaults_.set(kCapturesFolderKey, capturesFolder_.string());
  return true;
}

// An empty or relative path would put kept files wherever the process happens to run; the
// private folder is emptied behind the user's back.
bool AppSettings::isUsable(const std::filesystem::path& folder) const {
  return folder.is_absolute() && !screenshotLocation_.isInsidePrivateFolder(folder);
}

}  // namespace moxel
