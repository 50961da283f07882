// An area a capability claims for double-clicks, with the hint shown while the pointer rests
// there.
#pragma once

#include <functional>
#include <string>

#include "core/geometry.h"

namespace moxel {

struct DropZone {
  DropZone(std::string zoneHint, std::function<bool(Point)> containsPoint)
      : contains(std::move(containsPoint)), hint(std::move(zoneHint)) {}

  // Main thread only; the point is in the window system's space. A zone whose owner is gone
  // answers false.
  std::function<bool(Point)> contains;
  std::string hint;
};

}  // namespace moxel
