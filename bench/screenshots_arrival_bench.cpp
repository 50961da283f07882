// What a Retina screenshot (2880 × 1800 pixels, 1440 × 900 points) costs once the screenshot
// monitor has grabbed it: from the capture's arrival at the screenshots capability to its card
// on the companion's pile, with and without keeping every screenshot (keeping only hands a
// copy to the saver's queue, so the card must not wait for the file), and from the arrival to
// the kept PNG written into the captures folder.
//
// The capture arrives the way the monitor delivers it, through the callback it calls, and the
// simulated main queue and saver queue then run what falls due; the host is the application's
// own, behind a thin wrapper that notes the moment the card is on the pile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host/app_delegate.h"
#include "capabilities/screenshots/screenshots_capability.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

using BenchClock = std::chrono::steady_clock;

// A photograph-like picture: smooth colour fields with fine grain, so the PNG encoder has as
// much to do as with a real screen of images and text.
Image photo(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t grain = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const std::uint32_t noise = (grain >> 16) & 0x0F;
      const std::uint32_t r = (std::uint32_t(x) * 255 / std::uint32_t(width) + noise) & 0xFF;
      const std::uint32_t g = (std::uint32_t(y) * 255 / std::uint32_t(height) + noise) & 0xFF;
      const std::uint32_t b = ((std::uint32_t(x + y) / 7) + noise) & 0xFF;
      pixels[std::size_t(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  return Image(width, height, std::move(pixels));
}

// The application's host, noting when a card has been put on the pile.
class TimingHost final : public MoxelHost {
 public:
  explicit TimingHost(std::shared_ptr<AppDelegate> app) : app_(std::move(app)) {}

  using MoxelHost::carry;
  void carry(Image image, double scale, Date capturedAt, bool kept,
             std::optional<std::filesystem::path> captureFile) override {
    app_->carry(std::move(image), scale, capturedAt, kept, std::move(captureFile));
    carriedAt = BenchClock::now();
  }
  void keptCopyFailed(Date capturedAt) override { app_->keptCopyFailed(capturedAt); }
  void carryRecording(std::filesystem::path movie, Image poster, double scale,
                      double durationSeconds) override {
    app_->carryRecording(std::move(movie), std::move(poster), scale, durationSeconds);
  }
  void keepForRestore(std::vector<StashedCapture> captures) override {
    app_->keepForRestore(std::move(captures));
  }
  std::vector<std::filesystem::path> captureFilesInUse() const override {
    return app_->captureFilesInUse();
  }
  std::vector<HeldScreenshot> carried() const override { return app_->carried(); }
  void delivered(const std::vector<Uuid>& ids, const std::string& hint) override {
    app_->delivered(ids, hint);
  }
  void setCaptureUIVisible(bool visible, const std::string& owner) override {
    app_->setCaptureUIVisible(visible, owner);
  }
  void setExclusive(bool exclusive, const std::string& owner) override {
    app_->setExclusive(exclusive, owner);
  }
  bool isScreenBusy() const override { return app_->isScreenBusy(); }
  void setDropZone(std::optional<DropZone> zone, const std::string& owner) override {
    app_->setDropZone(std::move(zone), owner);
  }
  std::filesystem::path capturesFolder() const override { return app_->capturesFolder(); }

  BenchClock::time_point carriedAt;

 private:
  std::shared_ptr<AppDelegate> app_;
};

struct Desk {
  explicit Desk(bool keep) {
    app = AppDelegate::make(sim->platform(), {});
    host = std::make_shared<TimingHost>(app);
    capability = std::make_shared<ScreenshotsCapability>(sim->platform());
    capability->settings().setKeep(keep);
    capability->activate(host);
  }
  ~Desk() { capability->deactivate(); }

  ScreenshotMonitor::Capture capture() const {
    return ScreenshotMonitor::Capture(
        image, Rect{0, 0, 1440, 900}, 1, 2.0, ScreenshotMonitor::Mode::selection,
        ScreenshotMonitor::Destination::file, ScreenshotMonitor::Origin::hotkey, std::nullopt,
        sim->platform().clock.now());
  }
  // The monitor reports the grab, and whatever falls due now runs: the capability's handler on
  // the main queue and, when keeping, the write on the saver's queue.
  void arrive() {
    capability->monitor()->onCapture(capture());
    sim->scheduler().advance(0);
  }
  // Between runs: the pile emptied, the written files gone, the hint timers let run out.
  void tidy(std::int64_t iteration) {
    app->state().discardAll();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(app->capturesFolder(), ignored))
      std::filesystem::remove(entry.path(), ignored);
    if (iteration % 256 == 255) sim->scheduler().advance(3);
  }

  std::unique_ptr<sim::SimPlatform> sim = sim::makePlatform();
  std::shared_ptr<AppDelegate> app;
  std::shared_ptr<TimingHost> host;
  std::shared_ptr<ScreenshotsCapability> capability;
  Image image = photo(2880, 1800);
};

void BM_ArrivalToCard(benchmark::State& state) {
  Desk desk(state.range(0) != 0);
  std::int64_t iteration = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    desk.arrive();
    state.SetIterationTime(std::chrono::duration<double>(desk.host->carriedAt - start).count());
    if (desk.app->state().pile().cards().size() != 1) state.SkipWithError("no card on the pile");
    desk.tidy(iteration++);
  }
}
BENCHMARK(BM_ArrivalToCard)
    ->ArgName("keep")
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Each run here also writes the whole PNG outside the measured part, so a fixed, small number
// of runs keeps the program short.
BENCHMARK(BM_ArrivalToCard)
    ->ArgName("keep")
    ->Arg(1)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ArrivalToKeptPng(benchmark::State& state) {
  Desk desk(true);
  std::int64_t iteration = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    desk.arrive();
    const auto written = BenchClock::now();
    state.SetIterationTime(std::chrono::duration<double>(written - start).count());
    std::error_code error;
    std::filesystem::directory_iterator files(desk.app->capturesFolder(), error);
    if (error || files == std::filesystem::directory_iterator()) {
      state.SkipWithError("no PNG written");
      break;
    }
    bytes = files->file_size(error);
    desk.tidy(iteration++);
  }
  state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_ArrivalToKeptPng)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
