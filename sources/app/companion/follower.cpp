// The follower's tick and its target beside the pointer.
#include "app/companion/follower.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace moxel {
namespace {

// How far a point lies from a frame, 0 inside it.
double distance(Point p, const Rect& frame) {
  const double dx = std::max({frame.minX() - p.x, p.x - frame.maxX(), 0.0});
  const double dy = std::max({frame.minY() - p.y, p.y - frame.maxY(), 0.0});
  return std::sqrt(dx * dx + dy * dy);
}

const FollowerScreen* screenFor(Point p, const std::vector<FollowerScreen>& screens) {
  for (const auto& screen : screens) {
    if (screen.frame.contains(p)) return &screen;
  }
  const FollowerScreen* nearest = nullptr;
  double best = 0;
  for (const auto& screen : screens) {
    const double d = distance(p, screen.frame);
    // Strictly nearer, so the earlier of equally near screens wins.
    if (!nearest || d < best) {
      nearest = &screen;
      best = d;
    }
  }
  return nearest;
}

}  // namespace

Follower::Follower(const Platform& platform, MoxelPanel& panel)
    : clock_(platform.clock),
      scheduler_(platform.scheduler),
      displays_(platform.displays),
      panels_(platform.panels),
      panel_(panel.panel()),
      lastTick_(platform.clock.monotonicSeconds()) {}

Follower::~Follower() {
  stop();
}

void Follower::start() {
  if (timer_.isActive()) return;
  timer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kTickIntervalSeconds, true, [this] {
    if (!tick()) scheduler_.markFiringIdle();
  });
  // Hiding the application must never hide the companion.
  observers_.push_back(panels_.addObserver(WindowSystemNotice::applicationDidHide,
                                           [this] { panels_.unhideWithoutActivating(); }));
  const auto bringForward = [this] {
    if (started_) panel_.orderFrontRegardless();
  };
  observers_.push_back(
      panels_.addObserver(WindowSystemNotice::screenParametersDidChange, bringForward));
  observers_.push_back(panels_.addObserver(WindowSystemNotice::activeSpaceDidChange, bringForward));
}

void Follower::stop() {
  timer_.cancel();
  for (const NoticeObserverId observer : observers_) panels_.removeObserver(observer);
  observers_.clear();
}

std::vector<FollowerScreen> Follower::screens() const {
  std::vector<FollowerScreen> out;
  for (const auto& display : displays_.displays()) {
    out.push_back({displays_.windowSystemFromGlobal(display.bounds),
                   displays_.windowSystemFromGlobal(display.visibleBounds)});
  }
  return out;
}

Point Follower::targetOrigin(Point p, Point offset, const std::vector<FollowerScreen>& screens) {
  double x = p.x + offset.x;
  double y = p.y - offset.y;
  if (const FollowerScreen* screen = screenFor(p, screens)) {
    const Rect& visible = screen->visibleFrame;
    if (x + kCardArea.width > visible.maxX()) x = p.x - offset.x - kCardArea.width;
    if (visible.minY() > y - kCardArea.height) y = p.y + offset.y + kCardArea.height;
  }
  return {x - kCardInset, y + kCardInset - MoxelPanel::kSize.height};
}

bool Follower::tick() {
  const double now = clock_.monotonicSeconds();
  const double elapsed = now - lastTick_;
  lastTick_ = now;
  const Point target = targetOrigin(panels_.pointerLocation(), offset, screens());
  if (!started_) {
    position_ = target;
    started_ = true;
    panel_.setFrameOrigin(target);
    panel_.orderFrontRegardless();
    return true;
  }
  const bool wasVisible = panel_.isVisible();
  if (!wasVisible) panel_.orderFrontRegardless();
  const Point before = position_;
  const double k = 1 - std::exp(-std::clamp(elapsed, 0.0, kMaxElapsedSeconds) * stiffness);
  position_.x += k * (target.x - position_.x);
  position_.y += k * (target.y - position_.y);
  // Closer than any screen can show: at the target, where easing on would change nothing.
  if (std::abs(target.x - position_.x) < kRestDistance &&
      std::abs(target.y - position_.y) < kRestDistance) {
    position_ = target;
  }
  const Point placed = panel_.frame().origin();
  // A resting companion costs no window moves.
  if (std::abs(position_.x - placed.x) > 0.05 || std::abs(position_.y - placed.y) > 0.05) {
    panel_.setFrameOrigin(position_);
    return true;
  }
  return !wasVisible || before != position_ || position_ != target;
}

}  // namespace moxel
