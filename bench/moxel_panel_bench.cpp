// The companion is drawn again for every frame of its animations while the follower ticks 120
// times a second on the same main queue, so a frame of the panel must fit well inside one tick
// (1/120 s, 8.33 ms). Measured here: the panel with eight held cards (four drawn) at scale 2,
// at rest and in the middle of a card's arrival, built, laid out and drawn into its window; the
// first frame after another card arrives, when the cards' layers are drawn again; and one whole
// tick of the main queue while the pointer moves. Each run's time per frame is printed beside
// the tick's budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/companion/follower.h"
#include "app/companion/moxel_panel.h"
#include "app/companion/moxel_state.h"
#include "app/companion/moxel_view.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

constexpr double kTickBudgetMilliseconds = 1000.0 / 120;

// A Retina capture as the cards hold them: the whole 1440 × 900 point display, so every frame
// scales it down to the card's size.
Image retinaCapture(std::uint32_t seed) {
  constexpr int kWidth = 2880, kHeight = 1800;
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t band = std::uint32_t((x / 96 + y / 64 + seed) % 7) * 30;
      pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | (band << 16) | ((255 - band) << 8) | 200;
    }
  }
  return Image(kWidth, kHeight, std::move(pixels));
}

struct Desk {
  explicit Desk(int cards) {
    sim->fonts().registerBundledFonts(MOXEL_REPOSITORY_RESOURCES, sim->systemLog());
    for (int i = 0; i < cards; ++i) {
      state.pile().push(HeldScreenshot(
          sim->platform().random.uuid(), retinaCapture(std::uint32_t(i)), 2,
          sim->platform().clock.now(), false, state.nextTilt(), std::nullopt, std::nullopt));
    }
    state.flashHint("8 held · shake to discard", 60);
  }
  double now() const { return sim->platform().clock.monotonicSeconds(); }

  std::unique_ptr<sim::SimPlatform> sim = sim::makePlatform();
  MoxelState state{sim->platform().clock, sim->platform().scheduler, sim->platform().random};
  MoxelPanel panel{sim->platform(), state};
  MoxelView view{state};
};

// `at` seconds after the cards arrived: 2 is long at rest, 0.1 is mid-arrival, where every
// card is drawn through opacity groups. The panel draws at the platform's clock, so the clock
// is moved there.
void drawPanel(benchmark::State& state, double at) {
  Desk desk(8);
  MoxelViewMemory memory;
  desk.view.body(memory, desk.now());
  desk.sim->scheduler().advanceClockOnly(at);
  auto& windows = desk.sim->desktop().windowServer();
  // The panel draws its pixels when they are read, as a composite of the screen would.
  for (auto _ : state) {
    desk.panel.panel().setContent(desk.view.body(memory, desk.now()));
    windows.drawPendingContent();
  }
  // Measuring a panel that draws nothing would flatter it: the top card's opaque picture must
  // cover the middle of its box, 18 points in plus half the box, at scale 2.
  const auto* window = windows.find(desk.panel.panel().windowId());
  const Image& drawn = window->appearance.content;
  if (drawn.width() != 400 || (drawn.pixel(2 * (18 + 56), 2 * (18 + 42)) >> 24) != 0xFF) {
    state.SkipWithError("the panel drew no card");
  }
}

void BM_MoxelPanel8CardsScale2AtRest(benchmark::State& state) {
  drawPanel(state, 2);
}
BENCHMARK(BM_MoxelPanel8CardsScale2AtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoxelPanel8CardsScale2Arriving(benchmark::State& state) {
  drawPanel(state, 0.1);
}
BENCHMARK(BM_MoxelPanel8CardsScale2Arriving)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after a new card is pushed onto the eight: every shown card changes its
// depth, so its size, and the new top card its shadow; each is drawn into its layer again.
void BM_MoxelPanel8CardsScale2NewCardFrame(benchmark::State& state) {
  Desk desk(8);
  MoxelViewMemory memory;
  desk.panel.panel().setContent(desk.view.body(memory, desk.now()));
  std::uint32_t seed = 8;
  for (auto _ : state) {
    desk.state.pile().push(HeldScreenshot(desk.sim->platform().random.uuid(), retinaCapture(seed++),
                                          2, desk.sim->platform().clock.now(), false,
                                          desk.state.nextTilt(), std::nullopt, std::nullopt));
    desk.sim->scheduler().advanceClockOnly(1.0 / 120);
    // Only the frame is timed, not the making of the capture.
    const auto start = std::chrono::steady_clock::now();
    desk.panel.panel().setContent(desk.view.body(memory, desk.now()));
    // The pixels are drawn when read, as a composite of the screen would.
    desk.sim->desktop().windowServer().drawPendingContent();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_MoxelPanel8CardsScale2NewCardFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

// One tick of the main queue with the pointer moving: the follower eases and moves the panel,
// and the panel finds nothing new to draw.
void BM_FollowerTickWithPointerMoving(benchmark::State& state) {
  Desk desk(8);
  Follower follower(desk.sim->platform(), desk.panel);
  follower.start();
  desk.sim->scheduler().advance(2);
  int step = 0;
  for (auto _ : state) {
    desk.sim->desktop().input().moveTo({400.0 + (step++ % 400), 300});
    desk.sim->scheduler().advance(Follower::kTickIntervalSeconds);
  }
}
BENCHMARK(BM_FollowerTickWithPointerMoving)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console's report, with each frame's time set beside the tick's budget.
class TickBudgetReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // A spread (standard deviation, coefficient of variation) is no time per frame.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" &&
          run.aggregate_name != "median") {
        continue;
      }
      const double milliseconds = run.real_accumulated_time * 1000 / double(run.iterations);
      GetOutputStream() << "  " << run.benchmark_name() << ": " << milliseconds << " ms per frame, "
                        << 100 * milliseconds / kTickBudgetMilliseconds << " % of the follower's "
                        << kTickBudgetMilliseconds << " ms tick\n";
    }
  }
};

}  // namespace
}  // namespace moxel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  moxel::TickBudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
