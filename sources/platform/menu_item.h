// A menu item as the platform's menus show it: the status menu and every capability's items
// are lists of these. An item that is not enabled cannot be chosen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"

namespace moxel {

struct MenuItem {
  std::string title;
  bool enabled = true;
  bool separator = false;
  std::function<void()> action;
  std::vector<std::shared_ptr<MenuItem>> submenu;
  // A second, smaller line under the title.
  std::string subtitle{};
  std::string toolTip{};
  // Shown with a check mark.
  bool checked = false;
  // Takes the place of the item before it while ⌥ is held.
  bool isAlternate = false;
  // Shown before the title at 16 × 16 points: a picture (an application's icon), else the
  // system symbol of that name ("trash"); neither when both are empty.
  std::optional<Image> image{};
  std::string symbolName{};

  static std::shared_ptr<MenuItem> makeSeparator() {
    auto item = std::make_shared<MenuItem>();
    item->separator = true;
    return item;
  }
};

using MenuItems = std::vector<std::shared_ptr<MenuItem>>;

}  // namespace moxel
