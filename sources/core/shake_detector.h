// Turns timed pointer positions into a yes-or-no shake: fast, sharp back-and-forth reversals
// gathered within a short window. It sees every pointer move while a card is held, so it does
// constant work per sample and never allocates on a move.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace moxel {

class ShakeDetector {
 public:
  static constexpr int kDefaultRequiredReversals = 4;
  static constexpr double kDefaultWindowSeconds = 1.0;
  static constexpr double kDefaultMinSwing = 30;         // points
  static constexpr double kDefaultMinStrokeSpeed = 220;  // points per second
  static constexpr double kDefaultReversalCosine = -0.82;
  static constexpr double kDefaultMaxPauseSeconds = 0.3;
  static constexpr double kDefaultMaxJump = 500;  // points
  static constexpr double kDefaultCooldownSeconds = 1.0;

  ShakeDetector();

  // Positions in points, `at` in monotonic seconds; true when this sample completes a shake.
  bool feed(double x, double y, double at);

  // Starts the tracking over; the time of the last firing stays, so the cooldown survives.
  void reset();

  // Reversals gathered and still inside the window as of the last stroke that ended (counted up
  // to the ring's size, which no hand reaches).
  int pendingReversals() const { return static_cast<int>(reversalCount_); }

  // Reversals within the window that make a shake.
  int requiredReversals() const { return requiredReversals_; }
  void setRequiredReversals(int value);
  // Seconds back that reversals count.
  double window() const { return window_; }
  void setWindow(double seconds) { window_ = seconds; }
  // Least travel, in points, that makes a stroke or a reversal.
  double minSwing() const { return minSwing_; }
  // Least average speed, in points per second, of the stroke that ends at a reversal.
  double minStrokeSpeed() const { return minStrokeSpeed_; }
  void setMinStrokeSpeed(double pointsPerSecond) { minStrokeSpeed_ = pointsPerSecond; }
  // The new movement must point at least this much against the stroke (cosine at most this).
  double reversalCosine() const { return reversalCosine_; }
  // A longer gap, in seconds, between two samples starts over.
  double maxPause() const { return maxPause_; }
  // A longer jump, in points, between two samples starts over.
  double maxJump() const { return maxJump_; }
  // Least seconds between two firings.
  double cooldown() const { return cooldown_; }
  void setCooldown(double seconds) { cooldown_ = seconds; }

 private:
  struct Sample {
    Point p;
    double t = 0;
  };

  void appendReversal(double t);
  void dropReversalsOutsideWindow(double t);

  int requiredReversals_ = kDefaultRequiredReversals;
  double window_ = kDefaultWindowSeconds;
  double minSwing_ = kDefaultMinSwing;
  double minStrokeSpeed_ = kDefaultMinStrokeSpeed;
  double reversalCosine_ = kDefaultReversalCosine;
  double maxPause_ = kDefaultMaxPauseSeconds;
  double maxJump_ = kDefaultMaxJump;
  double cooldown_ = kDefaultCooldownSeconds;

  std::optional<Sample> last_;
  std::optional<Sample> anchor_;
  // The farthest point of the current stroke; `direction_` is present only with it.
  std::optional<Sample> extreme_;
  std::optional<Point> direction_;  // unit vector of the current stroke
  double lastFired_ = -std::numeric_limits<double>::infinity();

  // Reversal times, oldest first, in a ring so that a move never allocates. Only the newest
  // `requiredReversals` of them can decide a firing, so a ring at least that long that gives up
  // its oldest entry when full fires exactly when an unbounded list would; its floor is more
  // reversals than a hand makes within any window worth setting.
  static constexpr std::size_t kMinReversalCapacity = 32;
  std::vector<double> reversalRing_;
  std::size_t reversalStart_ = 0;
  std::size_t reversalCount_ = 0;
};

}  // namespace moxel
