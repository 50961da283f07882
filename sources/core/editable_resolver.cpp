// The bounded walk up from the hit element and the budgeted search around it.
#include "core/editable_resolver.h"

namespace moxel::EditableResolver {

namespace {

bool isIn(const RoleSet& set, const std::optional<std::string>& role) {
  return role && set.contains(*role);
}

// Depth-first in the order of the children; `budget` is shared by every level of one search,
// and each child examined costs one whether or not it is near the point.
NodePtr searchDescendants(const AccessibilityNode& node, Point point, int depth, int& budget) {
  if (depth < 1) return nullptr;
  for (const NodePtr& child : node.children()) {
    if (budget <= 0) return nullptr;
    --budget;
    if (!child) continue;
    const auto frame = child->frame();
    if (!frame || !frame->insetBy(-nearbySlop, -nearbySlop).contains(point)) continue;
    if (isTextInput(*child)) return child;
    if (auto found = searchDescendants(*child, point, depth - 1, budget)) return found;
  }
  return nullptr;
}

}  // namespace

const RoleSet& editableRoles() {
  static const RoleSet set{"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField"};
  return set;
}

const RoleSet& boundaryRoles() {
  static const RoleSet set{"AXWindow", "AXApplication", "AXWebArea", "AXSheet"};
  return set;
}

const RoleSet& nonTextValueRoles() {
  static const RoleSet set{
      "AXSlider",    "AXCheckBox",           "AXRadioButton", "AXPopUpButton",    "AXIncrementor",
      "AXColorWell", "AXDisclosureTriangle", "AXScrollBar",   "AXValueIndicator", "AXStepper",
      "AXSwitch"};
  return set;
}

bool isTextInput(const AccessibilityNode& node) {
  if (isIn(editableRoles(), node.role())) return node.subrole() != secureTextFieldSubrole;
  if (node.hasEditableAncestorAttribute()) return true;
  if (!node.isSettableTextValue()) return false;
  // A slider, check box or stepper has a settable value too, but not a text one.
  return !isIn(nonTextValueRoles(), node.role());
}

NodePtr editableSelfOrAncestor(const NodePtr& node, int maxDepth) {
  NodePtr current = node;
  for (int depth = 0; current && depth <= maxDepth; ++depth) {
    if (isTextInput(*current)) return current;
    if (isIn(boundaryRoles(), current->role())) return nullptr;
    current = current->parent();
  }
  return nullptr;
}

NodePtr editableTarget(Point point, const NodePtr& hit, int ancestorLevels, int searchDepth,
                       int nodeBudget) {
  if (!hit) return nullptr;
  if (auto found = editableSelfOrAncestor(hit, hitAncestorDepth)) return found;

  // The hit's own subtree is covered from its parent.
  int budget = nodeBudget;
  NodePtr current = hit->parent();
  for (int level = 0; level < ancestorLevels; ++level) {
    if (!current || isIn(boundaryRoles(), current->role())) return nullptr;
    if (auto found = searchDescendants(*current, point, searchDepth, budget)) return found;
    if (budget <= 0) return nullptr;
    current = current->parent();
  }
  return nullptr;
}

}  // namespace moxel::EditableResolver
