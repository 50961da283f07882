// Timed animations of our interface views on the platform's monotonic clock. A view carries an
// AnimatedValue where it could carry a number; drawing at a time shows the value of that
// moment, so a frame drawn at any virtual time is the same whenever it is drawn. ViewAnimator
// is the memory between rebuilds: a view tree is rebuilt from state on every change, and the
// animator remembers where each animated property was headed so a change starts from what is
// on screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace moxel {

enum class AnimationCurve { linear, easeIn, easeOut, easeInOut, spring };

struct Animation {
  AnimationCurve curve = AnimationCurve::linear;
  // How long the change takes; for a spring, derived from its response and damping.
  double durationSeconds = 0;
  // Spring only: the period of the undamped oscillation, and how much of critical damping the
  // spring has (below 1 it overshoots).
  double springResponseSeconds = 0;
  double springDampingFraction = 1;
  // Runs again and again for as long as it is shown; an auto-reversing one runs back from the
  // end to the start before each new run, so it swings between the two values.
  bool repeatsForever = false;
  bool autoreverses = false;

  static Animation linear(double seconds) { return {AnimationCurve::linear, seconds}; }
  static Animation easeIn(double seconds) { return {AnimationCurve::easeIn, seconds}; }
  static Animation easeOut(double seconds) { return {AnimationCurve::easeOut, seconds}; }
  static Animation easeInOut(double seconds) { return {AnimationCurve::easeInOut, seconds}; }
  static Animation spring(double responseSeconds, double dampingFraction);
  // The same curve, repeating forever.
  Animation repeatForever(bool autoreverse) const {
    Animation repeating = *this;
    repeating.repeatsForever = true;
    repeating.autoreverses = autoreverse;
    return repeating;
  }

  // How far along the change is after `elapsedSeconds`: 0 at the start, exactly 1 from the
  // duration on; a spring passes 1 and swings back before it settles. A repeating animation
  // starts over after each run (or runs back, when it auto-reverses) and never ends.
  double progress(double elapsedSeconds) const;

 private:
  double progressOfOneRun(double elapsedSeconds) const;
};

// A number that may be moving from one value to another under an animation.
struct AnimatedValue {
  double from = 0;
  double to = 0;
  double startSeconds = 0;
  std::optional<Animation> animation{};
  // Turns the interpolated number into the value shown, for effects whose animated quantity is
  // not what they draw (a shake animates a phase and draws a sideways displacement).
  std::function<double(double)> effect;

  AnimatedValue() = default;
  // A value that does not move.
  AnimatedValue(double constant) : from(constant), to(constant) {}  // NOLINT: implicit on purpose
  AnimatedValue(double fromValue, double toValue, double startAt, Animation curve)
      : from(fromValue), to(toValue), startSeconds(startAt), animation(curve) {}

  // The interpolated number at `nowSeconds`, before the effect.
  double rawValueAt(double nowSeconds) const;
  // What is shown at `nowSeconds`.
  double valueAt(double nowSeconds) const;
  // What is shown once the animation is over.
  double finalValue() const { return effect ? effect(to) : to; }
  bool isAnimating(double nowSeconds) const;
};

// Remembers animated properties by key (a view's identity and the property's name) across
// rebuilds of a view tree.
class ViewAnimator {
 public:
  // The value to put in the tree for `key`, headed for `target`. A key seen for the first time
  // starts at `initial` when given (an entering view) and otherwise rests at the target. A new
  // target starts a change from the value shown at `nowSeconds` under `animation`, or jumps
  // there without one. An unchanged target keeps its running animation.
  AnimatedValue value(const std::string& key, double target, double nowSeconds,
                      std::optional<Animation> animation, std::optional<double> initial = {});
  // Whether any remembered property is still moving, so that the window needs more frames.
  bool isAnimating(double nowSeconds) const;
  // Forgets every key not asked for since the previous sweep (views that left the tree).
  void sweep();
  void forget(std::string_view key);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    AnimatedValue value;
    bool used = true;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace moxel
