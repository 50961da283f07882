// The recorder steps the viewport once per frame on its own queue, ahead of cropping the frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/recording_viewport.h"

namespace moxel {
namespace {

void BM_ViewportStep(benchmark::State& state) {
  RecordingViewport viewport({0, 0, 2560, 1440});
  viewport.zoomBy(std::log(2.5));
  const bool following = state.range(0) != 0;
  double x = 0;
  for (auto _ : state) {
    x = x > 2560 ? 0 : x + 7;
    viewport.step({x, 720}, following, 1.0 / 60);
    benchmark::DoNotOptimize(viewport.area());
  }
}
BENCHMARK(BM_ViewportStep)->ArgName("following")->Arg(0)->Arg(1);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
