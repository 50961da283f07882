// Whether a point in a Finder window or on the desktop is a place to save held cards as files:
// the content area of a folder, not the window's chrome.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace moxel::FinderDropPolicy {

using RoleSet = std::unordered_set<std::string_view>;

// Fixed tables, built once on first use.
const RoleSet& containerRoles();
const RoleSet& chromeAncestorRoles();

// `ancestorRoles` nearest first.
bool isDropSpot(std::optional<std::string_view> role,
                const std::vector<std::string>& ancestorRoles);

}  // namespace moxel::FinderDropPolicy
