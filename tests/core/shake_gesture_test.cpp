// Short and continued shakes: which cards a shake lets go of, and for how long a continued
// shake is listened for.
#include "core/shake_gesture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shake_path.h"

namespace moxel {
namespace {

using shake_path::kStep;
using shake_path::Sample;
using shake_path::zigzag;
using Result = ShakeGesture::Result;

// The samples (by index) whose result was not `none`, with that result.
std::vector<std::pair<int, Result>> results(ShakeGesture& gesture,
                                            const std::vector<Sample>& samples) {
  std::vector<std::pair<int, Result>> out;
  for (int i = 0; i < int(samples.size()); ++i) {
    const Result r = gesture.feed(samples[i].x, samples[i].y, samples[i].t);
    if (r != Result::none) out.emplace_back(i, r);
  }
  return out;
}

TEST(ShakeGesture, TheContinuedShakeListensLongerAndCoolsDownLonger) {
  const ShakeGesture gesture;
  EXPECT_EQ(gesture.single().requiredReversals(), 4);
  EXPECT_EQ(gesture.single().window(), 1.0);
  EXPECT_EQ(gesture.single().cooldown(), 1.0);
  EXPECT_EQ(gesture.longDetector().requiredReversals(), 4);
  EXPECT_EQ(gesture.longDetector().window(), 1.4);
  EXPECT_EQ(gesture.longDetector().cooldown(), 1.5);
  EXPECT_EQ(gesture.longDetector().minSwing(), 30.0);
  EXPECT_EQ(gesture.armDuration(), 1.6);
}

// Reversals every 1/8 s (samples 11, 19, 27, ...). The short shake fires at 35; the continued
// one starts afresh at 36 and has its fourth reversal at 67, while armed. The short detector
// then needs more than 1 s since 35, which 99 is not and 107 is.
TEST(ShakeGesture, GoingOnShakingLetsGoOfEverything) {
  ShakeGesture gesture;
  EXPECT_EQ(results(gesture, zigzag(0, 120)),
            (std::vector<std::pair<int, Result>>{
                {35, Result::discardTop}, {67, Result::discardAll}, {107, Result::discardTop}}));
}

TEST(ShakeGesture, StoppingAfterAShortShakeLetsGoOfNothingMore) {
  ShakeGesture gesture;
  auto samples = zigzag(0, 35);
  for (int k = 1; k <= 200; ++k) samples.push_back({samples[35].x, 0, samples[35].t + k * kStep});
  EXPECT_EQ(results(gesture, samples),
            (std::vector<std::pair<int, Result>>{{35, Result::discardTop}}));
}

// After the short shake at 35/64 s the pointer rests, then shakes again so that the fourth
// reversal lands exactly at the end of the armed period (a continued shake), or 1/64 s after it
// (too late: only the short detector hears it).
TEST(ShakeGesture, TheArmedPeriodIncludesItsLastInstant) {
  const double armedUntil = 35 * kStep + ShakeGesture::kDefaultArmDurationSeconds;
  struct Row {
    double fourthReversalAt;
    Result result;
  };
  for (const Row& row :
       {Row{armedUntil, Result::discardAll}, Row{armedUntil + kStep, Result::discardTop}}) {
    ShakeGesture gesture;
    auto samples = zigzag(0, 35);
    const auto again =
        zigzag(0, 35, [&](int k) { return row.fourthReversalAt - (35 - k) * kStep; });
    samples.insert(samples.end(), again.begin(), again.end());
    ASSERT_EQ(samples.back().t, row.fourthReversalAt);
    EXPECT_EQ(results(gesture, samples),
              (std::vector<std::pair<int, Result>>{{35, Result::discardTop}, {71, row.result}}))
        << row.fourthReversalAt;
  }
}

// A short shake that comes while armed, because the continued detector is still cooling down
// from letting go of everything, re-arms with a fresh history: the continued shake then needs
// four reversals of its own instead of firing on the first one past its cooldown.
// Fast strokes (a reversal every 4 samples). Short shake at 18; rest until 100; shaking again,
// the continued detector fires at 118 (armed until 120.4). The short detector, far past its
// cooldown, fires at 138, then may fire again only after 202: at 206, while the continued one
// cools down until after 214. From 207 the continued one gathers 214, 218, 222, 226.
TEST(ShakeGesture, AShortShakeWhileArmedReArmsWithAFreshHistory) {
  auto local = [](int k) { return shake_path::zigzagX(k, 4); };
  std::vector<Sample> samples;
  for (int k = 0; k <= 18; ++k) samples.push_back({local(k), 0, k * kStep});
  for (int k = 100; k <= 230; ++k) samples.push_back({local(k - 100), 0, k * kStep});
  auto index = [](int k) { return k <= 18 ? k : k - 100 + 19; };

  ShakeGesture gesture;
  EXPECT_EQ(results(gesture, samples), (std::vector<std::pair<int, Result>>{
                                           {index(18), Result::discardTop},
                                           {index(118), Result::discardAll},
                                           {index(138), Result::discardTop},
                                           {index(206), Result::discardTop},
                                           {index(226), Result::discardAll},
                                       }));
}

TEST(ShakeGesture, ResetDisarmsAndForgetsGatheredReversals) {
  ShakeGesture gesture;
  const auto samples = zigzag(0, 120);
  results(gesture, std::vector<Sample>(samples.begin(), samples.begin() + 60));
  ASSERT_EQ(gesture.longDetector().pendingReversals(), 3);
  gesture.reset();
  EXPECT_EQ(gesture.single().pendingReversals(), 0);
  EXPECT_EQ(gesture.longDetector().pendingReversals(), 0);
  // Disarmed: the continued shake is no longer fed, and the short one starts over.
  EXPECT_TRUE(
      results(gesture, std::vector<Sample>(samples.begin() + 60, samples.begin() + 84)).empty());
  EXPECT_EQ(gesture.single().pendingReversals(), 3);
  EXPECT_EQ(gesture.longDetector().pendingReversals(), 0);
}

}  // namespace
}  // namespace moxel
