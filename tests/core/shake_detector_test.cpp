// The shake signal from timed pointer samples, with its thresholds hit exactly and just missed.
#include "core/shake_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shake_path.h"

namespace moxel {
namespace {

using shake_path::kStep;
using shake_path::Sample;
using shake_path::zigzag;

// Feeds the samples and returns the indices of those that fired.
std::vector<int> firings(ShakeDetector& detector, const std::vector<Sample>& samples) {
  std::vector<int> out;
  for (int i = 0; i < int(samples.size()); ++i) {
    if (detector.feed(samples[i].x, samples[i].y, samples[i].t)) out.push_back(i);
  }
  return out;
}

// Samples along x, each `step` seconds after the previous one.
class Path {
 public:
  explicit Path(double x, double t = 0) { samples_.push_back({x, 0, t}); }
  Path& moveTo(double x, int steps, double step = kStep) {
    const Sample from = samples_.back();
    for (int i = 1; i <= steps; ++i) {
      samples_.push_back({from.x + (x - from.x) * i / steps, 0, from.t + step * i});
    }
    return *this;
  }
  Path& dwell(double seconds) {
    samples_.push_back({samples_.back().x, 0, samples_.back().t + seconds});
    return *this;
  }
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  std::vector<Sample> samples_;
};

TEST(ShakeDetector, DefaultsAreTheTunedValues) {
  const ShakeDetector detector;
  EXPECT_EQ(detector.requiredReversals(), 4);
  EXPECT_EQ(detector.window(), 1.0);
  EXPECT_EQ(detector.minSwing(), 30.0);
  EXPECT_EQ(detector.minStrokeSpeed(), 220.0);
  EXPECT_EQ(detector.reversalCosine(), -0.82);
  EXPECT_EQ(detector.maxPause(), 0.3);
  EXPECT_EQ(detector.maxJump(), 500.0);
  EXPECT_EQ(detector.cooldown(), 1.0);
  EXPECT_EQ(detector.pendingReversals(), 0);
}

// Reversals are noticed at samples 11, 19, 27, 35, ... (1/8 s apart). The fourth fires; the
// cooldown then holds firing back until a reversal more than 1 s later: at sample 99 exactly
// 1 s has passed, which is not enough, so the next firing is at 107.
TEST(ShakeDetector, FourFastReversalsFireAndTheCooldownIsStrict) {
  ShakeDetector detector;
  const auto samples = zigzag(0, 120);
  std::vector<int> fired;
  for (int k = 0; k <= 120; ++k) {
    if (detector.feed(samples[k].x, samples[k].y, samples[k].t)) fired.push_back(k);
    if (k == 27) {
      EXPECT_EQ(detector.pendingReversals(), 3);
    }
    if (k == 35) {
      EXPECT_EQ(detector.pendingReversals(), 0);
    }
    // After the firing the next stroke starts at sample 36, so reversals come at 43, 51, ...
    if (k == 99) {
      EXPECT_EQ(detector.pendingReversals(), 8);
    }
  }
  EXPECT_EQ(fired, (std::vector<int>{35, 107}));
}

TEST(ShakeDetector, ResetKeepsTheCooldown) {
  ShakeDetector detector;
  const auto samples = zigzag(0, 120);
  for (int k = 0; k <= 35; ++k) detector.feed(samples[k].x, samples[k].y, samples[k].t);
  detector.reset();
  std::vector<int> fired;
  for (int k = 36; k <= 120; ++k) {
    if (detector.feed(samples[k].x, samples[k].y, samples[k].t)) fired.push_back(k);
  }
  EXPECT_EQ(fired, (std::vector<int>{107}));
}

TEST(ShakeDetector, StraightMovementNeverFiresHoweverFast) {
  for (double perStep : {12.5, 250.0, 499.0}) {
    ShakeDetector detector;
    std::vector<Sample> samples;
    for (int k = 0; k < 500; ++k)
      samples.push_back({k * perStep * 0.8, k * perStep * 0.6, k * kStep});
    EXPECT_TRUE(firings(detector, samples).empty()) << perStep;
    EXPECT_EQ(detector.pendingReversals(), 0);
  }
}

TEST(ShakeDetector, SwingsShorterThanTheMinimumNeverCount) {
  // Fast back-and-forth of 29.5 points: no stroke is ever established.
  {
    ShakeDetector detector;
    std::vector<Sample> samples;
    for (int k = 0; k < 400; ++k) samples.push_back({k % 2 ? 29.5 : 0.0, 0, k * kStep});
    EXPECT_TRUE(firings(detector, samples).empty());
    EXPECT_EQ(detector.pendingReversals(), 0);
  }
  // One long stroke, then coming back only 29.5 points from its extreme, over and over.
  {
    ShakeDetector detector;
    Path path(0);
    path.moveTo(100, 8);
    for (int i = 0; i < 100; ++i) path.moveTo(70.5, 1).moveTo(100, 1);
    EXPECT_TRUE(firings(detector, path.samples()).empty());
    EXPECT_EQ(detector.pendingReversals(), 0);
  }
}

// Two fast reversals are gathered first; then a stroke of 110 points to the right over
// `strokeSeconds`, and one sample `back` away from its extreme judges the turn.
TEST(ShakeDetector, JudgingATurn) {
  const double sharpExact = std::hypot(-41.0, std::sqrt(819.0));
  ASSERT_EQ(-41.0 / sharpExact, -0.82) << "the exact-cosine row needs an exact length";
  const double justBlunt = -0.8199;
  const double sin120 = std::sqrt(3.0) / 2;

  struct Row {
    const char* what;
    double strokeSeconds;
    double backX, backY;
    int pending;
  };
  const Row rows[] = {
      {"220 pt/s exactly, 30 pt back", 0.5, -30, 0, 3},
      {"just slower: neither counts nor breaks", 0.5 + 1.0 / 512, -30, 0, 2},
      {"slower and blunt still breaks", 0.5 + 1.0 / 512, -20, 20 * 2 * sin120, 0},
      {"29.75 pt back changes nothing", 0.5, -29.75, 0, 2},
      {"cosine exactly -0.82", 0.5, -41, std::sqrt(819.0), 3},
      {"cosine just above -0.82 breaks the series", 0.5, 50 * justBlunt,
       50 * std::sqrt(1 - justBlunt * justBlunt), 0},
      {"120 degrees breaks the series", 0.5, -20, 40 * sin120, 0},
      {"right angle is progress", 0.5, 0, 40, 2},
  };
  for (const Row& row : rows) {
    ShakeDetector detector;
    auto samples = zigzag(0, 16);  // 0 -> 100 -> 0, reversal at sample 11
    const double start = samples.back().t;
    for (int j = 1; j <= 8; ++j) {
      samples.push_back({13.75 * j, 0, start + row.strokeSeconds * j / 8});  // reversal at j = 3
    }
    const Sample extreme = samples.back();
    samples.push_back({extreme.x + row.backX, row.backY, extreme.t + kStep});

    EXPECT_TRUE(firings(detector, samples).empty()) << row.what;
    EXPECT_EQ(detector.pendingReversals(), row.pending) << row.what;
  }
}

// The fourth reversal falls exactly 1 s after the first (still counted, so it fires) or 1/64 s
// later (the first has dropped out). Pauses at the turns stretch the series without slowing the
// strokes below the minimum.
TEST(ShakeDetector, AReversalExactlyAWindowOldStillCounts) {
  struct Row {
    double lastDwell;
    std::vector<int> fired;
    int pending;
  };
  const Row rows[] = {{14 * kStep, {38}, 0}, {15 * kStep, {}, 3}};
  for (const Row& row : rows) {
    Path path(0);
    path.moveTo(100, 8).moveTo(0, 8);           // reversal at 11/64 s
    path.dwell(13 * kStep).moveTo(100, 8);      // reversal at 32/64 s
    path.dwell(13 * kStep).moveTo(0, 8);        // reversal at 53/64 s
    path.dwell(row.lastDwell).moveTo(37.5, 3);  // reversal at 75/64 s or 76/64 s
    ShakeDetector detector;
    EXPECT_EQ(firings(detector, path.samples()), row.fired) << row.lastDwell;
    EXPECT_EQ(detector.pendingReversals(), row.pending);
  }
}

// Two reversals are gathered up to a sample at t = 0 that is moving right at x = 62.5; the next
// sample keeps moving right, after a gap or a jump.
TEST(ShakeDetector, AGapOrJumpBeyondTheLimitsStartsOver) {
  struct Row {
    const char* what;
    double dt;
    double dx;
    int pending;
  };
  const Row rows[] = {
      {"pause of 0.3 s", 0.3, 12.5, 2},  {"pause of 0.31 s", 0.31, 12.5, 0},
      {"jump of 500 pt", kStep, 500, 2}, {"jump of 501 pt", kStep, 501, 0},
      {"same time", 0, 12.5, 2},         {"earlier time", -kStep, 12.5, 0},
  };
  for (const Row& row : rows) {
    ShakeDetector detector;
    auto samples = zigzag(0, 21, [](int k) { return (k - 21) * kStep; });
    ASSERT_EQ(samples.back().t, 0.0);
    samples.push_back({samples.back().x + row.dx, 0, row.dt});
    firings(detector, samples);
    EXPECT_EQ(detector.pendingReversals(), row.pending) << row.what;
  }
}

TEST(ShakeDetector, AZeroLengthStrokeIsJudgedAsLastingAMillisecond) {
  struct Row {
    double minStrokeSpeed;
    int pending;
  };
  // 100 points in no time: judged as 100 000 points per second.
  for (const Row& row : {Row{50'000, 1}, Row{150'000, 0}}) {
    ShakeDetector detector;
    detector.setMinStrokeSpeed(row.minStrokeSpeed);
    detector.feed(0, 0, 0);
    detector.feed(100, 0, 0);
    detector.feed(60, 0, kStep);
    EXPECT_EQ(detector.pendingReversals(), row.pending) << row.minStrokeSpeed;
  }
}

// The pointer lingers at 0 for half a second, creeps to 20 and then sets off fast to the left:
// the first stroke starts at 20, where it turned, so it is fast. Measured from the first sample
// it would be too slow to count.
TEST(ShakeDetector, TheFirstStrokeStartsWhereThePointerTurned) {
  Path path(0);
  path.dwell(0.25).dwell(0.25).moveTo(20, 1).moveTo(-80, 4).moveTo(-50, 1);
  ShakeDetector detector;
  firings(detector, path.samples());
  EXPECT_EQ(detector.pendingReversals(), 1);
}

TEST(ShakeDetector, SettingMoreRequiredReversalsThanTheRingHoldsStillFires) {
  ShakeDetector detector;
  detector.setRequiredReversals(40);
  detector.setWindow(10);
  const auto samples = zigzag(0, 11 + 8 * 39 + 4);
  EXPECT_EQ(firings(detector, samples), (std::vector<int>{11 + 8 * 39}));
}

}  // namespace
}  // namespace moxel
