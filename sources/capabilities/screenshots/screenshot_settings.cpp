// The stored choice is read once and written on every change; the row never keeps a copy of it.
#include "capabilities/screenshots/screenshot_settings.h"

#include <string>
#include <utility>

namespace moxel {

ScreenshotSettings::ScreenshotSettings(UserDefaults& defaults)
    : defaults_(defaults), keep_(defaults.boolean(kKeepKey).value_or(false)) {}

void ScreenshotSettings::setKeep(bool keep) {
  keep_ = keep;
  defaults_.set(kKeepKey, keep);
  if (onChange) onChange();
}

ScreenshotSettingsRows::ScreenshotSettingsRows(std::shared_ptr<ScreenshotSettings> settings)
    : settings_(std::move(settings)) {}

SettingsRows ScreenshotSettingsRows::rows() const {
  const bool keep = settings_->keep();
  return {SettingsRow::toggle(std::string(kTitle), std::string(keep ? kDetailOn : kDetailOff), keep,
                              [settings = settings_] { settings->setKeep(!settings->keep()); })};
}

}  // namespace moxel
