// Combines a short shake and a continued one: a short shake lets go of the top card and, for a
// moment, listens for the shaking to go on, which then lets go of every card.
#pragma once

#include <limits>

#include "core/shake_detector.h"

namespace moxel {

class ShakeGesture {
 public:
  enum class Result { none, discardTop, discardAll };

  // The continued shake differs from the short one only in these.
  static constexpr int kLongRequiredReversals = 4;
  static constexpr double kLongWindowSeconds = 1.4;
  static constexpr double kLongCooldownSeconds = 1.5;
  static constexpr double kDefaultArmDurationSeconds = 1.6;

  ShakeGesture();

  // Positions in points, `at` in monotonic seconds.
  Result feed(double x, double y, double at);

  // Forgets both detectors' tracking and stops listening for a continued shake.
  void reset();

  ShakeDetector& single() { return single_; }
  const ShakeDetector& single() const { return single_; }
  // The continued shake (`long` is taken by the language).
  ShakeDetector& longDetector() { return long_; }
  const ShakeDetector& longDetector() const { return long_; }

  // Seconds after a short shake during which the continued one is listened for.
  double armDuration() const { return armDuration_; }

 private:
  ShakeDetector single_;
  ShakeDetector long_;
  double armDuration_ = kDefaultArmDurationSeconds;
  double armedUntil_ = -std::numeric_limits<double>::infinity();
};

}  // namespace moxel
