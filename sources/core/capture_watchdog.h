// Notices an interactive session of the system screenshot tool whose selection overlay has gone
// while the session never ended (the tool quit without taking a picture), so the companion does
// not stay hidden for good. The screenshots capability polls it with the overlay's visibility
// and the monotonic time in seconds.
#pragma once

#include <optional>

namespace moxel {

class CaptureWatchdog {
 public:
  // How long the overlay must stay gone before the session counts as stale.
  static constexpr double goneGrace = 3.0;

  void sessionStarted(bool interactive);
  void sessionEnded();
  // True exactly once per session: at the observation that finds it stale.
  bool observe(bool overlayVisible, double nowSeconds);

  bool isStale() const { return isStale_; }
  // A whole-screen shot has no overlay to lose, so only interactive sessions are watched.
  bool isWatching() const { return active_ && interactive_ && !isStale_; }

 private:
  bool active_ = false;
  bool interactive_ = false;
  bool sawOverlay_ = false;
  std::optional<double> goneSince_;
  bool isStale_ = false;
};

}  // namespace moxel
