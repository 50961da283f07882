// The companion is drawn again for every frame of its animations while the follower ticks 120
// times a second on the same main queue, so every frame of the panel must take at most half a
// tick (1/240 s, 4.17 ms). Measured here through the panel's own refresh, as the display's
// refresh runs it: the panel with eight held cards (the four highest drawn) at scale 2, at rest
// and in the middle of a card's arrival; the refresh that finds a new card (which hands the
// cards' layers to the worker and draws nothing); the worker drawing them, off the frame; the
// first frame after the new card, and the first after the top card leaves and the others move
// up; a second card arriving, when the first leans over; and one whole tick of the main queue
// while the pointer moves. Each kind of frame is printed beside the goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/follower.h"
#include "app/companion/moxel_panel.h"
#include "app/companion/moxel_state.h"
#include "app/companion/moxel_view.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

constexpr double kFrameGoalMilliseconds = 1000.0 / 240;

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
    for (int i = 0; i < cards; ++i) push(std::uint32_t(i));
    state.flashHint("8 held · shake to discard", 600);
    settle();
  }
  void push(std::uint32_t seed) {
    state.pile().push(HeldScreenshot(sim->platform().random.uuid(), retinaCapture(seed), 2,
                                     sim->platform().clock.now(), false, state.nextTilt(),
                                     std::nullopt, std::nullopt));
  }
  // Everything the panel has to do runs: the worker's layers, then the frames until it rests.
  void settle() {
    sim->scheduler().advance(2);
    frame();
  }
  // One refresh of the display as the panel's timer runs it, and the pixels it leads to, drawn
  // as a composite of the screen would read them.
  bool frame() {
    const bool drew = panel.refresh();
    sim->desktop().windowServer().drawPendingContent();
    return drew;
  }
  double now() const { return sim->platform().clock.monotonicSeconds(); }
  // The worker's turn: what is due on the queues now, and nothing on the clock.
  void runWorker() { sim->scheduler().advance(0); }
  void skipRefresh() { sim->scheduler().advanceClockOnly(MoxelPanel::kRefreshIntervalSeconds); }
  bool drewACard() const {
    // A panel that draws nothing would flatter the figures: the top card's opaque picture must
    // cover the middle of its box, 18 points in plus half the box, at scale 2.
    const auto* window = sim->desktop().windowServer().find(panel.panel().windowId());
    const Image drawn = window->appearance.content.image();
    return drawn.width() == 400 && (drawn.pixel(2 * (18 + 56), 2 * (18 + 42)) >> 24) == 0xFF;
  }

  std::unique_ptr<sim::SimPlatform> sim = sim::makePlatform();
  MoxelState state{sim->platform().clock, sim->platform().scheduler, sim->platform().random};
  MoxelPanel panel{sim->platform(), state};
};

// Processor time of the calling thread, which is what a frame costs the main queue whatever
// else the machine runs meanwhile.
struct ProcessorClock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
};

double secondsSince(double start) {
  return ProcessorClock::now() - start;
}

// Frames `at` seconds after the cards arrived, each built, laid out and drawn afresh: 2 is long
// at rest, 0.1 is mid-arrival, where every card is drawn through opacity groups. The clock
// stands still, so every frame draws the same.
void drawPanel(benchmark::State& state, double at) {
  Desk desk(8);
  // A view of its own sees the cards arrive now.
  MoxelView view(desk.state);
  MoxelViewMemory memory;
  view.body(memory, desk.now());
  desk.sim->scheduler().advanceClockOnly(at);
  for (auto _ : state) {
    desk.panel.panel().setContent(view.body(memory, desk.now()));
    desk.sim->desktop().windowServer().drawPendingContent();
  }
  if (!desk.drewACard()) state.SkipWithError("the panel drew no card");
}

