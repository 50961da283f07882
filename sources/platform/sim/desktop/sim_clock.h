// The simulated desktop's clocks. Nothing here reads the machine's time: the scheduler moves
// this clock as a test advances, so every rule that measures time runs on virtual time and a
// test that covers an hour takes no longer than one that covers a second.
#pragma once

#include <chrono>

#include "core/date.h"
#include "platform/clock.h"

namespace moxel::sim {

// Virtual monotonic time, in whole nanoseconds. Counting in integers keeps sums exact: ten
// steps of 0.1 s land on a timer due at 1 s instead of one rounding error short of it.
using SimTime = std::chrono::nanoseconds;

// Seconds as virtual time. Not-a-number counts as 0, and the magnitude is capped at about 30
// years so that "never" (an infinite delay) stays representable.
SimTime simTimeFromSeconds(double seconds);
double secondsFromSimTime(SimTime time);

class SimClock final : public Clock {
 public:
  // The monotonic clock starts at `monotonicStartSeconds`; at that moment the wall clock reads
  // `wallStart` in a zone `utcOffset` ahead of UTC.
  SimClock(double monotonicStartSeconds, const CivilTime& wallStart,
           std::chrono::seconds utcOffset);

  double monotonicSeconds() const override { return secondsFromSimTime(time_); }
  Date now() const override;
  std::chrono::seconds utcOffset(Date) const override { return utcOffset_; }

  SimTime time() const { return time_; }
  // Moves the wall clock alone, as when the user or the network sets the time; a negative
  // amount sets it back. The monotonic clock does not notice.
  void jumpWallClock(double seconds);

 private:
  friend class SimScheduler;
  // Moves the monotonic clock, and the wall clock with it. Only the scheduler does this: it
  // sets the clock to the time of the work it runs, and a queue kept busy by a blocking call
  // sees a later time than the others, so the value may go back when it turns to the next.
  void setTime(SimTime time) { time_ = time; }

  SimTime start_;
  SimTime time_;
  Date wallStart_;
  std::chrono::microseconds wallJump_{0};
  std::chrono::seconds utcOffset_;
};

}  // namespace moxel::sim
