// Press-and-hold recognition for the left button. The tracker reads no clock: the monitor passes
// its times in, so the rule is checkable with plain numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geometry.h"

namespace moxel {

// Milliseconds between two monotonic readings, to the clock's nanosecond resolution. Rounding
// keeps a check that runs exactly at the threshold from falling a rounding error short of it.
inline double elapsedMilliseconds(double fromSeconds, double toSeconds) {
  return std::round((toSeconds - fromSeconds) * 1e9) / 1e6;
}

struct HoldTracker {
  double thresholdMs = 400;
  // Points the pointer may stray from the press point.
  double tolerance = 5;
  // Monotonic seconds of the press; absent while the button is up.
  std::optional<double> downTime;
  Point downPoint;
  bool holdStarted = false;
  double maxDistance = 0;

  void press(Point at, double time) {
    downTime = time;
    downPoint = at;
    holdStarted = false;
    maxDistance = 0;
  }

  // The press moved to `at` (if given) at `time`: the held milliseconds when the hold begins
  // now.
  std::optional<double> update(std::optional<Point> at, double time) {
    if (!downTime || holdStarted) return std::nullopt;
    if (at) maxDistance = std::max(maxDistance, distanceFromDown(*at));
    const double elapsed = elapsedMilliseconds(*downTime, time);
    if (maxDistance <= tolerance && elapsed >= thresholdMs) {
      holdStarted = true;
      return elapsed;
    }
    return std::nullopt;
  }

  // The button came up at `at`: the whole press in milliseconds when it was a hold. Ends the
  // press either way.
  std::optional<double> mouseUp(Point at, double time) {
    if (!downTime) return std::nullopt;
    const double elapsed = elapsedMilliseconds(*downTime, time);
    const bool wasHold = holdStarted || (elapsed >= thresholdMs &&
                                         std::max(maxDistance, distanceFromDown(at)) <= tolerance);
    end();
    return wasHold ? std::optional<double>(elapsed) : std::nullopt;
  }

  void end() {
    downTime.reset();
    holdStarted = false;
    maxDistance = 0;
  }

 private:
  double distanceFromDown(Point p) const {
    return std::hypot(p.x - downPoint.x, p.y - downPoint.y);
  }
};

}  // namespace moxel
