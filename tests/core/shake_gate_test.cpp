// The gate in front of the shake gesture: shut while nothing is held or a capture interface is
// up, and starting the gesture over whenever that changes or a card arrives.
#include "core/shake_gate.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shake_path.h"

namespace moxel {
namespace {

using shake_path::Sample;
using shake_path::zigzag;
using Result = ShakeGesture::Result;

std::vector<Result> move(ShakeGate& gate, const std::vector<Sample>& samples, int first, int last,
                         bool holding = true) {
  std::vector<Result> out;
  for (int k = first; k <= last; ++k) {
    out.push_back(gate.move(samples[k].x, samples[k].y, samples[k].t, holding));
  }
  return out;
}

bool allNone(const std::vector<Result>& results) {
  for (Result r : results) {
    if (r != Result::none) return false;
  }
  return true;
}

TEST(ShakeGate, AShakeCountsOnlyWhileHoldingWithNoCaptureInterface) {
  struct Row {
    bool holding;
    bool captureUIShown;
    bool heard;
  };
  const auto samples = zigzag(0, 35);
  for (const Row& row : {Row{true, false, true}, Row{false, false, false}, Row{true, true, false},
                         Row{false, true, false}}) {
    ShakeGate gate;
    if (row.captureUIShown) gate.screenshotUIShown();
    EXPECT_EQ(gate.captureUIVisible(), row.captureUIShown);
    const auto results = move(gate, samples, 0, 35, row.holding);
    EXPECT_EQ(results.back(), row.heard ? Result::discardTop : Result::none);
    if (!row.heard) {
      EXPECT_TRUE(allNone(results));
      // Not fed at all: a gesture that had been fed would have gathered reversals.
      EXPECT_EQ(gate.gesture().single().pendingReversals(), 0);
    }
  }
}

// A short shake at sample 35 arms the continued shake; by sample 59 both detectors have
// gathered three reversals. Each event must throw them away and disarm, so that further
// shaking reaches only the short detector.
TEST(ShakeGate, VisibilityChangesAndNewCardsStartTheGestureOver) {
  struct Row {
    const char* what;
    std::function<void(ShakeGate&)> event;
    int singleAfter;  // reversals the short detector gathers from the shaking that follows
  };
  const Row rows[] = {
      {"capture interface shown", [](ShakeGate& g) { g.screenshotUIShown(); }, 0},
      {"capture interface gone", [](ShakeGate& g) { g.screenshotUIGone(); }, 3},
      {"card captured", [](ShakeGate& g) { g.captured(); }, 3},
  };
  const auto samples = zigzag(0, 83);
  for (const Row& row : rows) {
    ShakeGate gate;
    const auto before = move(gate, samples, 0, 59);
    ASSERT_EQ(before[35], Result::discardTop);
    ASSERT_EQ(gate.gesture().single().pendingReversals(), 3);
    ASSERT_EQ(gate.gesture().longDetector().pendingReversals(), 3);

    row.event(gate);
    EXPECT_EQ(gate.gesture().single().pendingReversals(), 0) << row.what;
    EXPECT_EQ(gate.gesture().longDetector().pendingReversals(), 0) << row.what;

    EXPECT_TRUE(allNone(move(gate, samples, 60, 83))) << row.what;
    EXPECT_EQ(gate.gesture().single().pendingReversals(), row.singleAfter) << row.what;
    EXPECT_EQ(gate.gesture().longDetector().pendingReversals(), 0) << row.what;
  }
}

TEST(ShakeGate, TheGateOpensAgainWhenTheCaptureInterfaceGoes) {
  ShakeGate gate;
  const auto samples = zigzag(0, 35);
  gate.screenshotUIShown();
  gate.screenshotUIGone();
  EXPECT_FALSE(gate.captureUIVisible());
  EXPECT_EQ(move(gate, samples, 0, 35).back(), Result::discardTop);
}

}  // namespace
}  // namespace moxel
