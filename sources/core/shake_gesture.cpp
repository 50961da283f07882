// The two detectors of a shake and the short period after a short shake in which the
// continued one is listened for.
#include "core/shake_gesture.h"

namespace moxel {

ShakeGesture::ShakeGesture() {
  long_.setRequiredReversals(kLongRequiredReversals);
  long_.setWindow(kLongWindowSeconds);
  long_.setCooldown(kLongCooldownSeconds);
}

ShakeGesture::Result ShakeGesture::feed(double x, double y, double at) {
  // The continued shake goes first, so the sample that completes it cannot also count as a
  // short shake and let go of one more card.
  if (at <= armedUntil_ && long_.feed(x, y, at)) {
    armedUntil_ = -std::numeric_limits<double>::infinity();
    single_.reset();
    return Result::discardAll;
  }
  if (single_.feed(x, y, at)) {
    // The continued shake has to be made of reversals that come after this one.
    long_.reset();
    armedUntil_ = at + armDuration_;
    return Result::discardTop;
  }
  return Result::none;
}

void ShakeGesture::reset() {
  single_.reset();
  long_.reset();
  armedUntil_ = -std::numeric_limits<double>::infinity();
}

}  // namespace moxel
