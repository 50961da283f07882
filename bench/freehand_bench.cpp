// The ink overlay reshapes the stroke in progress on every drag, so a long stroke costs the sum
// of outlining every prefix of it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/ink.h"

namespace moxel {
namespace {

std::vector<Point> wobblyStroke(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    const double t = i * 0.05;
    points.push_back({200 + i * 1.5 + 20 * std::sin(t), 300 + 80 * std::sin(t * 0.7)});
  }
  return points;
}

// One recomputation per added point, as the overlay does while the stroke grows to 2,000 points.
void BM_GrowingStroke(benchmark::State& state) {
  const auto tool = static_cast<InkTool>(state.range(0));
  const auto points = wobblyStroke(2000);
  for (auto _ : state) {
    Ink::Stroke stroke{tool, {}};
    for (const Point& p : points) {
      stroke.points.push_back(p);
      benchmark::DoNotOptimize(Ink::shape(stroke, false));
    }
    benchmark::DoNotOptimize(Ink::shape(stroke, true));
  }
  state.SetLabel(std::string(rawValue(tool)));
}
BENCHMARK(BM_GrowingStroke)
    ->Arg(static_cast<int>(InkTool::pen))
    ->Arg(static_cast<int>(InkTool::highlighter))
    ->Unit(benchmark::kMillisecond);

// The last of those recomputations alone: the cost of one drag at the end of a long stroke.
void BM_OutlineOfLongStroke(benchmark::State& state) {
  const Ink::Stroke stroke{InkTool::pen, wobblyStroke(static_cast<int>(state.range(0)))};
  for (auto _ : state) benchmark::DoNotOptimize(Ink::shape(stroke, false));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OutlineOfLongStroke)->Range(250, 2000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
