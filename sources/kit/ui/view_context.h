// What an interface piece needs while it builds its view tree: the window's memory of animated
// values and the moment the tree is built for. Pieces are rebuilt from state on every change,
// so anything that must outlast a rebuild (a fade under way) lives in the animator, keyed by
// the piece.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/view_animation.h"

namespace moxel {

struct ViewContext {
  ViewAnimator& animator;
  double nowSeconds = 0;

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
