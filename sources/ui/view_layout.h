// The layout pass: a view tree and the window's size in, every node's frame out, with text
// measured through a TextMeasurer and nothing drawn. Hosts size windows from it, the platform
// draws from it, and tests read frames off it.
//
// Sizing works the way the platform's declarative views do: a parent offers each child a size
// (either axis may be left open, asking for the child's natural size), the child answers the
// size it takes, and the parent places it. Stacks hand out their room to the least flexible
// children first, so text and pictures get what they need and spacers take what is left.
#pragma once

#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "ui/text_measurer.h"
#include "ui/view.h"

namespace moxel {

struct LaidOutView {
  ViewPtr view;
  // Where layout put the node, in the window's points (origin top-left, y down). Drawing
  // effects (offset, rotation, scale) are not applied: they move pixels, not layout.
  Rect frame;
  // The frame moved by every enclosing offset at the value it comes to rest at, which is where
  // the node shows once its animations are over (rotation and scale aside).
  Rect restingFrame;
  std::vector<LaidOutView> children;

  const std::string& tag() const { return view->tag(); }
  // The first node with `tag` in depth-first order, this one included; null when none has it.
  const LaidOutView* find(std::string_view tag) const;
  std::vector<const LaidOutView*> findAll(std::string_view tag) const;
};

// How far a laid-out scroll view can move its content: the content's height beyond the box;
// 0 for any other node.
double scrollRange(const LaidOutView& scroll);

// Lays out `root` in a window of `windowSize`: the root is offered the window's size and
// centred in it.
LaidOutView layoutView(const ViewPtr& root, Size windowSize, TextMeasurer& measurer);

// The size `root` takes when offered nothing in particular: what a window that fits its
// content should be.
Size fittingSize(const ViewPtr& root, TextMeasurer& measurer);

}  // namespace moxel
