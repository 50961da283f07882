// Drawn pixel by pixel, two pixels a point: each pixel asks whether it lies on the arrow (a
// shaft with a head at each end) turned to its axis, and on the arrow grown by its edge.
#include "platform/sim/own/sim_resize_cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace moxel::sim {

namespace {

constexpr int kPixels = 40;
// Pixels from the middle to each tip, the shaft's half width and the heads' half width.
constexpr double kReach = 15;
constexpr double kShaft = 1.5;
constexpr double kHead = 6.5;
constexpr double kHeadLength = 6.5;
constexpr double kEdge = 1.6;

// Whether (along, across) lies on the arrow grown by `grow`.
bool onArrow(double along, double across, double grow) {
  const double distance = std::abs(along), side = std::abs(across);
  if (distance > kReach + grow) return false;
  if (distance <= kReach - kHeadLength) return side <= kShaft + grow;
  // The heads narrow from their base to the tip.
  const double headWidth = kHead * (kReach - distance) / kHeadLength;
  return side <= std::max(headWidth, kShaft) + grow;
}

// The arrow's axis, as a unit vector in pixels (y down).
void axisOf(ResizeCursor cursor, double& x, double& y) {
  const double diagonal = std::sqrt(0.5);
  switch (cursor) {
    case ResizeCursor::left:
    case ResizeCursor::right:
      x = 1, y = 0;
      return;
    case ResizeCursor::top:
    case ResizeCursor::bottom:
      x = 0, y = 1;
      return;
    // Top-left to bottom-right.
    case ResizeCursor::topLeft:
    case ResizeCursor::bottomRight:
      x = diagonal, y = diagonal;
      return;
    case ResizeCursor::topRight:
    case ResizeCursor::bottomLeft:
      x = diagonal, y = -diagonal;
      return;
  }
}

}  // namespace

SimPointerImage resizeCursorImage(ResizeCursor cursor) {
  double ax = 1, ay = 0;
  axisOf(cursor, ax, ay);
  std::vector<std::uint32_t> pixels(std::size_t(kPixels) * kPixels, 0);
  const double middle = kPixels / 2.0;
  for (int y = 0; y < kPixels; ++y) {
    for (int x = 0; x < kPixels; ++x) {
      const double dx = x + 0.5 - middle, dy = y + 0.5 - middle;
      const double along = dx * ax + dy * ay, across = -dx * ay + dy * ax;
      std::uint32_t& pixel = pixels[std::size_t(y) * kPixels + std::size_t(x)];
      if (onArrow(along, across, 0)) {
        pixel = 0xFF000000;
      } else if (onArrow(along, across, kEdge)) {
        pixel = 0xFFFFFFFF;
      }
    }
  }
  return {.image = Image(kPixels, kPixels, std::move(pixels)),
          .size = {kPixels / 2.0, kPixels / 2.0},
          .hotSpot = {kPixels / 4.0, kPixels / 4.0}};
}

}  // namespace moxel::sim