void BM_MoxelPanel8CardsScale2AtRest(benchmark::State& state) {
  drawPanel(state, 2);
}
BENCHMARK(BM_MoxelPanel8CardsScale2AtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoxelPanel8CardsScale2Arriving(benchmark::State& state) {
  drawPanel(state, 0.1);
}
BENCHMARK(BM_MoxelPanel8CardsScale2Arriving)->Unit(benchmark::kMillisecond)->UseRealTime();

// What happens when a new card is pushed onto the eight, each step timed apart: `step` 0 is the
// refresh that finds it, 1 the worker drawing the cards' layers (off the frame, not a frame),
// 2 the first frame that shows it.
void newCard(benchmark::State& state, int step) {
  Desk desk(8);
  std::uint32_t seed = 8;
  for (auto _ : state) {
    state.PauseTiming();
    desk.push(seed++);  // the making of the capture is not timed
    desk.skipRefresh();
    state.ResumeTiming();
    const auto start = ProcessorClock::now();
    if (step == 0) desk.frame();
    const double noticing = secondsSince(start);
    if (step != 0) desk.frame();
    const auto worker = ProcessorClock::now();
    desk.runWorker();
    const double working = secondsSince(worker);
    desk.skipRefresh();
    const auto first = ProcessorClock::now();
    desk.frame();
    const double firstFrame = secondsSince(first);
    state.SetIterationTime(step == 0 ? noticing : step == 1 ? working : firstFrame);
    state.PauseTiming();
    desk.settle();
    state.ResumeTiming();
  }
  if (!desk.drewACard()) state.SkipWithError("the panel drew no card");
}

void BM_MoxelPanel8CardsScale2NewCardFound(benchmark::State& state) {
  newCard(state, 0);
}
BENCHMARK(BM_MoxelPanel8CardsScale2NewCardFound)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

void BM_MoxelPanel8CardsScale2NewCardWorker(benchmark::State& state) {
  newCard(state, 1);
}
BENCHMARK(BM_MoxelPanel8CardsScale2NewCardWorker)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

void BM_MoxelPanel8CardsScale2NewCardFirstFrame(benchmark::State& state) {
  newCard(state, 2);
}
BENCHMARK(BM_MoxelPanel8CardsScale2NewCardFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

// The top card dissolves (a shake); once it is gone the others move up, each to a larger size,
// and the fifth card comes back into sight: the first frame after that.
void BM_MoxelPanel8CardsScale2CardLeftFirstFrame(benchmark::State& state) {
  Desk desk(12);
  for (auto _ : state) {
    state.PauseTiming();
    if (desk.state.pile().cards().size() < 6) {
      state.SkipWithError("ran out of cards");
      break;
    }
    desk.state.dissolve();
    desk.sim->scheduler().advance(MoxelState::kDissolveSeconds + 0.01);
    desk.runWorker();
    desk.skipRefresh();
    state.ResumeTiming();
    const auto start = ProcessorClock::now();
    desk.frame();
    state.SetIterationTime(secondsSince(start));
    state.PauseTiming();
    desk.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoxelPanel8CardsScale2CardLeftFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

// A second card arrives: every frame of its arrival, while the first card leans over, timed
// one by one; the slowest stands for the run.
void BM_MoxelPanelSecondCardArrivingSlowestFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Desk desk(1);
    desk.push(1);
    desk.frame();
    desk.runWorker();
    state.ResumeTiming();
    double slowest = 0;
    for (int frame = 0; frame < 60; ++frame) {
      desk.skipRefresh();
      const auto start = ProcessorClock::now();
      desk.frame();
      slowest = std::max(slowest, secondsSince(start));
    }
    state.SetIterationTime(slowest);
  }
}
BENCHMARK(BM_MoxelPanelSecondCardArrivingSlowestFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

// One tick of the main queue with the pointer moving: the follower eases and moves the panel,
// and the panel finds nothing new to draw.
void BM_FollowerTickWithPointerMoving(benchmark::State& state) {
  Desk desk(8);
  Follower follower(desk.sim->platform(), desk.panel);
  follower.start();
  desk.settle();
  int step = 0;
  for (auto _ : state) {
    desk.sim->desktop().input().moveTo({400.0 + (step++ % 400), 300});
    desk.sim->scheduler().advance(Follower::kTickIntervalSeconds);
  }
}
BENCHMARK(BM_FollowerTickWithPointerMoving)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console's report, with each frame's time set beside the goal.
class FrameGoalReporter final : public benchmark::ConsoleReporter {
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
      const std::string name = run.benchmark_name();
      GetOutputStream() << "  " << name << ": " << milliseconds << " ms";
      if (name.find("Worker") != std::string::npos) {
        // Off the frame: the panel goes on showing what it showed meanwhile.
        GetOutputStream() << " on the worker, no frame waits for it\n";
        continue;
      }
      GetOutputStream() << " per frame, goal at most " << kFrameGoalMilliseconds
                        << " ms: " << (milliseconds <= kFrameGoalMilliseconds ? "met" : "NOT MET")
                        << " (" << 100 * milliseconds / kFrameGoalMilliseconds << " %)\n";
    }
  }
};

}  // namespace
}  // namespace moxel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  moxel::FrameGoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
