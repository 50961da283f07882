// Reading and storing the captures folder. A folder that cannot hold files would have every
// kept screenshot fail later, one by one; it is refused at once instead, with its reason.
#include "app/host/app_settings.h"

#include <string>

#include "kit/folders.h"
#include "kit/moxel_log.h"

namespace moxel {

AppSettings::AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation,
                         SystemLog& log)
    : defaults_(defaults), screenshotLocation_(screenshotLocation), log_(log) {
  capturesFolder_ = screenshotLocation_.original();
  const auto stored = defaults_.text(kCapturesFolderKey);
  if (!stored) return;
  const std::filesystem::path home = screenshotLocation_.locations().homeFolder();
  const std::filesystem::path folder = Folders::storedFolder(*stored, home);
  if (const auto problem = whyUnusable(folder)) {
    storedRefusal_ = "the stored captures folder " + *stored + " cannot be used (" + *problem +
                     "); using " + Folders::displayPath(capturesFolder_, home);
    logDiagnostic(log_, "the stored captures folder " + *stored + " cannot be used (" + *problem +
                            "); using " + capturesFolder_.string());
    return;
  }
  capturesFolder_ = folder;
}

FolderChoice AppSettings::setCapturesFolder(std::filesystem::path folder) {
  if (const auto problem = whyUnusable(folder))
    return {"cannot keep captures in " + folder.string() + ": " + *problem};
  capturesFolder_ = std::move(folder);
  storedRefusal_.reset();
  // Kept as a folder of the home where it is one, so a copy of the home keeps its own.
  defaults_.set(kCapturesFolderKey,
                Folders::storedPath(capturesFolder_, screenshotLocation_.locations().homeFolder()));
  return {};
}

// An empty or relative path would put kept files wherever the process happens to run, and a
// folder off the user's disk is not the user's to fill; the private folder is emptied behind
// the user's back.
std::optional<std::string> AppSettings::whyUnusable(const std::filesystem::path& folder) const {
  // Off the user's disk (or not absolute), nothing of the user's may be written there.
  if (auto problem = screenshotLocation_.locations().whyOutOfReach(folder)) return problem;
  if (screenshotLocation_.isInsidePrivateFolder(folder))
    return "it is the screenshot tool's private folder, which is emptied after every screenshot";
  return Folders::whyCannotHoldFiles(folder);
}

}  // namespace moxel
