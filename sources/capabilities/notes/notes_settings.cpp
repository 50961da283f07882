// A stored folder that is empty or relative names no folder the user chose, so it counts as
// unset rather than sending notes somewhere relative to wherever the process happens to run.
#include "capabilities/notes/notes_settings.h"

#include <string>
#include <utility>

namespace moxel {

NotesSettings::NotesSettings(UserDefaults& defaults, const std::filesystem::path& home)
    : defaults_(defaults),
      folder_(home / "Documents" / "Moxel Notes"),
      summonEnabled_(defaults.boolean(kSummonKey).value_or(true)) {
  if (const auto stored = defaults.text(kFolderKey)) {
    const std::filesystem::path path(*stored);
    if (path.is_absolute()) folder_ = path;
  }
}

void NotesSettings::setFolder(std::filesystem::path folder) {
  folder_ = std::move(folder);
  defaults_.set(kFolderKey, folder_.string());
  if (onChange) onChange();
}

void NotesSettings::setSummonEnabled(bool on) {
  summonEnabled_ = on;
  defaults_.set(kSummonKey, on);
  if (onChange) onChange();
}

NotesSettingsRows::NotesSettingsRows(
    std::shared_ptr<NotesSettings> settings, Folders& folders,
    std::function<void(const std::filesystem::path&)> folderChanged)
    : settings_(std::move(settings)), folders_(folders), folderChanged_(std::move(folderChanged)) {}

void NotesSettingsRows::chooseFolder() const {
  const auto chosen = folders_.choose(settings_->folder(), std::string(kPrompt));
  if (!chosen) return;
  settings_->setFolder(*chosen);
  if (folderChanged_) folderChanged_(*chosen);
}

SettingsRows NotesSettingsRows::rows() const {
  return {SettingsRow::folderRow(std::string(kFolderTitle), std::string(kFolderDetail),
                                 settings_->folder(), [this] { chooseFolder(); }),
          SettingsRow::toggle(
              std::string(kSummonTitle), std::nullopt, settings_->summonEnabled(),
              [settings = settings_] { settings->setSummonEnabled(!settings->summonEnabled()); })};
}

}  // namespace moxel
