// How the settings card's frame view shares the mouse with the card it holds: a thin band
// around the card's edge resizes the window from that edge or corner, and a press anywhere
// else either reaches the card or moves the window. Coordinates are the frame view's own, in
// the window system's sense (y grows upward).
#pragma once

#include <array>

#include "core/geometry.h"

namespace moxel {

struct CardFrame {
  // The transparent margin between the view's bounds and the card.
  static constexpr double inset = 28;
  // How far the resize band reaches outside and inside the card's edge.
  static constexpr double outside = 8;
  static constexpr double inside = 5;
  // The card's corner radius, shared by the settings and guide cards.
  static constexpr double cornerRadius = 22;

  static Rect card(const Rect& bounds) { return bounds.insetBy(inset, inset); }
  static Rect outer(const Rect& bounds) { return card(bounds).insetBy(-outside, -outside); }
  static Rect inner(const Rect& bounds) { return card(bounds).insetBy(inside, inside); }
};

struct ResizeEdges {
  bool left = false;
  bool right = false;
  bool bottom = false;
  bool top = false;
  bool empty() const { return !left && !right && !bottom && !top; }
  friend bool operator==(const ResizeEdges&, const ResizeEdges&) = default;
};

// Whether the frame view itself takes a press at `point` (in the band), so the card does not.
bool frameTakesPress(const Rect& bounds, Point point);

// The edges a press at `point` grabs; empty means the press moves the window instead (outside
// the outer rectangle, inside the inner one).
ResizeEdges grabbedEdges(const Rect& bounds, Point point);

// The window's frame after the pointer moved by (dx, dy) since the press, with the edges
// opposite the grabbed ones held still and the content never below `minimum`.
Rect resizedFrame(const Rect& startFrame, ResizeEdges edges, double dx, double dy, Size minimum);

// The eight resize-cursor rectangles: left, right, bottom, top, then the corners bottom-left,
// bottom-right, top-left, top-right.
struct ResizeCursorRect {
  ResizeEdges edges;
  Rect rect;
};
std::array<ResizeCursorRect, 8> resizeCursorRects(const Rect& bounds);

}  // namespace moxel
