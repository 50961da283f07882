// Curves of our view animations and the memory that lets a rebuilt view tree carry on moving.
#include "ui/view_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace moxel {
namespace {

// Times are differences of large monotonic readings, which lose the last bits of a duration:
// an animation that has run this close to its end has ended.
constexpr double kTimeTolerance = 1e-6;
// A spring counts as settled once what is left of its swing is below this share of the change.
constexpr double kSpringSettledFraction = 0.001;

// The y of a cubic Bézier timing curve from (0, 0) to (1, 1) at the given x, the way the
// platform's ease curves are defined.
double cubicBezier(double x1, double y1, double x2, double y2, double x) {
  const auto coordinate = [](double c1, double c2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s;
  };
  const auto slope = [](double c1, double c2, double s) {
    const double u = 1 - s;
    return 3 * u * u * c1 + 6 * u * s * (c2 - c1) + 3 * s * s * (1 - c2);
  };
  double s = x;
  for (int i = 0; i < 8; ++i) {
    const double error = coordinate(x1, x2, s) - x;
    if (std::abs(error) < 1e-7) return coordinate(y1, y2, s);
    const double d = slope(x1, x2, s);
    if (std::abs(d) < 1e-6) break;
    s = std::clamp(s - error / d, 0.0, 1.0);
  }
  // Newton's steps stalled on a flat stretch: bisect, which always converges on x in [0, 1].
  double low = 0, high = 1;
  s = x;
  for (int i = 0; i < 60; ++i) {
    const double value = coordinate(x1, x2, s);
    if (std::abs(value - x) < 1e-7) break;
    (value < x ? low : high) = s;
    s = (low + high) / 2;
  }
  return coordinate(y1, y2, s);
}

double springProgress(double response, double damping, double t) {
  const double omega = 2 * std::numbers::pi / response;
  if (damping < 1) {
    const double decay = damping * omega;
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 -
           std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
  }
  if (damping == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
  const double root = std::sqrt(damping * damping - 1);
  const double r1 = -omega * (damping - root);
  const double r2 = -omega * (damping + root);
  return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

}  // namespace

Animation Animation::spring(double responseSeconds, double dampingFraction) {
  Animation animation{AnimationCurve::spring, 0, responseSeconds, dampingFraction};
  const double omega = 2 * std::numbers::pi / responseSeconds;
  // The slowest decaying part of the motion decides when the spring has come to rest.
  const double decay =
      dampingFraction <= 1
          ? dampingFraction * omega
          : omega * (dampingFraction - std::sqrt(dampingFraction * dampingFraction - 1));
  animation.durationSeconds = std::log(1 / kSpringSettledFraction) / decay;
  return animation;
}

double Animation::progress(double elapsedSeconds) const {
  if (repeatsForever && durationSeconds > 0 && elapsedSeconds > 0) {
    const double period = autoreverses ? 2 * durationSeconds : durationSeconds;
    double t = std::fmod(elapsedSeconds, period);
    if (autoreverses && t > durationSeconds) t = period - t;
    return progressOfOneRun(t);
  }
  return progressOfOneRun(elapsedSeconds);
}

double Animation::progressOfOneRun(double elapsedSeconds) const {
  // A change without duration is over the moment it starts.
  if (!(durationSeconds > 0) || elapsedSeconds >= durationSeconds - kTimeTolerance) return 1;
  if (elapsedSeconds <= 0) return 0;
  const double x = elapsedSeconds / durationSeconds;
  switch (curve) {
    case AnimationCurve::linear:
      return x;
    case AnimationCurve::easeIn:
      return cubicBezier(0.42, 0, 1, 1, x);
    case AnimationCurve::easeOut:
      return cubicBezier(0, 0, 0.58, 1, x);
    case AnimationCurve::easeInOut:
      return cubicBezier(0.42, 0, 0.58, 1, x);
    case AnimationCurve::spring:
      return springProgress(springResponseSeconds, springDampingFraction, elapsedSeconds);
  }
  return 1;
}

double AnimatedValue::rawValueAt(double nowSeconds) const {
  if (!animation) return to;
  return from + (to - from) * animation->progress(nowSeconds - startSeconds);
}

double AnimatedValue::valueAt(double nowSeconds) const {
  const double raw = rawValueAt(nowSeconds);
  return effect ? effect(raw) : raw;
}

bool AnimatedValue::isAnimating(double nowSeconds) const {
  return animation && from != to &&
         (animation->repeatsForever ||
          nowSeconds - startSeconds < animation->durationSeconds - kTimeTolerance);
}

AnimatedValue ViewAnimator::value(const std::string& key, double target, double nowSeconds,
                                  std::optional<Animation> animation,
                                  std::optional<double> initial) {
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    AnimatedValue value = initial && animation && *initial != target
                              ? AnimatedValue(*initial, target, nowSeconds, *animation)
                              : AnimatedValue(target);
    entries_.emplace(key, Entry{value, true});
    return value;
  }
  Entry& entry = found->second;
  entry.used = true;
  if (entry.value.to != target) {
    // Start from what is on screen now, so an interrupted change does not jump.
    const double shown = entry.value.rawValueAt(nowSeconds);
    entry.value = animation && shown != target
                      ? AnimatedValue(shown, target, nowSeconds, *animation)
                      : AnimatedValue(target);
  }
  return entry.value;
}

bool ViewAnimator::isAnimating(double nowSeconds) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& entry) { return entry.second.value.isAnimating(nowSeconds); });
}

void ViewAnimator::sweep() {
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.used; });
  for (auto& [key, entry] : entries_) entry.used = false;
}

void ViewAnimator::forget(std::string_view key) {
  entries_.erase(std::string(key));
}

}  // namespace moxel
