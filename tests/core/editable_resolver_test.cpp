// The editable-field search on small in-memory accessibility trees shaped like the places a
// double-click lands: inside a text area, on a password field, in a web page, beside a field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/editable_resolver.h"

namespace moxel {
namespace {

using EditableResolver::editableSelfOrAncestor;
using EditableResolver::editableTarget;
using EditableResolver::isTextInput;

// A node that counts how often the search asks for its frame and children, the two reads
// that cost a query into another process each.
class TreeNode : public AccessibilityNode, public std::enable_shared_from_this<TreeNode> {
 public:
  struct Traits {
    std::optional<std::string> role;
    std::optional<std::string> subrole = {};
    std::optional<Rect> frame = {};
    bool editableAncestor = false;
    bool settableText = false;
  };

  explicit TreeNode(Traits traits) : traits_(std::move(traits)) {}

  std::shared_ptr<TreeNode> add(Traits traits) {
    auto child = std::make_shared<TreeNode>(std::move(traits));
    child->parent_ = weak_from_this();
    children_.push_back(child);
    return child;
  }

  std::optional<std::string> role() const override { return traits_.role; }
  std::optional<std::string> subrole() const override { return traits_.subrole; }
  std::optional<Rect> frame() const override {
    ++frameReads;
    return traits_.frame;
  }
  std::shared_ptr<AccessibilityNode> parent() const override { return parent_.lock(); }
  std::vector<std::shared_ptr<AccessibilityNode>> children() const override {
    ++childrenReads;
    return {children_.begin(), children_.end()};
  }
  bool hasEditableAncestorAttribute() const override { return traits_.editableAncestor; }
  bool isSettableTextValue() const override { return traits_.settableText; }

  mutable int frameReads = 0;
  mutable int childrenReads = 0;

