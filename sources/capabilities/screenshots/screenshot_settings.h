// The screenshots capability's one option, keeping every screenshot as a file, and the row that
// shows it under the capability's switch in the settings window.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "kit/defaults_keys.h"
#include "kit/settings_row.h"
#include "platform/user_defaults.h"

namespace moxel {

class ScreenshotSettings {
 public:
  // A Boolean in the standard user defaults.
  static constexpr std::string_view kKeepKey = "screenshots.keep";
  static DefaultsKeys defaultsKeys() { return {{std::string(kKeepKey), DefaultsKind::boolean}}; }

  // Reads "screenshots.keep": the stored value when it is a Boolean, otherwise false. `defaults`
  // must outlive the settings.
  explicit ScreenshotSettings(UserDefaults& defaults);
  ScreenshotSettings(const ScreenshotSettings&) = delete;
  ScreenshotSettings& operator=(const ScreenshotSettings&) = delete;

  bool keep() const { return keep_; }
  // Takes the value and writes it back as a Boolean, also when it did not change, then tells
  // `onChange`.
  void setKeep(bool keep);

  // Told after every assignment, so that a view showing the setting is built again.
  std::function<void()> onChange;

 private:
  UserDefaults& defaults_;
  bool keep_;
};

// The settings row: "Keep every screenshot" with a detail that says what the current choice
// means, and a switch bound to `keep`.
class ScreenshotSettingsRows {
 public:
  static constexpr std::string_view kTitle = "Keep every screenshot";
  static constexpr std::string_view kDetailOn =
      "Each one is saved to your captures folder as you take it. Shaking only lets go of it.";
  static constexpr std::string_view kDetailOff =
      "Nothing is saved unless you drop it somewhere. Shaking throws it away.";

  explicit ScreenshotSettingsRows(std::shared_ptr<ScreenshotSettings> settings);

  // The row as the settings window shows it under the capability's switch; its action flips
  // the setting.
  SettingsRows rows() const;

 private:
  std::shared_ptr<ScreenshotSettings> settings_;
};

}  // namespace moxel
