// Which view a point falls on, so a window's controller can turn a press into "this row's
// toggle" without drawing anything. It reads the laid-out tree: what the user sees where.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "ui/view_layout.h"

namespace moxel {

struct ViewHit {
  // The deepest node under the point; the front-most one where nodes overlap.
  const LaidOutView* node = nullptr;
  // The point in that node's own coordinates: origin at its top-left corner, y down.
  Point local;
  // The nodes from the root down to `node`, both included.
  std::vector<const LaidOutView*> path;
};

// The hit for `point` (window points, origin top-left, y down) in `root`, or absent when the
// point lies outside the root. Nodes are placed where they rest once their animations are
// over; rotation and scale are not undone.
std::optional<ViewHit> hitTest(const LaidOutView& root, Point point);

// The front-most node under `point` that `takes` accepts (a view with an action for what the
// pointer does), or absent when none does. Nodes it refuses do not hide those behind them, so
// an untagged spacer laid over a button does not swallow the button's press.
std::optional<ViewHit> hitTest(const LaidOutView& root, Point point,
                               const std::function<bool(const LaidOutView&)>& takes);

}  // namespace moxel
