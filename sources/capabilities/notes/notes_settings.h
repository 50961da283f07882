// The notes capability's two options, kept in the user defaults: the notes folder and whether
// holding ⌥ on empty space offers a note; and the rows that describe them to the settings window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "kit/folders.h"
#include "kit/settings_row.h"
#include "platform/user_defaults.h"

namespace moxel {

class NotesSettings {
 public:
  static constexpr std::string_view kFolderKey = "notes.folder";
  static constexpr std::string_view kSummonKey = "noteSummonEnabled";

  // `defaults` must outlive the settings; `home` gives the default folder.
  NotesSettings(UserDefaults& defaults, const std::filesystem::path& home);
  NotesSettings(const NotesSettings&) = delete;
  NotesSettings& operator=(const NotesSettings&) = delete;

  // The stored folder when it is an absolute path, else "Documents/Moxel Notes" in the home.
  const std::filesystem::path& folder() const { return folder_; }
  void setFolder(std::filesystem::path folder);
  bool summonEnabled() const { return summonEnabled_; }
  void setSummonEnabled(bool on);

  // Told after every assignment, so a view showing the settings is built again.
  std::function<void()> onChange;

 private:
  UserDefaults& defaults_;
  std::filesystem::path folder_;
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

  // What "Change…" does: asks for a folder; a cancelled choice changes nothing.
  void chooseFolder() const;
  // Both rows as the settings window shows them under the capability's switch. The folder
  // row's action refers to these rows, which must outlive the view built from them.
  SettingsRows rows() const;

 private:
  std::shared_ptr<NotesSettings> settings_;
  Folders& folders_;
  std::function<void(const std::filesystem::path&)> folderChanged_;
};

}  // namespace moxel
