// Moves the companion panel toward a point just beside and below the pointer, 120 times a
// second, easing exponentially so that the companion trails the cursor; near the right and
// bottom edges of the screen the cards flip to the other side of the pointer. It also keeps the
// panel on the screen: hiding the application, a change of displays or of Spaces would
// otherwise take the companion away.
#pragma once

#include <vector>

#include "app/companion/moxel_panel.h"
#include "core/geometry.h"
#include "platform/panel.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"

namespace moxel {

// A screen as the follower sees it, in the window system's space.
struct FollowerScreen {
  Rect frame;
  // Without the menu bar and the Dock.
  Rect visibleFrame;
};

class Follower {
 public:
  static constexpr double kTickIntervalSeconds = 1.0 / 120;
  // A longer pause than this (a blocked main queue) eases as if only this much time had passed.
  static constexpr double kMaxElapsedSeconds = 0.05;
  // Nearer the target than this (points) the companion is taken to be there: easing on would
  // only creep by invisible amounts for ever, and a companion at rest lets idle time pass
  // without ticking through it.
  static constexpr double kRestDistance = 1e-4;
  // The card area the follower keeps on the screen, and how far in from the panel's top-left
  // corner it begins.
  static constexpr Size kCardArea{126, 124};
  static constexpr double kCardInset = MoxelView::kPadding;

  // Created stopped; the host starts it right after making it and stops it when the application
  // terminates. `platform` and `panel` must outlive the follower.
  Follower(const Platform& platform, MoxelPanel& panel);
  ~Follower();
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  // Starts the tick and the observers; does nothing while already started.
  void start();
  // Stops both. The eased place is kept, so a later start eases on from where the panel is.
  void stop();
  bool isRunning() const { return timer_.isActive(); }

  // Where the card area begins relative to the pointer: right by x, down by y.
  Point offset{14, 18};
  // The rate of the exponential easing, per second.
  double stiffness = 16;

  // The panel's origin (window system's space) for a pointer at `pointer`: the card area
  // beside the pointer, flipped left at the right edge and up at the bottom edge of the
  // screen under the pointer, or of the nearest screen when none is; unflipped without screens.
  static Point targetOrigin(Point pointer, Point offset,
                            const std::vector<FollowerScreen>& screens);

 private:
  // One easing step; answers false when it changed nothing, the companion resting where the
  // pointer has it.
  bool tick();
  std::vector<FollowerScreen> screens() const;

  const Clock& clock_;
  Scheduler& scheduler_;
  const Displays& displays_;
  Panels& panels_;
  Panel& panel_;
  TimerHandle timer_;
  Point position_;
  double lastTick_;
  bool started_ = false;
  std::vector<NoticeObserverId> observers_;
};

}  // namespace moxel
