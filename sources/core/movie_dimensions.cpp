// Rounding half away from zero keeps 1365 x 767 points at scale 1 at 1366 x 768.
#include "core/movie_dimensions.h"

#include <algorithm>
#include <cmath>

namespace moxel {

MovieDimensions movieDimensions(Size displayPoints, double scale) {
  const double longest = std::max(displayPoints.width, displayPoints.height) * scale;
  if (!(longest > 0) || !(displayPoints.width > 0) || !(displayPoints.height > 0)) return {};
  const double factor = std::min(1.0, maxMovieSide / longest);
  const auto even = [&](double side) {
    return std::max(2, 2 * static_cast<int>(std::round(side * scale * factor / 2)));
  };
  MovieDimensions dimensions;
  dimensions.width = even(displayPoints.width);
  dimensions.height = even(displayPoints.height);
  dimensions.averageBitRate =
      std::int64_t{dimensions.width} * dimensions.height * movieBitsPerPixel;
  return dimensions;
}

Rect frameCropRect(Rect area, Rect display, double scale) {
  return {(area.x - display.x) * scale, (area.y - display.y) * scale, area.width * scale,
          area.height * scale};
}

}  // namespace moxel
