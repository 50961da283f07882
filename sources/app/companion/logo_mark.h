// The application's mark, the shape the menu-bar glyph is drawn from. It is kept as geometry (a
// thick round-capped stroke and two tilted ellipses) rather than as drawing commands, so that
// any surface can fill it and its size can be known without drawing anything.
#pragma once

#include <array>
#include <vector>

#include "core/geometry.h"
#include "ui/view.h"

namespace moxel {

class LogoMark {
 public:
  // A filled area: every point within half the stroke width of the centre line (round caps and
  // round joins), and the inside of each ellipse. The parts overlap; filling with the non-zero
  // rule fills their union.
  struct Ellipse {
    Point centre;
    double radiusX = 0;
    double radiusY = 0;
    // Radians, turning x toward y in the shape's own space.
    double rotation = 0;
  };
  struct Shape {
    std::vector<Point> centreLine;
    double strokeWidth = 0;
    std::array<Ellipse, 2> ellipses;

    bool contains(Point p) const;
    // The smallest rectangle holding the whole filled area.
    Rect bounds() const;
  };

  LogoMark() = delete;

  // The mark in design coordinates: y points down, values roughly 400 to 970 on both axes.
  static Shape outline();
  // The mark scaled uniformly to fit `rect` and centred in it; `yUp` turns the y-down design
  // into a y-up drawing.
  static Shape path(Rect rect, bool yUp);
  // The mark as a view of `size`, fitted and centred in it, filled with `color`: the stroke as
  // a path with round caps and joins, the ellipses as filled outlines.
  static ViewPtr view(Size size, Color color);
};

}  // namespace moxel
