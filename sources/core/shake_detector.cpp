// The stroke-and-reversal tracking behind a shake. A stroke runs from its anchor to its farthest
// point; coming back far enough against it ends the stroke, and a sharp, fast end counts.
#include "core/shake_detector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace moxel {
namespace {

Point minus(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
double length(Point v) {
  return std::hypot(v.x, v.y);
}

// A zero-length vector has no direction of its own; it only arises when the least swing is not
// positive, and then any fixed direction will do.
Point unit(Point v, double len) {
  if (len == 0) return {1, 0};
  return {v.x / len, v.y / len};
}

}  // namespace

ShakeDetector::ShakeDetector() : reversalRing_(kMinReversalCapacity) {}

void ShakeDetector::setRequiredReversals(int value) {
  requiredReversals_ = value;
  const std::size_t needed =
      std::max(kMinReversalCapacity, static_cast<std::size_t>(std::max(0, value)));
  if (needed <= reversalRing_.size()) return;
  std::vector<double> grown(needed);
  for (std::size_t i = 0; i < reversalCount_; ++i) {
    grown[i] = reversalRing_[(reversalStart_ + i) % reversalRing_.size()];
  }
  reversalRing_ = std::move(grown);
  reversalStart_ = 0;
}

void ShakeDetector::reset() {
  last_.reset();
  anchor_.reset();
  extreme_.reset();
  direction_.reset();
  reversalStart_ = 0;
  reversalCount_ = 0;
}

void ShakeDetector::appendReversal(double t) {
  const std::size_t capacity = reversalRing_.size();
  if (reversalCount_ == capacity) {
    reversalStart_ = (reversalStart_ + 1) % capacity;
    --reversalCount_;
  }
  reversalRing_[(reversalStart_ + reversalCount_) % capacity] = t;
  ++reversalCount_;
}

// Reversal times never decrease (an earlier sample starts everything over), so the ones to drop
// are all at the front.
void ShakeDetector::dropReversalsOutsideWindow(double t) {
  while (reversalCount_ > 0 && t - reversalRing_[reversalStart_] > window_) {
    reversalStart_ = (reversalStart_ + 1) % reversalRing_.size();
    --reversalCount_;
  }
}

bool ShakeDetector::feed(double x, double y, double t) {
  const Point c{x, y};

  // A sample out of order, after a long pause or far away belongs to no gesture in progress.
  if (last_) {
    const double dt = t - last_->t;
    if (dt < 0 || dt > maxPause_ || length(minus(c, last_->p)) > maxJump_) reset();
  }
  last_ = Sample{c, t};

  if (!anchor_) {
    anchor_ = Sample{c, t};
    return false;
  }
  const Point a = anchor_->p;

  if (!direction_) {
    const Point d = minus(c, a);
    const double dLength = length(d);
    if (extreme_) {
      // The pointer wandered a little and then set off the other way: the first stroke really
      // starts where it turned.
      const double b = length(minus(c, extreme_->p));
      if (b >= minSwing_ && b > dLength) {
        direction_ = unit(minus(c, extreme_->p), b);
        anchor_ = extreme_;
        extreme_ = Sample{c, t};
        return false;
      }
    }
    if (dLength >= minSwing_) {
      direction_ = unit(d, dLength);
      extreme_ = Sample{c, t};
      return false;
    }
    if (!extreme_ || dLength > length(minus(extreme_->p, a))) extreme_ = Sample{c, t};
    return false;
  }

  const Point direction = *direction_;
  const Sample extreme = *extreme_;
  // Sideways movement keeps the projection equal and so still counts as progress.
  if (dot(direction, minus(c, a)) >= dot(direction, minus(extreme.p, a))) {
    extreme_ = Sample{c, t};
    return false;
  }

  const Point back = minus(c, extreme.p);
  const double backLength = length(back);
  if (backLength < minSwing_) return false;

  const double cosine = dot(direction, back) / backLength;
  const double strokeSpeed = length(minus(extreme.p, a)) / std::max(0.001, extreme.t - anchor_->t);
  if (cosine <= reversalCosine_) {
    // A sharp turn after a slow stroke neither counts nor breaks the series.
    if (strokeSpeed >= minStrokeSpeed_) appendReversal(t);
  } else {
    reversalStart_ = 0;
    reversalCount_ = 0;
  }

  anchor_ = extreme;
  direction_ = unit(back, backLength);
  extreme_ = Sample{c, t};

  dropReversalsOutsideWindow(t);

  if (t - lastFired_ > cooldown_ &&
      static_cast<long long>(reversalCount_) >= static_cast<long long>(requiredReversals_)) {
    lastFired_ = t;
    reset();
    return true;
  }
  return false;
}

}  // namespace moxel
