// Finder drop spots: a folder's content area, never the chrome around it.
#include <gtest/gtest.h>

#include "core/finder_drop_policy.h"

namespace moxel {
namespace {

TEST(FinderDropPolicy, ContainerRolesOutsideWindowChrome) {
  struct Row {
    std::optional<std::string_view> role;
    std::vector<std::string> ancestors;
    bool expected;
  };
  const Row rows[] = {
      {"AXList", {}, true},
      {"AXScrollArea", {"AXSplitGroup", "AXWindow"}, true},
      {"AXGrid", {"", "AXGroup"}, true},
      {"AXList", {"AXGroup", "AXSheet"}, false},
      {"AXOutline", {"AXTabGroupBar"}, false},
      {"AXGroup", {"AXGroup", "AXGroup", "AXToolbar"}, false},
      {"AXButton", {}, false},
      {"AXTextField", {"AXList"}, false},
      {std::nullopt, {}, false},
      {"", {}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FinderDropPolicy::isDropSpot(row.role, row.ancestors), row.expected)
        << row.role.value_or("(none)");
  }
}

}  // namespace
}  // namespace moxel
