// A stored folder that is empty or relative names no folder the user chose, so it is refused
// rather than sending notes somewhere relative to wherever the process happens to run; so is one
// off the user's disk, and one whose files would be swept away, whether chosen now or stored
// before. A folder in the home is kept as "~/…", so a copy of the home keeps its own notes.
#include "capabilities/notes/notes_settings.h"

#include <string>
#include <utility>

#include "kit/moxel_log.h"

namespace moxel {

NotesSettings::NotesSettings(UserDefaults& defaults, const Locations& locations, SystemLog& log)
    : defaults_(defaults),
      locations_(locations),
      screenshotLocation_(defaults, locations),
      folder_(locations.homeFolder() / "Documents" / "Moxel Notes"),
      summonEnabled_(defaults.boolean(kSummonKey).value_or(true)) {
  const auto stored = defaults.text(kFolderKey);
  if (!stored) return;
  const std::filesystem::path path = Folders::storedFolder(*stored, locations.homeFolder());
  if (const auto problem = whyUnusable(path)) {
    storedRefusal_ = "the stored notes folder " + *stored + " cannot be used (" + *problem +
                     "); using " + Folders::displayPath(folder_, locations.homeFolder());
    logDiagnostic(log, "the stored notes folder \"" + *stored + "\" cannot be used (" + *problem +
                           "); using " + folder_.string());
    return;
  }
  folder_ = path;
}

std::optional<std::string> NotesSettings::whyUnusable(const std::filesystem::path& folder) const {
  if (auto problem = locations_.whyOutOfReach(folder)) return problem;
  if (screenshotLocation_.isInsidePrivateFolder(folder)) return std::string(kPrivateFolderRefusal);
  return std::nullopt;
}

std::optional<std::string> NotesSettings::setFolder(std::filesystem::path folder) {
  if (const auto problem = whyUnusable(folder))
    return "cannot keep notes in " + folder.string() + ": " + *problem;
  folder_ = std::move(folder);
  storedRefusal_.reset();
  defaults_.set(kFolderKey, Folders::storedPath(folder_, locations_.homeFolder()));
  if (onChange) onChange();
  return std::nullopt;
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
  refusal_ = settings_->setFolder(*chosen);
  if (refusal_) {
    if (settings_->onChange) settings_->onChange();
    return;
  }
  if (folderChanged_) folderChanged_(*chosen);
}

SettingsRows NotesSettingsRows::rows() const {
  return {SettingsRow::folderRow(
              std::string(kFolderTitle),
              refusal_.value_or(settings_->storedRefusal().value_or(std::string(kFolderDetail))),
              settings_->folder(), [this] { chooseFolder(); }),
          SettingsRow::toggle(
              std::string(kSummonTitle), std::nullopt, settings_->summonEnabled(),
              [settings = settings_] { settings->setSummonEnabled(!settings->summonEnabled()); })};
}

}  // namespace moxel
