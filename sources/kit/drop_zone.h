// An area a capability claims for double-clicks, with the hint shown while the pointer rests
// there.
#pragma once

#include <functional>
#include <string>

#include "core/geometry.h"

namespace moxel {

struct DropZone {
  DropZone(std::string hint, std::function<bool(Point)> contains)
      : contains(std::move(contains)), hint(std::move(hint)) {}

  // Main thread only; the point is in the window system's space. A zone whose owner is gone
  // answers false.
  std::function<bool(Point)> contains;
  std::string hint;
};

}  // namespace moxel
