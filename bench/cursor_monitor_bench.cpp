// What one pointer move costs the cursor monitor, from its tap to the CursorEvent its listener
// receives, and whether that path allocates. The host asks for every move (no throttle), so this
// path runs for each of the hundreds of events a second a moving mouse produces.
//
// The moves go the real way through the simulated window server, whose own routing allocates;
// a bare tap on the same path gives that baseline. Allocations are counted by replacing the
// global operator new for this program, between a marker tap that sees each move just before
// the monitor's tap and the monitor's listener.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "allocation_counter.h"
#include "app/delivery/cursor_event_loop.h"
#include "cursor-monitor/cursor_monitor.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

// Moves the pointer back and forth and lets the simulation deliver each move.
class MoveDriver {
 public:
  explicit MoveDriver(sim::SimPlatform& sim) : sim_(sim) {}
  void move() {
    x_ = x_ >= 1000 ? 1 : x_ + 1;
    sim_.desktop().input().moveTo({x_, 300});
    sim_.scheduler().advance(0);
  }

 private:
  sim::SimPlatform& sim_;
  double x_ = 0;
};

void reportAllocations(benchmark::State& state, std::size_t pathAllocations) {
  state.counters["path_allocs_per_move"] =
      benchmark::Counter(double(pathAllocations), benchmark::Counter::kAvgIterations);
}

// The window server's path alone: two listen-only taps on the main queue doing nothing, as many
// as the monitor's runs below have (its own and the marker), so the difference is the monitor's.
void BM_BareTapMove(benchmark::State& state) {
  auto sim = sim::makePlatform();
  Platform& platform = sim->platform();
  std::size_t seen = 0;
  EventTapOptions options;
  options.mask = eventMaskBit(EventType::mouseMoved);
  const auto count = [&](const InputEvent&) {
    ++seen;
    return TapVerdict::pass;
  };
  auto first = platform.eventTaps.createTap(options, platform.scheduler.mainQueue(), count);
  auto second = platform.eventTaps.createTap(options, platform.scheduler.mainQueue(), count);
  // Like the monitor's health watch, a pending timer keeps the main queue's bookkeeping alive
  // between moves, so both paths pay the scheduler the same.
  auto watch = platform.scheduler.scheduleTimer(platform.scheduler.mainQueue(), 5, true, [] {});
  MoveDriver driver(*sim);
  const std::size_t before = bench::allocationsSoFar();
  for (auto _ : state) driver.move();
  reportAllocations(state, bench::allocationsSoFar() - before);
  if (seen != 2 * std::size_t(state.iterations())) state.SkipWithError("moves went missing");
}
BENCHMARK(BM_BareTapMove);

struct MonitorRun {
  std::size_t delivered = 0;
  std::size_t monitorAllocations = 0;
};

MonitorRun runMonitor(benchmark::State& state, CursorMonitor::Options monitorOptions) {
  auto sim = sim::makePlatform();
  Platform& platform = sim->platform();
  CursorMonitor monitor(platform, std::move(monitorOptions));
  std::size_t delivered = 0;
  std::size_t atTap = 0;
  std::size_t monitorAllocations = 0;
  monitor.onEvent = [&](const CursorEvent& event, const std::optional<CursorContext>&) {
    benchmark::DoNotOptimize(event.x);
    monitorAllocations += bench::allocationsSoFar() - atTap;
    ++delivered;
  };
  if (!monitor.start()) {
    state.SkipWithError("the monitor did not start");
    return {};
  }
  auto marker =
      bench::allocationMarkerTap(platform.eventTaps, platform.scheduler.mainQueue(), atTap);
  MoveDriver driver(*sim);
  delivered = 0;
  monitorAllocations = 0;
  const std::size_t before = bench::allocationsSoFar();
  for (auto _ : state) driver.move();
  reportAllocations(state, bench::allocationsSoFar() - before);
  state.counters["delivered_per_move"] =
      benchmark::Counter(double(delivered), benchmark::Counter::kAvgIterations);
  state.counters["monitor_allocs_per_move"] =
      benchmark::Counter(double(monitorAllocations), benchmark::Counter::kAvgIterations);
  return {delivered, monitorAllocations};
}

// Every move reaches the listener: the host's configuration.
void BM_CursorMonitorMove(benchmark::State& state) {
  const MonitorRun run = runMonitor(state, CursorEventLoop::monitorOptions());
  if (run.delivered != std::size_t(state.iterations())) {
    state.SkipWithError("a move was not delivered");
  } else if (run.monitorAllocations != 0) {
    state.SkipWithError("a move allocated between the tap and the listener");
  }
}
BENCHMARK(BM_CursorMonitorMove);

// The monitor's default throttle: virtual time stands still, so all but the first move are
// dropped after one clock read and one comparison.
void BM_CursorMonitorThrottledMove(benchmark::State& state) {
  runMonitor(state, CursorMonitor::Options{});
}
BENCHMARK(BM_CursorMonitorThrottledMove);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
