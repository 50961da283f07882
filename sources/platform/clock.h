// The system's two clocks. Rules measure monotonic seconds; file names, notes and the
// screenshot monitor's stamps use wall-clock dates read in the user's time zone. The two move
// separately, as on a real machine where the wall clock can be set.
#pragma once

#include <chrono>

#include "core/date.h"

namespace moxel {

class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds of system uptime; never goes backwards and is far above 0.
  virtual double monotonicSeconds() const = 0;
  // The wall-clock instant now.
  virtual Date now() const = 0;
  // How far the user's time zone is ahead of UTC at the given instant.
  virtual std::chrono::seconds utcOffset(Date at) const = 0;
};

}  // namespace moxel
