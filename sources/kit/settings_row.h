// A capability's options as the settings window shows them under its switch: plain rows of
// data (what kind of row, its title, its value and what a click does) that the window turns
// into views and clicks, the way plug-ins describe their properties to a host. The capability
// keeps the settings; a row only reads them and asks for a change.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct SettingsRow {
  enum class Kind {
    // A title with a switch; a click on the switch runs `action`, which flips the setting.
    toggle,
    // A title with the folder's shortened path, "Change…" (runs `action`, which asks for a
    // folder) and "Open" (shows the folder).
    folder,
  };

  Kind kind = Kind::toggle;
  std::string title;
  // A line under the title; absent for none.
  std::optional<std::string> detail;
  // The switch's position, for a toggle.
  bool isOn = false;
  // The folder shown, for a folder row.
  std::filesystem::path folder;
  std::function<void()> action;
  // For a folder row: why the folder last picked was refused, shown under the row; absent for
  // none.
  std::optional<std::string> problem{};

  static SettingsRow toggle(std::string title, std::optional<std::string> detail, bool isOn,
                            std::function<void()> flip) {
    return {Kind::toggle, std::move(title), std::move(detail), isOn, {}, std::move(flip)};
  }
  static SettingsRow folderRow(std::string title, std::optional<std::string> detail,
                               std::filesystem::path folder, std::function<void()> choose,
                               std::optional<std::string> problem = std::nullopt) {
    return {Kind::folder,      std::move(title),  std::move(detail), false,
            std::move(folder), std::move(choose), std::move(problem)};
  }
};

// Empty: the capability has no options.
using SettingsRows = std::vector<SettingsRow>;

}  // namespace moxel
