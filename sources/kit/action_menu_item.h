// A status-menu item that runs a stored callback when chosen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/menu_item.h"

namespace moxel {

inline std::shared_ptr<MenuItem> makeActionMenuItem(std::string title, bool enabled,
                                                    std::function<void()> run) {
  auto item = std::make_shared<MenuItem>();
  item->title = std::move(title);
  item->enabled = enabled;
  item->action = std::move(run);
  return item;
}

}  // namespace moxel
