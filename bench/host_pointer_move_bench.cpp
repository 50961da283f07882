// What one pointer move costs the host while it carries cards, and whether that path allocates.
// The host asks for every move unthrottled, so while a card is held this runs for each of the
// hundreds of moves a second a moving mouse makes: the cursor monitor's tap and event, the
// shell's dispatch, the cursor-event loop's checks, the shake gesture and the push of the rest
// deadline.
//
// The moves go the real way through the simulated window server, whose own routing allocates.
// Allocations are counted by replacing the global operator new for this program, between a
// marker tap that sees each move just before the cursor monitor's tap and the moment the loop
// has handled it. The pointer glides back and forth on a virtual clock that advances as a real
// pointer reports (120 times a second), never shaking and never resting, so the rest timer fires
// now and then only to find the rest not over; that re-arming happens on the timer, outside the
// path of a move.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "allocation_counter.h"
#include "app/host/app_delegate.h"
#include "app/shell/app_shell.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

constexpr double kReportInterval = 1.0 / 120;
// Fast enough to count as strokes for the shake rules, long enough legs never to be a shake.
constexpr double kStepPoints = 4;

class Glide {
 public:
  explicit Glide(sim::SimPlatform& sim) : sim_(sim) {}
  void move() {
    if (x_ + direction_ * kStepPoints > 1300 || x_ + direction_ * kStepPoints < 100)
      direction_ = -direction_;
    x_ += direction_ * kStepPoints;
    sim_.desktop().input().moveTo({x_, 450});
    sim_.scheduler().advance(kReportInterval);
  }

 private:
  sim::SimPlatform& sim_;
  double x_ = 700;
  double direction_ = 1;
};

void BM_HostPointerMoveWhileHolding(benchmark::State& state) {
  auto sim = sim::makePlatform();
  Platform& platform = sim->platform();
  auto app = AppDelegate::make(platform, {});
  auto shell = AppShell::launch(platform, app);
  sim->scheduler().advance(0);
  if (!shell->cursorMonitor() || !shell->cursorEventLoop()) {
    state.SkipWithError("the host did not start watching");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    app->carry(Image(8, 6, std::vector<std::uint32_t>(48, 0xFF336699u)), 2, sim->clock().now(),
               true);
  }
  sim->scheduler().advance(3);

  std::size_t atTap = 0;
  std::size_t hostAllocations = 0;
  std::size_t handled = 0;
  CursorEventLoop& loop = *shell->cursorEventLoop();
  shell->setCursorEventHandler(
      [&](const CursorEvent& event, const std::optional<CursorContext>& context) {
        loop.handleCursorEvent(event, context);
        hostAllocations += bench::allocationsSoFar() - atTap;
        ++handled;
      });
  auto marker =
      bench::allocationMarkerTap(platform.eventTaps, platform.scheduler.mainQueue(), atTap);
  Glide glide(*sim);
  for (int i = 0; i < 240; ++i) glide.move();  // the path's own bookkeeping settles
  handled = 0;
  hostAllocations = 0;
  const std::size_t before = bench::allocationsSoFar();
  for (auto _ : state) glide.move();
  const double moves = double(state.iterations());
  state.counters["host_allocs_per_move"] =
      benchmark::Counter(double(hostAllocations), benchmark::Counter::kAvgIterations);
  state.counters["all_allocs_per_move"] = benchmark::Counter(
      double(bench::allocationsSoFar() - before), benchmark::Counter::kAvgIterations);
  state.counters["handled_per_move"] =
      benchmark::Counter(double(handled), benchmark::Counter::kAvgIterations);
  if (double(handled) != moves) {
    state.SkipWithError("a move did not reach the host");
  } else if (app->state().pile().active().size() != 3) {
    state.SkipWithError("the glide shook a card off");
  } else if (hostAllocations != 0) {
    state.SkipWithError("a move allocated between the tap and the end of the host's handling");
  }
}
BENCHMARK(BM_HostPointerMoveWhileHolding);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
