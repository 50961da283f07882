// A shape's outline as a list of drawing steps (moves, lines, quadratic and cubic curves,
// closes), kept free of any drawing library so that the rules and views that build shapes are
// tested on their geometry; whatever shows them replays the steps.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geometry.h"

namespace moxel {

class Path {
 public:
  enum class Kind { moveTo, lineTo, quadCurveTo, curveTo, close };
  struct Element {
    Kind kind = Kind::moveTo;
    Point point;     // the end point; unused by close
    Point control;   // quadCurveTo, and the first control point of curveTo
    Point control2;  // curveTo only: the control point next to the end
    friend bool operator==(const Element&, const Element&) = default;
  };

  void moveTo(Point p) { elements_.push_back({Kind::moveTo, p, {}, {}}); }
  void lineTo(Point p) { elements_.push_back({Kind::lineTo, p, {}, {}}); }
  void quadCurveTo(Point control, Point end) {
    elements_.push_back({Kind::quadCurveTo, end, control, {}});
  }
  void curveTo(Point control1, Point control2, Point end) {
    elements_.push_back({Kind::curveTo, end, control1, control2});
  }
  void close() { elements_.push_back({Kind::close, {}, {}, {}}); }

  // The open line through the points, in order; an empty path for no points.
  static Path polyline(const std::vector<Point>& points) {
    Path path;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == 0) {
        path.moveTo(points[i]);
      } else {
        path.lineTo(points[i]);
      }
    }
    return path;
  }
  // The closed polygon through the points, in order; an empty path for no points.
  static Path polygon(const std::vector<Point>& points) {
    Path path = polyline(points);
    if (!points.empty()) path.close();
    return path;
  }

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
};

}  // namespace moxel
