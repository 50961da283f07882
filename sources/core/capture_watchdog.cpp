// The watchdog's session states: idle, watching, overlay seen, overlay gone, stale.
#include "core/capture_watchdog.h"

namespace moxel {

void CaptureWatchdog::sessionStarted(bool interactive) {
  active_ = true;
  interactive_ = interactive;
  sawOverlay_ = false;
  goneSince_.reset();
  isStale_ = false;
}

void CaptureWatchdog::sessionEnded() {
  active_ = false;
  interactive_ = false;
  sawOverlay_ = false;
  goneSince_.reset();
  isStale_ = false;
}

bool CaptureWatchdog::observe(bool overlayVisible, double nowSeconds) {
  if (!isWatching()) return false;
  if (overlayVisible) {
    sawOverlay_ = true;
    goneSince_.reset();
    return false;
  }
  // Still starting up: an overlay that never appeared has not gone.
  if (!sawOverlay_) return false;
  if (!goneSince_) goneSince_ = nowSeconds;
  if (nowSeconds - *goneSince_ >= goneGrace) {
    isStale_ = true;
    return true;
  }
  return false;
}

}  // namespace moxel
