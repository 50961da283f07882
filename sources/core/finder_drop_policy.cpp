// The roles of a Finder folder's content area and of the chrome around it.
#include "core/finder_drop_policy.h"

namespace moxel::FinderDropPolicy {

const RoleSet& containerRoles() {
  static const RoleSet set{"AXScrollArea", "AXGroup",      "AXList",       "AXOutline", "AXTable",
                           "AXBrowser",    "AXSplitGroup", "AXLayoutArea", "AXGrid"};
  return set;
}

const RoleSet& chromeAncestorRoles() {
  static const RoleSet set{"AXToolbar", "AXTabGroupBar", "AXMenuBar",
                           "AXMenu",    "AXSheet",       "AXPopover"};
  return set;
}

bool isDropSpot(std::optional<std::string_view> role,
                const std::vector<std::string>& ancestorRoles) {
  if (!role || !containerRoles().contains(*role)) return false;
  // A list inside a toolbar, tab bar, menu, sheet or popover is window chrome.
  for (const auto& ancestor : ancestorRoles) {
    if (chromeAncestorRoles().contains(ancestor)) return false;
  }
  return true;
}

}  // namespace moxel::FinderDropPolicy
