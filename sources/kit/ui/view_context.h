// What an interface piece needs while it builds its view tree: the window's memory of animated
// values and the moment the tree is built for. Pieces are rebuilt from state on every change,
// so anything that must outlast a rebuild (a fade under way) lives in the animator, keyed by
// the piece.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ui/view_animation.h"

namespace moxel {

struct ViewContext {
  ViewAnimator& animator;
  double nowSeconds = 0;
  // The tag of the clickable view the pointer rests over, as the window tracks it; empty when
  // it is over none.
  std::string_view hoveredTag{};
  // How far each scroll view has been scrolled, by its tag, as the window keeps it.
  const std::map<std::string, double, std::less<>>* scrollOffsets = nullptr;

  bool isHovered(std::string_view tag) const { return !tag.empty() && tag == hoveredTag; }
  double scrollOffset(std::string_view tag) const {
    if (!scrollOffsets) return 0;
    const auto found = scrollOffsets->find(tag);
    return found == scrollOffsets->end() ? 0 : found->second;
  }

  // A value that rises from 0 to 1 under `animation` whenever `identity` differs from the one
  // last built under `key`, and rests at 1 the first time: a fade for content that is replaced
  // rather than moved (a new line of text), without fading in everything on the first frame.
  AnimatedValue replacement(const std::string& key, std::string_view identity,
                            Animation animation) {
    // The identity's hash is the animated number; 48 bits stay exact in a double.
    const double target = double(std::hash<std::string_view>()(identity) & 0xFFFFFFFFFFFFull);
    AnimatedValue value = animator.value(key, target, nowSeconds, animation);
    const double from = value.from, to = value.to;
    value.effect = [from, to](double v) { return from == to ? 1.0 : (v - from) / (to - from); };
    return value;
  }
};

}  // namespace moxel
