// The editable-field search on a deep tree, as a double-click on a heavily nested web page
// meets it: a long walk up, then budgeted searches around the hit. The in-memory nodes cost
// nothing to read, so this measures the search itself, not another process.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/editable_resolver.h"

namespace moxel {
namespace {

class Node : public AccessibilityNode, public std::enable_shared_from_this<Node> {
 public:
  Node(std::string role, Rect frame) : role_(std::move(role)), frame_(frame) {}
  std::shared_ptr<Node> add(std::string role, Rect frame) {
    auto child = std::make_shared<Node>(std::move(role), frame);
    child->parent_ = weak_from_this();
    children_.push_back(child);
    return child;
  }
  std::optional<std::string> role() const override { return role_; }
  std::optional<std::string> subrole() const override { return std::nullopt; }
  std::optional<Rect> frame() const override { return frame_; }
  std::shared_ptr<AccessibilityNode> parent() const override { return parent_.lock(); }
  std::vector<std::shared_ptr<AccessibilityNode>> children() const override {
    return {children_.begin(), children_.end()};
  }
  bool hasEditableAncestorAttribute() const override { return false; }
  bool isSettableTextValue() const override { return false; }

 private:
  std::string role_;
  Rect frame_;
  std::weak_ptr<Node> parent_;
  std::vector<std::shared_ptr<Node>> children_;
};

// A window holding `depth` nested groups, each with eight siblings that also hold the point, so
// every level of the search enters subtrees; no text field anywhere, so the whole budget is
// spent.
struct DeepTree {
  std::shared_ptr<Node> window;
  std::shared_ptr<Node> hit;

  explicit DeepTree(int depth) {
    window = std::make_shared<Node>("AXWindow", Rect{0, 0, 2000, 2000});
    auto node = window->add("AXGroup", {0, 0, 2000, 2000});
    for (int level = 0; level < depth; ++level) {
      for (int sibling = 0; sibling < 8; ++sibling) {
        auto decoy = node->add("AXGroup", {0, 0, 1000, 1000});
        for (int leaf = 0; leaf < 4; ++leaf) decoy->add("AXStaticText", {0, 0, 1000, 1000});
      }
      node = node->add("AXGroup", {0, 0, 2000, 2000});
    }
    hit = node->add("AXStaticText", {10, 10, 5, 5});
  }
};

void BM_EditableTargetOnDeepTree(benchmark::State& state) {
  const DeepTree tree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(EditableResolver::editableTarget({12, 12}, tree.hit, 3, 3, 80));
  }
}
BENCHMARK(BM_EditableTargetOnDeepTree)->Arg(20)->Arg(200);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
