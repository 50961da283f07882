// How a window without a resize border of its own follows its grip: the pointer's travel since
// the button went down widens and heightens the window with its top-left corner held still.
#pragma once

#include "core/geometry.h"

namespace moxel {

// The smallest window the grip can make.
inline constexpr Size resizeGripMinimum{278, 208};

// Frames and points in the window system's space (y up): moving right widens, moving down
// heightens. No maximum: a window may be dragged larger than its screen.
inline Rect resizedByGrip(Rect startFrame, Point startPointer, Point pointer,
                          Size minimum = resizeGripMinimum) {
  const double width = std::max(startFrame.width + (pointer.x - startPointer.x), minimum.width);
  const double height = std::max(startFrame.height - (pointer.y - startPointer.y), minimum.height);
  return {startFrame.x, startFrame.maxY() - height, width, height};
}

}  // namespace moxel
