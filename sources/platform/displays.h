// The displays attached to the machine and the two coordinate spaces they span. Pointer events,
// accessibility frames and the window list speak the global display space (origin at the
// top-left of the primary display, y down); panels and window frames speak the window system's
// space (origin at the bottom-left of the primary display, y up). Both are anchored to the
// primary display, so converting needs only its height.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace moxel {

using DisplayId = std::uint32_t;

struct DisplayInfo {
  DisplayId id = 0;
  // In the global display space.
  Rect bounds;
  // The part of `bounds` not covered by the menu bar and the Dock, in the global display space.
  Rect visibleBounds;
  // Pixels per point.
  double scale = 1;
  bool isPrimary = false;
  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// The flip between the spaces is its own inverse: each helper converts either way.
inline Point flippedPoint(Point p, double primaryHeight) {
  return {p.x, primaryHeight - p.y};
}
inline Rect flippedRect(const Rect& r, double primaryHeight) {
  return {r.x, primaryHeight - r.maxY(), r.width, r.height};
}

class Displays {
 public:
  virtual ~Displays() = default;

  // Every active display, the primary one first. Empty on a machine without a display.
  virtual std::vector<DisplayInfo> displays() const = 0;

  std::optional<DisplayInfo> primaryDisplay() const {
    for (const auto& d : displays()) {
      if (d.isPrimary) return d;
    }
    return std::nullopt;
  }
  std::optional<DisplayInfo> display(DisplayId id) const {
    for (const auto& d : displays()) {
      if (d.id == id) return d;
    }
    return std::nullopt;
  }
  // The display whose bounds contain `globalPoint` (left and top edges inside); absent between
  // or beyond displays.
  std::optional<DisplayInfo> displayContaining(Point globalPoint) const {
    for (const auto& d : displays()) {
      if (d.bounds.contains(globalPoint)) return d;
    }
    return std::nullopt;
  }
  // The primary display's height, or 0 without a display, as the window system flips with.
  double primaryHeight() const {
    const auto primary = primaryDisplay();
    return primary ? primary->bounds.height : 0;
  }

  Point windowSystemFromGlobal(Point globalPoint) const {
    return flippedPoint(globalPoint, primaryHeight());
  }
  Point globalFromWindowSystem(Point windowSystemPoint) const {
    return flippedPoint(windowSystemPoint, primaryHeight());
  }
  Rect windowSystemFromGlobal(const Rect& globalRect) const {
    return flippedRect(globalRect, primaryHeight());
  }
  Rect globalFromWindowSystem(const Rect& windowSystemRect) const {
    return flippedRect(windowSystemRect, primaryHeight());
  }
};

}  // namespace moxel
