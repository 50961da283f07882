// The folder row's layout.
#include "kit/ui/folder_row.h"

#include <utility>

#include "kit/ui/settings_ink.h"

namespace moxel {

FolderRow::FolderRow(const Folders& folders, std::string title, std::filesystem::path folder,
                     std::optional<std::string> detail)
    : folders_(folders),
      title_(std::move(title)),
      folder_(std::move(folder)),
      detail_(std::move(detail)),
      change_("Change…", "FolderRow.change:" + title_),
      open_("Open", "FolderRow.open:" + title_) {}

ViewPtr FolderRow::body(ViewContext& context) const {
  TextStyle titleStyle;
  titleStyle.font = Font{"", FontWeight::medium, 13};
  titleStyle.color = SettingsInk::primary;
  TextStyle pathStyle;
  pathStyle.font = Font{"", FontWeight::regular, 12};
  pathStyle.color = SettingsInk::secondary;
  pathStyle.lineLimit = 1;
  pathStyle.truncation = TextTruncation::middle;

  auto titles = vstack(HorizontalAlignment::leading, 3,
                       {text(title_, titleStyle),
                        text(folders_.displayPath(folder_), pathStyle)->tagged(pathTag())});
  std::vector<ViewPtr> rows{
      hstack(VerticalAlignment::center, 6,
             {std::move(titles), spacer(8), change_.body(context), open_.body(context)})};
  if (detail_) {
    TextStyle detailStyle;
    detailStyle.font = Font{"", FontWeight::regular, 12};
    detailStyle.color = SettingsInk::faint;
    rows.push_back(text(*detail_, detailStyle)->fixedSize(false, true));
  }
  if (problem_) {
    // The system's red, which says that something the user asked for did not happen.
    TextStyle problemStyle;
    problemStyle.font = Font{"", FontWeight::medium, 12};
    problemStyle.color = Color::rgb255(215, 0, 21);
    rows.push_back(text(*problem_, problemStyle)->fixedSize(false, true)->tagged(problemTag()));
  }
  return vstack(HorizontalAlignment::leading, 3, std::move(rows))->tagged(tag());
}

}  // namespace moxel
