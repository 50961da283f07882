// A filled shape as a list of drawing steps, kept free of any drawing library so that the rules
// that build shapes are tested on their geometry; the overlay that shows them replays the steps.
#pragma once

#include <vector>

#include "core/geometry.h"

namespace moxel {

class Path {
 public:
  enum class Kind { moveTo, quadCurveTo, close };
  struct Element {
    Kind kind = Kind::moveTo;
    Point point;    // the end point; unused by close
    Point control;  // quadCurveTo only
    friend bool operator==(const Element&, const Element&) = default;
  };

  void moveTo(Point p) { elements_.push_back({Kind::moveTo, p, {}}); }
  void quadCurveTo(Point control, Point end) {
    elements_.push_back({Kind::quadCurveTo, end, control});
  }
  void close() { elements_.push_back({Kind::close, {}, {}}); }

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};

}  // namespace moxel
