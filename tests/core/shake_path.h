// Synthetic pointer paths for the shake tests: a back-and-forth along x between 0 and 100
// points, 12.5 points every 1/64 s (800 points per second), so that every sample time and
// position is exact in binary and a boundary lands where the test puts it.
#pragma once

#include <vector>

namespace moxel::shake_path {

struct Sample {
  double x = 0;
  double y = 0;
  double t = 0;
};

inline constexpr double kStep = 1.0 / 64;

// x of sample k of the back-and-forth: up from 0 to 100 over k = 0...8, down over 8...16, and
// so on. A reversal is noticed three samples after each turn (37.5 points back), so sample 11
// is the first reversal, then 19, 27, 35, ... every 8 samples.
// With `halfSteps` 4 it goes twice as fast (25 points a sample) and a reversal is noticed two
// samples after each turn: 6, 10, 14, 18, ...
inline double zigzagX(int k, int halfSteps = 8) {
  const int period = 2 * halfSteps;
  const int phase = ((k % period) + period) % period;
  const double perStep = 100.0 / halfSteps;
  return phase <= halfSteps ? perStep * phase : perStep * (period - phase);
}

// Samples first...last of the back-and-forth, sample k at time timeOf(k).
template <class TimeOf>
std::vector<Sample> zigzag(int first, int last, TimeOf timeOf, int halfSteps = 8) {
  std::vector<Sample> out;
  for (int k = first; k <= last; ++k) out.push_back({zigzagX(k, halfSteps), 0, timeOf(k)});
  return out;
}

inline std::vector<Sample> zigzag(int first, int last) {
  return zigzag(first, last, [](int k) { return k * kStep; });
}

}  // namespace moxel::shake_path
