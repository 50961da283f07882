// The size and bit rate of a screen recording's movie, and which pixels of a captured frame
// each movie frame shows. A movie keeps one size for its whole length, whatever the zoom, so
// the size follows the display alone; encoders want even sides, and the longest side stops at
// what hardware decoders of 4K play.
#pragma once

#include <cstdint>

#include "core/geometry.h"

namespace moxel {

struct MovieDimensions {
  int width = 0;   // pixels, even
  int height = 0;  // pixels, even
  // Bits per second the encoder aims at on average.
  std::int64_t averageBitRate = 0;
  friend bool operator==(const MovieDimensions&, const MovieDimensions&) = default;
};

inline constexpr int maxMovieSide = 3840;
inline constexpr int movieBitsPerPixel = 5;

// `displayPoints` is the display's size in points, `scale` its pixels per point. A display of
// nothing gives a movie of nothing.
MovieDimensions movieDimensions(Size displayPoints, double scale);

// The part of a captured display frame (pixels from its top-left corner, fractions kept) that
// shows `area`, both in the global display space, `display` being the recorded display's bounds.
Rect frameCropRect(Rect area, Rect display, double scale);

}  // namespace moxel
