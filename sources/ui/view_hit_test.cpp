// Children are drawn in order, so the last child that holds the point lies in front and wins;
// a background is the one exception, drawn behind the content that comes first.
// A parent's frame does not clip its children: a node outside its parent's frame is still
// found, as it is still drawn. A scroll view is the exception: what it has scrolled out of its
// box is neither drawn nor hit.
#include "ui/view_hit_test.h"

namespace moxel {

namespace {

bool descend(const LaidOutView& node, Point point, std::vector<const LaidOutView*>& path,
             const std::function<bool(const LaidOutView&)>& takes) {
  path.push_back(&node);
  if (node.view && node.view->as<View::ScrollView>() && !node.restingFrame.contains(point)) {
    path.pop_back();
    return false;
  }
  if (node.view && node.view->as<View::Background>()) {
    for (const LaidOutView& child : node.children) {
      if (descend(child, point, path, takes)) return true;
    }
  } else {
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
      if (descend(*child, point, path, takes)) return true;
    }
  }
  if (node.restingFrame.contains(point) && (!takes || takes(node))) return true;
  path.pop_back();
  return false;
}

}  // namespace

std::optional<ViewHit> hitTest(const LaidOutView& root, Point point) {
  if (!root.restingFrame.contains(point)) return std::nullopt;
  return hitTest(root, point, nullptr);
}

std::optional<ViewHit> hitTest(const LaidOutView& root, Point point,
                               const std::function<bool(const LaidOutView&)>& takes) {
  ViewHit hit;
  if (!descend(root, point, hit.path, takes)) return std::nullopt;
  hit.node = hit.path.back();
  hit.local = {point.x - hit.node->restingFrame.x, point.y - hit.node->restingFrame.y};
  return hit;
}

}  // namespace moxel
