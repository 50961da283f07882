// The host's own setting: the captures folder, where kept screenshots and recordings go. One
// instance is made with the host, before any capability runs, so the default is the folder the
// system screenshot tool used before the screenshots capability took its location over.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit/system_screenshot_location.h"
#include "platform/user_defaults.h"

namespace moxel {

class AppSettings {
 public:
  // The folder's plain path, as text.
  static constexpr std::string_view kCapturesFolderKey = "screenshots.folder";

  // Reads the stored folder, or takes the system screenshot tool's original folder without
  // storing it. Both must outlive the settings.
  AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  const std::filesystem::path& capturesFolder() const { return capturesFolder_; }
  // Takes and stores the folder at once. Refuses, keeping the current folder, a path that is
  // not absolute or that lies in the screenshot tool's private folder, whose files are swept
  // away.
  bool setCapturesFolder(std::filesystem::path folder);

 private:
  bool isUsable(const std::filesystem::path& folder) const;

  UserDefaults& defaults_;
  const SystemScreenshotLocation& screenshotLocation_;
  std::filesystem::path capturesFolder_;
};

}  // namespace moxel
