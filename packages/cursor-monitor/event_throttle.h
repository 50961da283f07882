// The time throttle that thins out moves and drags, which arrive far more often than anything
// listening to them needs.
#pragma once

#include <optional>

namespace moxel {

// Thins out frequent events: one per `interval` seconds at most.
struct EventThrottle {
  double interval = 0;
  std::optional<double> last;

  // Whether an event at `now` goes on; a clock that went backwards lets it through.
  bool admit(double now) {
    if (interval > 0 && last && now >= *last && now - *last < interval) return false;
    last = now;
    return true;
  }
};

}  // namespace moxel
