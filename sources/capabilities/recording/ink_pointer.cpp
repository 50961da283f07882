// The picture is the shape with 2 points of room on every side, so the rim's outer half and its
// antialiasing stay inside the image.
#include "capabilities/recording/ink_pointer.h"

#include <algorithm>

#include "ui/view.h"

namespace moxel {
namespace {

constexpr double kRoom = 2;
constexpr double kMinimum = 4;
const Stroke kRim{Color::white(0.95), 1.5, 0};

}  // namespace

PointerImage InkStyle::pointer(InkTool tool, double enlargement) {
  const double e = enlargement > 0 ? enlargement : 1;
  double width = 0, height = 0;
  ViewPtr shapeView;
  if (tool == InkTool::pen) {
    width = height = std::max(kMinimum, 9 / e);
    shapeView = shape(Shape::circle(), {penColor}, {kRim});
  } else {
    width = std::max(kMinimum, 8 / e);
    height = std::max(kMinimum, 22 / e);
    shapeView = shape(
        Shape::roundedRectangle(2),
        {Color{highlighterColor.red, highlighterColor.green, highlighterColor.blue, 0.85}}, {kRim});
  }
  const Size size{width + 2 * kRoom, height + 2 * kRoom};
  return {shapeView->frame(width, height)->padding(kRoom), size, {size.width / 2, size.height / 2}};
}

}  // namespace moxel
