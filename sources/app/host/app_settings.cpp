// Reading and storing the captures folder. A folder that cannot hold files would have every
// kept screenshot fail later, one by one; it is refused at once instead, with its reason.
#include "app/host/app_settings.h"

#include "kit/folders.h"
#include "kit/moxel_log.h"

namespace moxel {

AppSettings::AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation,
                         SystemLog& log)
    : defaults_(defaults), screenshotLocation_(screenshotLocation), log_(log) {
  capturesFolder_ = screenshotLocation_.original();
  const auto stored = defaults_.text(kCapturesFolderKey);
  if (!stored) return;
  if (const auto problem = whyUnusable(*stored)) {
    logDiagnostic(log_, "the stored captures folder " + *stored + " cannot be used (" + *problem +
                            "); using " + capturesFolder_.string());
    return;
  }
  capturesFolder_ = *stored;
}

FolderChoice AppSettings::setCapturesFolder(std::filesystem::path folder) {
  if (const auto problem = whyUnusable(folder))
    return {"cannot keep captures in " + folder.string() + ": " + *problem};
  capturesFolder_ = std::move(folder);
  defaults_.set(kCapturesFolderKey, capturesFolder_.string());
  return {};
}

// An empty or relative path would put kept files wherever the process happens to run; the
// private folder is emptied behind the user's back.
std::optional<std::string> AppSettings::whyUnusable(const std::filesystem::path& folder) const {
  if (!folder.is_absolute()) return "it is not an absolute path";
  if (screenshotLocation_.isInsidePrivateFolder(folder))
    return "it is the screenshot tool's private folder, which is emptied after every screenshot";
  return Folders::whyCannotHoldFiles(folder);
}

}  // namespace moxel
