// What shake detection costs per pointer move. The host feeds it every move while a card is
// held, at up to the pointer's report rate, so this is the figure to watch when its rules change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "core/shake_detector.h"
#include "core/shake_gate.h"

namespace moxel {
namespace {

struct Move {
  double x;
  double y;
  double t;
};

constexpr double kReportInterval = 1.0 / 120;  // a common pointer report rate

// A made-up but plausible session on a 1920 x 1080 display: eased glides between targets,
// small hand tremor, pauses with no reports, and now and then a shake of a few strokes.
class PathMaker {
 public:
  explicit PathMaker(bool shakesOnly) : shakesOnly_(shakesOnly) {}

  std::vector<Move> make(std::size_t count) {
    moves_.reserve(count + 1024);
    while (moves_.size() < count) {
      const int pick = shakesOnly_ ? 9 : uniformInt(0, 9);
      if (pick <= 4) {
        glide();
      } else if (pick <= 6) {
        tremor();
      } else if (pick == 7) {
        t_ += uniform(0.4, 2.0);  // the hand rests: no reports at all
      } else {
        shake();
      }
    }
    moves_.resize(count);
    return std::move(moves_);
  }

 private:
  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
  int uniformInt(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng_); }

  void emit(double x, double y) {
    t_ += kReportInterval;
    x_ = std::clamp(x, 0.0, 1919.0);
    y_ = std::clamp(y, 0.0, 1079.0);
    moves_.push_back({x_, y_, t_});
  }

  void glide() {
    const double fromX = x_, fromY = y_;
    const double toX = uniform(0, 1919), toY = uniform(0, 1079);
    const double distance = std::hypot(toX - fromX, toY - fromY);
    const int steps = std::max(2, int(distance / uniform(400, 2500) / kReportInterval));
    for (int i = 1; i <= steps; ++i) {
      const double s = double(i) / steps;
      const double eased = s * s * (3 - 2 * s);
      emit(fromX + (toX - fromX) * eased, fromY + (toY - fromY) * eased);
    }
  }

  void tremor() {
    const int steps = uniformInt(20, 80);
    for (int i = 0; i < steps; ++i) emit(x_ + uniform(-3, 3), y_ + uniform(-3, 3));
  }

  void shake() {
    const double amplitude = uniform(60, 160);
    const double angle = uniform(0, std::numbers::pi);
    const double hertz = uniform(3, 7);
    const double seconds = uniform(0.8, 2.5);
    const double cx = x_, cy = y_;
    const int steps = int(seconds / kReportInterval);
    for (int i = 1; i <= steps; ++i) {
      const double along = amplitude * std::sin(2 * std::numbers::pi * hertz * i * kReportInterval);
      emit(cx + along * std::cos(angle) + uniform(-4, 4),
           cy + along * std::sin(angle) + uniform(-4, 4));
    }
  }

  bool shakesOnly_;
  std::mt19937 rng_{20260301};
  std::vector<Move> moves_;
  double x_ = 960, y_ = 540, t_ = 0;
};

std::vector<Move> path(bool shakesOnly) {
  return PathMaker(shakesOnly).make(1 << 18);
}

// One iteration is one move. When the path runs out it is replayed later in time, so the
// samples keep moving forward the way a monotonic clock does.
template <class Feed>
void replay(benchmark::State& state, const std::vector<Move>& moves, Feed feed) {
  const double span = moves.back().t + 1.0;
  double offset = 0;
  std::size_t i = 0;
  std::int64_t fired = 0;
  for (auto _ : state) {
    const Move& m = moves[i];
    const bool hit = feed(m.x, m.y, m.t + offset);
    benchmark::DoNotOptimize(hit);
    fired += hit;
    if (++i == moves.size()) {
      i = 0;
      offset += span;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["firings"] = benchmark::Counter(double(fired));
}

void BM_ShakeGateMove(benchmark::State& state) {
  const std::vector<Move> moves = path(state.range(0) != 0);
  ShakeGate gate;
  replay(state, moves, [&](double x, double y, double t) {
    return gate.move(x, y, t, true) != ShakeGesture::Result::none;
  });
}
BENCHMARK(BM_ShakeGateMove)->ArgName("shakesOnly")->Arg(0)->Arg(1);

void BM_ShakeDetectorFeed(benchmark::State& state) {
  const std::vector<Move> moves = path(state.range(0) != 0);
  ShakeDetector detector;
  replay(state, moves, [&](double x, double y, double t) { return detector.feed(x, y, t); });
}
BENCHMARK(BM_ShakeDetectorFeed)->ArgName("shakesOnly")->Arg(0)->Arg(1);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
