// Virtual time for the simulated desktop: the wall clock is derived from the monotonic clock,
// so the two can only drift apart through an explicit jump.
#include "platform/sim/desktop/sim_clock.h"

#include <algorithm>
#include <cmath>

namespace moxel::sim {

namespace {
// About 31 years: far beyond any delay the system asks for, and small enough that adding it to
// any start time stays inside 64-bit nanoseconds.
constexpr double kLongestSeconds = 1e9;
}  // namespace

SimTime simTimeFromSeconds(double seconds) {
  if (std::isnan(seconds)) return SimTime{0};
  const double capped = std::clamp(seconds, -kLongestSeconds, kLongestSeconds);
  return SimTime{std::llround(capped * 1e9)};
}

double secondsFromSimTime(SimTime time) {
  return double(time.count()) / 1e9;
}

SimClock::SimClock(double monotonicStartSeconds, const CivilTime& wallStart,
                   std::chrono::seconds utcOffset)
    : start_(simTimeFromSeconds(monotonicStartSeconds)),
      time_(start_),
      wallStart_(dateFromCivil(wallStart, utcOffset)),
      utcOffset_(utcOffset) {}

Date SimClock::now() const {
  return wallStart_ + std::chrono::floor<std::chrono::microseconds>(time_ - start_) + wallJump_;
}

void SimClock::jumpWallClock(double seconds) {
  wallJump_ += std::chrono::floor<std::chrono::microseconds>(simTimeFromSeconds(seconds));
}

}  // namespace moxel::sim
