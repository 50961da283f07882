// The notes capability's two options, kept in the user defaults: the notes folder and whether
// holding ⌥ on empty space offers a note; and the rows that describe them to the settings window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/defaults_keys.h"
#include "kit/folders.h"
#include "kit/settings_row.h"
#include "kit/system_screenshot_location.h"
#include "platform/locations.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"

namespace moxel {

class NotesSettings {
 public:
  static constexpr std::string_view kFolderKey = "notes.folder";
  static constexpr std::string_view kSummonKey = "noteSummonEnabled";
  static DefaultsKeys defaultsKeys() {
    return {{std::string(kFolderKey), DefaultsKind::text},
            {std::string(kSummonKey), DefaultsKind::boolean}};
  }

  // Why a folder cannot hold the notes: the screenshot tool's private folder, whose files are
  // swept away after every screenshot, would take the notes with them.
  static constexpr std::string_view kPrivateFolderRefusal =
      "it is the screenshot tool's private folder, which is emptied after every screenshot";

  // `defaults` and `locations` must outlive the settings; the home folder gives the default
  // folder; a stored folder that cannot be used is told to `log`.
  NotesSettings(UserDefaults& defaults, const Locations& locations, SystemLog& log);
  NotesSettings(const NotesSettings&) = delete;
  NotesSettings& operator=(const NotesSettings&) = delete;

  // The stored folder when it is one the notes may live in ("~/…" is in the home), else
  // "Documents/Moxel Notes" in the home.
  const std::filesystem::path& folder() const { return folder_; }
  // Why the stored folder was passed over for the default, until another is chosen; absent
  // when it was taken or none was stored.
  const std::optional<std::string>& storedRefusal() const { return storedRefusal_; }
  // Why the notes cannot live in `folder`; absent when they can.
  std::optional<std::string> whyUnusable(const std::filesystem::path& folder) const;
  // Takes and stores the folder, or refuses it with a sentence that names it and the reason,
  // keeping the current folder and the stored value.
  std::optional<std::string> setFolder(std::filesystem::path folder);
  bool summonEnabled() const { return summonEnabled_; }
  void setSummonEnabled(bool on);

  // Told after every assignment, so a view showing the settings is built again.
  std::function<void()> onChange;

 private:
  UserDefaults& defaults_;
  const Locations& locations_;
  SystemScreenshotLocation screenshotLocation_;
  std::filesystem::path folder_;
  std::optional<std::string> storedRefusal_;
  bool summonEnabled_;
};

// "Notes folder" and "Hold ⌥ on empty space for a note", one above the other.
class NotesSettingsRows {
 public:
  static constexpr std::string_view kFolderTitle = "Notes folder";
  static constexpr std::string_view kFolderDetail =
      "Each note is a Markdown file you can open anywhere.";
  static constexpr std::string_view kPrompt = "Use for notes";
  static constexpr std::string_view kSummonTitle = "Hold ⌥ on empty space for a note";

  // `folders` must outlive the rows; `folderChanged` gets a newly chosen folder after it has
  // been stored.
  NotesSettingsRows(std::shared_ptr<NotesSettings> settings, Folders& folders,
                    std::function<void(const std::filesystem::path&)> folderChanged);

  // What "Change…" does: asks for a folder; a cancelled choice changes nothing, and a refused
  // one shows why under the row until the next choice.
  void chooseFolder() const;
  // Both rows as the settings window shows them under the capability's switch. The folder
  // row's action refers to these rows, which must outlive the view built from them.
  SettingsRows rows() const;

 private:
  std::shared_ptr<NotesSettings> settings_;
  Folders& folders_;
  std::function<void(const std::filesystem::path&)> folderChanged_;
  // Why the last choice was refused, shown under the row until the next choice.
  mutable std::optional<std::string> refusal_;
};

}  // namespace moxel
