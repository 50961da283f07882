// Finds the text input a double-click means. A click rarely lands on the element that takes
// text: it hits a static text inside a text area, a decoration around a search field, or the
// margin beside a field. Every node read may be slow, so each part of the search is bounded.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_set>

#include "core/accessibility_node.h"
#include "core/geometry.h"

namespace moxel::EditableResolver {

using RoleSet = std::unordered_set<std::string_view>;
using NodePtr = std::shared_ptr<AccessibilityNode>;

// Fixed tables, built once on first use.
const RoleSet& editableRoles();
const RoleSet& boundaryRoles();      // the walk up never leaves these
const RoleSet& nonTextValueRoles();  // settable values that are not text

// The subrole of a password field, which is never pasted into.
inline constexpr std::string_view secureTextFieldSubrole = "AXSecureTextField";
// A child counts as near the point when its frame grown by this much contains it.
inline constexpr double nearbySlop = 2;
// How far up editableTarget walks from the hit before searching around it.
inline constexpr int hitAncestorDepth = 12;

bool isTextInput(const AccessibilityNode& node);

// The node itself or one of at most `maxDepth` ancestors that is a text input, without leaving
// a window, an application, a web page or a sheet.
NodePtr editableSelfOrAncestor(const NodePtr& node, int maxDepth);

// The hit or an ancestor that is a text input; else, from the hit's parent up for
// `ancestorLevels` levels, the first text input near the point among each level's descendants
// down to `searchDepth`, examining at most `nodeBudget` children in all. A negative
// `ancestorLevels` searches no level.
NodePtr editableTarget(Point point, const NodePtr& hit, int ancestorLevels, int searchDepth,
                       int nodeBudget);

}  // namespace moxel::EditableResolver
