// The host's own setting: the captures folder, where kept screenshots and recordings go. One
// instance is made with the host, before any capability runs, so the default is the folder the
// system screenshot tool used before the screenshots capability took its location over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/defaults_keys.h"
#include "kit/system_screenshot_location.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"

namespace moxel {

// The answer to a new captures folder: taken, or refused with a sentence that names the path
// and the reason, fit to show the user.
struct FolderChoice {
  std::optional<std::string> refusal;
  bool accepted() const { return !refusal; }
  explicit operator bool() const { return accepted(); }
};

class AppSettings {
 public:
  // The folder's plain path, as text.
  static constexpr std::string_view kCapturesFolderKey = "screenshots.folder";

  static DefaultsKeys defaultsKeys() {
    return {{std::string(kCapturesFolderKey), DefaultsKind::text}};
  }

  // Reads the stored folder, or takes the system screenshot tool's original folder without
  // storing it. A stored folder that cannot hold files is passed over for the default, which is
  // said in the log; the stored value itself is left for the user to change. All three must
  // outlive the settings.
  AppSettings(UserDefaults& defaults, const SystemScreenshotLocation& screenshotLocation,
              SystemLog& log);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  const std::filesystem::path& capturesFolder() const { return capturesFolder_; }
  // Why the stored folder was passed over for the default, until another is taken; absent
  // when it was used or none was stored.
  const std::optional<std::string>& storedRefusal() const { return storedRefusal_; }
  // Takes and stores the folder at once when files can be kept there: it exists or can be
  // made, and takes a file; a folder of the home is stored as "~/…". Refuses, keeping the
  // current folder and the stored value, a path that is not absolute or lies off the user's
  // disk, that lies in the screenshot tool's private folder (whose files are swept away), or
  // that cannot hold files.
  FolderChoice setCapturesFolder(std::filesystem::path folder);

 private:
  // Why the folder cannot be the captures folder; absent when it can.
  std::optional<std::string> whyUnusable(const std::filesystem::path& folder) const;

  UserDefaults& defaults_;
  const SystemScreenshotLocation& screenshotLocation_;
  SystemLog& log_;
  std::filesystem::path capturesFolder_;
  std::optional<std::string> storedRefusal_;
};

}  // namespace moxel
