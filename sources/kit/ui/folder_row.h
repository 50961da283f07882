// A settings row for a chosen folder: its title and shortened path, and two quiet buttons, one
// to choose another folder and one to show it. The row never picks a folder itself: its owner's
// `choose` does, and the owner then builds the row with the new folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kit/folders.h"
#include "kit/ui/quiet_button.h"
#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

class FolderRow {
 public:
  // `folders` must outlive the row.
  FolderRow(Folders& folders, std::string title, std::filesystem::path folder,
            std::optional<std::string> detail, std::function<void()> choose);
  // The "Open" button acts on this row, so the row stays where it was made.
  FolderRow(const FolderRow&) = delete;
  FolderRow& operator=(const FolderRow&) = delete;

  const std::string& title() const { return title_; }
  const std::filesystem::path& folder() const { return folder_; }
  // "Change…" calls `choose`; "Open" creates the folder when missing and shows it. Their tags
  // carry the row's title, so two folder rows in one window stay apart.
  QuietButton& changeButton() { return change_; }
  QuietButton& openButton() { return open_; }
  // The tooltip of the shortened path: the folder's full path.
  std::string helpText() const { return folder_.string(); }
  // Why the folder last picked was refused, shown under the row until the next pick; absent
  // when there is nothing to say.
  void setProblem(std::optional<std::string> problem) { problem_ = std::move(problem); }
  const std::optional<std::string>& problem() const { return problem_; }

  std::string tag() const { return "FolderRow:" + title_; }
  std::string pathTag() const { return "FolderRow.path:" + title_; }
  std::string problemTag() const { return "FolderRow.problem:" + title_; }
  ViewPtr body(ViewContext& context) const;

 private:
  Folders& folders_;
  std::string title_;
  std::filesystem::path folder_;
  std::optional<std::string> detail_;
  std::optional<std::string> problem_;
  QuietButton change_;
  QuietButton open_;
};

}  // namespace moxel
