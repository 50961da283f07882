// The system's folder picker: a modal open panel in which the user picks one folder (the
// captures folder, the notes folder). The user may cancel, so the answer can be absent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;

  // Brings the application forward and runs a modal panel that shows folders only, lets the
  // user create a new one and pick exactly one, opened at `start`, its confirm button titled
  // `prompt`. Absent when the user cancels or the panel has no folder to give.
  virtual std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& start,
                                                            const std::string& prompt) = 0;
};

}  // namespace moxel