 private:
  Traits traits_;
  std::weak_ptr<TreeNode> parent_;
  std::vector<std::shared_ptr<TreeNode>> children_;
};

std::shared_ptr<TreeNode> root(TreeNode::Traits traits) {
  return std::make_shared<TreeNode>(std::move(traits));
}

TEST(EditableResolverIsTextInput, RolesSubrolesAndSettableValues) {
  struct Row {
    const char* name;
    TreeNode::Traits traits;
    bool expected;
  };
  const Row rows[] = {
      {"text field", {.role = "AXTextField"}, true},
      {"text area with a subrole", {.role = "AXTextArea", .subrole = "AXSomething"}, true},
      {"combo box", {.role = "AXComboBox"}, true},
      {"password field", {.role = "AXTextField", .subrole = "AXSecureTextField"}, false},
      {"password field with an editable ancestor",
       {.role = "AXSearchField", .subrole = "AXSecureTextField", .editableAncestor = true},
       false},
      {"group inside an editable web region", {.role = "AXGroup", .editableAncestor = true}, true},
      {"settable slider", {.role = "AXSlider", .settableText = true}, false},
      {"settable switch", {.role = "AXSwitch", .settableText = true}, false},
      {"settable static text", {.role = "AXStaticText", .settableText = true}, true},
      {"settable without role", {.role = std::nullopt, .settableText = true}, true},
      {"plain static text", {.role = "AXStaticText"}, false},
      {"nothing at all", {.role = std::nullopt}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(isTextInput(TreeNode(row.traits)), row.expected) << row.name;
  }
}

TEST(EditableResolverSelfOrAncestor, FindsTheTextAreaAroundAStaticText) {
  auto window = root({.role = "AXWindow"});
  auto area = window->add({.role = "AXTextArea"});
  auto text = area->add({.role = "AXStaticText"});
  EXPECT_EQ(editableSelfOrAncestor(text, 12), area);
  EXPECT_EQ(editableSelfOrAncestor(text, 1), area);
  EXPECT_EQ(editableSelfOrAncestor(text, 0), nullptr);  // only the node itself
  EXPECT_EQ(editableTarget({0, 0}, text, 3, 3, 80), area);
}

TEST(EditableResolverSelfOrAncestor, DoesNotLeaveAWebPage) {
  auto window = root({.role = "AXWindow"});
  auto field = window->add({.role = "AXTextField"});
  auto page = field->add({.role = "AXWebArea"});
  auto group = page->add({.role = "AXGroup"});
  auto hit = group->add({.role = "AXStaticText"});
  EXPECT_EQ(editableSelfOrAncestor(hit, 12), nullptr);
}

TEST(EditableResolverSelfOrAncestor, TestsTheBoundaryNodeItselfBeforeStopping) {
  auto window = root({.role = "AXWindow"});
  auto page = window->add({.role = "AXWebArea", .editableAncestor = true});
  auto hit = page->add({.role = "AXStaticText"});
  EXPECT_EQ(editableSelfOrAncestor(hit, 12), page);
}

TEST(EditableResolverSelfOrAncestor, HitWithEditableAncestorAttributeIsItself) {
  auto window = root({.role = "AXWindow"});
  auto field = window->add({.role = "AXTextField"});
  auto hit = field->add({.role = "AXGroup", .editableAncestor = true});
  EXPECT_EQ(editableSelfOrAncestor(hit, 12), hit);
}

TEST(EditableResolverSelfOrAncestor, ExaminesAtMostMaxDepthAncestors) {
  auto top = root({.role = "AXTextArea"});
  auto node = top;
  for (int i = 0; i < 5; ++i) node = node->add({.role = "AXGroup"});
  EXPECT_EQ(editableSelfOrAncestor(node, 4), nullptr);
  EXPECT_EQ(editableSelfOrAncestor(node, 5), top);
}

TEST(EditableResolverTarget, PasswordFieldIsNeverTheTarget) {
  auto window = root({.role = "AXWindow", .frame = Rect{0, 0, 800, 600}});
  auto form = window->add({.role = "AXGroup", .frame = Rect{0, 0, 400, 200}});
  auto password = form->add(
      {.role = "AXTextField", .subrole = "AXSecureTextField", .frame = Rect{10, 10, 200, 24}});
  form->add({.role = "AXTextField", .frame = Rect{10, 100, 200, 24}});  // away from the point
  EXPECT_EQ(editableTarget({50, 20}, password, 3, 3, 80), nullptr);
}

// A window holding a panel that holds a group with a label and a field, the hit being the
// group's empty margin just left of the field.
struct MarginTree {
  std::shared_ptr<TreeNode> window = root({.role = "AXWindow", .frame = Rect{0, 0, 800, 600}});
  std::shared_ptr<TreeNode> panel = window->add({.role = "AXGroup", .frame = Rect{0, 0, 400, 300}});
  std::shared_ptr<TreeNode> group = panel->add({.role = "AXGroup", .frame = Rect{0, 0, 300, 100}});
  std::shared_ptr<TreeNode> label =
      group->add({.role = "AXStaticText", .frame = Rect{10, 40, 50, 24}});
  std::shared_ptr<TreeNode> field =
      group->add({.role = "AXTextField", .frame = Rect{100, 40, 150, 24}});
  std::shared_ptr<TreeNode> farAway =
      panel->add({.role = "AXGroup", .frame = Rect{0, 200, 400, 100}});
};

TEST(EditableResolverTarget, FindsAFieldBesideTheHitWithinTwoPoints) {
  struct Row {
    Point point;
    bool found;
  };
  const Row rows[] = {
      {{98.5, 50}, true},  // 1.5 points left of the field
      {{98, 50}, true},    // exactly 2 left: the grown minimum edge is inclusive
      {{97.9, 50}, false},
      {{252, 50}, false},  // exactly 2 right: the grown maximum edge is exclusive
      {{251.9, 50}, true},
      {{150, 38}, true},   // 2 above
      {{150, 66}, false},  // 2 below the maximum y
  };
  for (const auto& row : rows) {
    MarginTree tree;
    const auto found = editableTarget(row.point, tree.group, 3, 3, 80);
    EXPECT_EQ(found, row.found ? tree.field : nullptr) << row.point.x << "," << row.point.y;
    // Children away from the point are neither tested nor entered.
    EXPECT_EQ(tree.farAway->childrenReads, 0);
  }
}

TEST(EditableResolverTarget, NoBudgetOrNoLevelsLeavesOnlyTheAncestorWalk) {
  {
    MarginTree tree;
    EXPECT_EQ(editableTarget({98.5, 50}, tree.group, 3, 3, 0), nullptr);
    EXPECT_EQ(tree.group->frameReads + tree.field->frameReads, 0);
  }
  {
    MarginTree tree;
    EXPECT_EQ(editableTarget({98.5, 50}, tree.group, 0, 3, 80), nullptr);
    EXPECT_EQ(tree.panel->childrenReads, 0);
  }
  {
    MarginTree tree;
    EXPECT_EQ(editableTarget({98.5, 50}, tree.group, -1, 3, 80), nullptr);
  }
  {
    MarginTree tree;
    EXPECT_EQ(editableTarget({98.5, 50}, tree.group, 3, 0, 80), nullptr);
  }
}

TEST(EditableResolverTarget, SearchDepthCountsLevelsBelowEachAncestor) {
  // The field sits three levels below the hit's parent.
  auto window = root({.role = "AXWindow"});
  auto parent = window->add({.role = "AXGroup", .frame = Rect{0, 0, 100, 100}});
  auto hit = parent->add({.role = "AXImage", .frame = Rect{60, 60, 10, 10}});
  auto level1 = parent->add({.role = "AXGroup", .frame = Rect{0, 0, 50, 50}});
  auto level2 = level1->add({.role = "AXGroup", .frame = Rect{0, 0, 50, 50}});
  auto field = level2->add({.role = "AXTextField", .frame = Rect{0, 0, 50, 50}});
  EXPECT_EQ(editableTarget({10, 10}, hit, 1, 2, 80), nullptr);
  EXPECT_EQ(editableTarget({10, 10}, hit, 1, 3, 80), field);
}

TEST(EditableResolverTarget, FirstFieldInDepthFirstOrderAndNearestAncestorFirst) {
  auto window = root({.role = "AXWindow"});
  auto outer = window->add({.role = "AXGroup", .frame = Rect{0, 0, 300, 300}});
  auto outerField = outer->add({.role = "AXTextField", .frame = Rect{0, 0, 300, 300}});
  auto inner = outer->add({.role = "AXGroup", .frame = Rect{0, 0, 200, 200}});
  auto hit = inner->add({.role = "AXStaticText", .frame = Rect{150, 150, 10, 10}});
  auto box = inner->add({.role = "AXGroup", .frame = Rect{0, 0, 100, 100}});
  auto deepField = box->add({.role = "AXTextArea", .frame = Rect{0, 0, 100, 100}});
  auto laterField = inner->add({.role = "AXTextField", .frame = Rect{0, 0, 100, 100}});
  // The hit's parent is searched completely before the grandparent, whose field comes first in
  // its own children; inside the parent, the box is entered before its later sibling is tested.
  EXPECT_EQ(editableTarget({10, 10}, hit, 3, 3, 80), deepField);
}

TEST(EditableResolverTarget, BudgetRunsOutBeforeTheNinetiethChild) {
  const auto build = [](std::shared_ptr<TreeNode>& grandparent, std::shared_ptr<TreeNode>& hit,
                        std::shared_ptr<TreeNode>& field) {
    auto window = root({.role = "AXWindow"});
    grandparent = window->add({.role = "AXGroup", .frame = Rect{0, 0, 2000, 2000}});
    auto parent = grandparent->add({.role = "AXGroup", .frame = Rect{0, 0, 2000, 2000}});
    for (int i = 1; i <= 100; ++i) {
      const bool isField = i == 90;
      auto child =
          parent->add({.role = isField ? "AXTextField" : "AXStaticText",
                       .frame = isField ? Rect{0, 0, 10, 10} : Rect{500.0 + i, 500, 1, 1}});
      if (i == 1) hit = child;
      if (isField) field = child;
    }
    return parent;
  };
  std::shared_ptr<TreeNode> grandparent, hit, field;
  auto parent = build(grandparent, hit, field);
  EXPECT_EQ(editableTarget({5, 5}, hit, 3, 3, 80), nullptr);
  int framesRead = 0;
  for (const auto& child : parent->children()) {
    framesRead += static_cast<TreeNode&>(*child).frameReads;
  }
  EXPECT_EQ(framesRead, 80);
  EXPECT_EQ(grandparent->childrenReads, 0);  // the search ended without going up

  parent = build(grandparent, hit, field);
  EXPECT_EQ(editableTarget({5, 5}, hit, 3, 3, 90), field);
}

TEST(EditableResolverTarget, WindowParentStopsBeforeAnySearch) {
  auto window = root({.role = "AXWindow", .frame = Rect{0, 0, 800, 600}});
  auto hit = window->add({.role = "AXImage", .frame = Rect{0, 0, 100, 100}});
  window->add({.role = "AXTextField", .frame = Rect{0, 0, 100, 100}});
  EXPECT_EQ(editableTarget({10, 10}, hit, 3, 3, 80), nullptr);
  EXPECT_EQ(window->childrenReads, 0);
}

TEST(EditableResolverTarget, NoHitFindsNothing) {
  EXPECT_EQ(editableTarget({0, 0}, nullptr, 3, 3, 80), nullptr);
  EXPECT_EQ(editableSelfOrAncestor(nullptr, 12), nullptr);
}

}  // namespace
}  // namespace moxel
