// A settings row for a chosen folder: its title and shortened path, and two quiet buttons, one
// to choose another folder and one to show it. The row only shows the folder: what its buttons
// do is the window's action for their tags, and the owner builds the row again with the folder
// it then has.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/folders.h"
#include "kit/ui/quiet_button.h"
#include "kit/ui/view_context.h"
#include "ui/view.h"

namespace moxel {

class FolderRow {
 public:
  // `folders`, which shortens the path shown, must outlive the row.
  FolderRow(const Folders& folders, std::string title, std::filesystem::path folder,
            std::optional<std::string> detail);

  const std::string& title() const { return title_; }
  const std::filesystem::path& folder() const { return folder_; }
  // "Change…" asks for another folder; "Open" shows this one. Their tags carry the row's title,
  // so two folder rows in one window stay apart.
  const QuietButton& changeButton() const { return change_; }
  const QuietButton& openButton() const { return open_; }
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
  const Folders& folders_;
  std::string title_;
  std::filesystem::path folder_;
  std::optional<std::string> detail_;
  std::optional<std::string> problem_;
  QuietButton change_;
  QuietButton open_;
};

}  // namespace moxel
