// Keeps the shake gesture quiet while nothing is held or while a capture interface is on the
// screen, and makes it start over whenever that changes or a new card arrives, so movement made
// meanwhile never counts toward a shake.
#pragma once

#include "core/shake_gesture.h"

namespace moxel {

class ShakeGate {
 public:
  ShakeGate() = default;

  // Position in points, `at` in monotonic seconds, `holding` whether any card is held. Nothing
  // is fed to the gesture while the gate is shut.
  ShakeGesture::Result move(double x, double y, double at, bool holding);

  void screenshotUIShown();
  void screenshotUIGone();
  // A new card arrived.
  void captured();

  ShakeGesture& gesture() { return gesture_; }
  const ShakeGesture& gesture() const { return gesture_; }
  bool captureUIVisible() const { return captureUIVisible_; }

 private:
  ShakeGesture gesture_;
  bool captureUIVisible_ = false;
};

}  // namespace moxel
