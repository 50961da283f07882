// Where the shake gesture meets what the companion is doing: holding cards, hidden behind a
// capture interface, or just given a new card.
#include "core/shake_gate.h"

namespace moxel {

ShakeGesture::Result ShakeGate::move(double x, double y, double at, bool holding) {
  if (!holding || captureUIVisible_) return ShakeGesture::Result::none;
  return gesture_.feed(x, y, at);
}

void ShakeGate::screenshotUIShown() {
  captureUIVisible_ = true;
  gesture_.reset();
}

void ShakeGate::screenshotUIGone() {
  captureUIVisible_ = false;
  gesture_.reset();
}

void ShakeGate::captured() {
  gesture_.reset();
}

}  // namespace moxel
