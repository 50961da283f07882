// What a screenshot costs from the grab to the PNG bytes: the monitor captures a 2880 x 1800
// pixel region (1440 x 900 points on a Retina display) leaving out the screenshot tool and our
// own windows, crops it, and encodes it; the same through the window server's fallback. Beside
// them, the encoding alone through the image codec and plain libpng at its default settings
// on the same pixels, with the sizes, so the codec's speed setting can be judged against what
// it costs in bytes. A summary with the ratios follows the table.
//
// "warm" runs capture an unchanged desktop, so the simulated window server's compositing is
// cached and only our path is timed; "fresh" runs move a window first, adding a composite of
// the whole display, the part the real window server would do.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "platform/sim/sim_platform.h"
#include "screenshot-monitor/screen_capture.h"
#include "summary_reporter.h"

namespace {

using moxel::Bytes;
using moxel::Image;
using moxel::Rect;
using moxel::ScreenCapture;

constexpr Rect kRegion{100, 80, 1440, 900};  // 2880 x 1800 pixels at scale 2

// A fixed word stream, so every run draws the same desktop.
class Words {
 public:
  std::string line(int words) {
    static constexpr const char* kWords[] = {
        "the",   "capture", "folder", "window", "cursor", "moxel", "screenshot", "paste",
        "notes", "menu",    "bar",    "file",   "of",     "and",   "record",     "scale",
        "point", "pixel",   "image",  "drop",   "zone",   "pile",  "settings",   "theme"};
    std::string out;
    for (int i = 0; i < words; ++i) {
      state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
      if (i > 0) out += ' ';
      out += kWords[(state_ >> 33) % std::size(kWords)];
    }
    return out;
  }

 private:
  std::uint64_t state_ = 42;
};

// A photograph-like picture: smooth colour fields with fine grain, as a web page's image.
Image photo(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t grain = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int noise = int((grain >> 16) & 7) - 3;
      const auto channel = [noise](int v) { return std::uint32_t(std::clamp(v + noise, 0, 255)); };
      const int r = 120 + (x * 90) / width + ((y / 7) % 3) * 4;
      const int g = 90 + (y * 120) / height;
      const int b = 160 - (x * 60) / width + (x * y % 11);
      pixels[std::size_t(y) * width + x] =
          0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  return Image(width, height, std::move(pixels));
}

// A working desktop on a 16-inch Retina display (1728 x 1117 points): an editor and a terminal
// full of text, a browser showing a picture, the screenshot tool's toolbar and our own panel.
struct Desktop {
  Desktop() {
    moxel::sim::SimConfig config;
    config.desktop.primaryDisplayBounds = {0, 0, 1728, 1117};
    sim = moxel::sim::makePlatform(config);
    moxel::sim::SimDesktopBuilder desk(sim->desktop());
    auto& server = sim->desktop().windowServer();
    Words words;

    auto browser = desk.app("com.example.Browser", "Browser");
    const auto page = browser.bareWindow({40, 60, 900, 700}, "Photos");
    server.setContent(page, photo(1800, 1400));
    auto editor = desk.app("com.example.Editor", "Editor");
    moving = editor.bareWindow({500, 120, 760, 820}, "notes.md");
    moxel::sim::SimWindowAppearance text{.fill = 0xFDFDFD};
    for (int i = 0; i < 44; ++i) text.lines.push_back(words.line(4 + i % 7));
    server.setAppearance(moving, text);
    auto terminal = desk.app("com.example.Terminal", "Terminal");
    const auto shell = terminal.bareWindow({180, 520, 860, 520}, "zsh");
    moxel::sim::SimWindowAppearance dark{.fill = 0x1E1E22};
    for (int i = 0; i < 26; ++i) dark.lines.push_back("$ " + words.line(3 + i % 9));
    server.setAppearance(shell, dark);

    auto tool = desk.app("com.apple.screencaptureui", "screencaptureui");
    const auto toolbar = tool.bareWindow({560, 980, 600, 56}, std::nullopt, 1000);
    server.setAppearance(toolbar, {.fill = 0x303036});
    const auto panelWindow = desk.own().bareWindow({1200, 600, 120, 90}, std::nullopt, 3);
    server.setContent(panelWindow, photo(240, 180));

    // Answers come at once, and the first capture, which loads the fonts, is not timed.
    sim->screenCapture().setTiming({0, 0, 0});
    grab();
  }

  ScreenCapture capture() { return ScreenCapture(sim->platform()); }
  ScreenCapture::Exclusions exclusions() const {
    ScreenCapture::Exclusions e;
    e.pids.insert(sim->platform().runningApplications.currentProcessId());
    return e;
  }
  // A window steps by one point and back, so the desktop has to be composited again.
  void change() {
    auto& server = sim->desktop().windowServer();
    Rect bounds = server.find(moving)->bounds;
    bounds.x += (step++ % 2 == 0) ? 1 : -1;
    server.setBounds(moving, bounds);
  }
  std::optional<Image> grab() {
    std::optional<Image> image;
    capture().captureDisplay(
        1, kRegion, exclusions(),
        [&](std::optional<Image> i, std::optional<std::string>) { image = std::move(i); });
    sim->scheduler().runUntilIdle();
    return image;
  }

  std::unique_ptr<moxel::sim::SimPlatform> sim;
  moxel::WindowId moving = 0;
  int step = 0;
};

// ---- plain libpng, every setting at its default ----

void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

bool writeDefaultPNG(png_structp png, png_infop info, const Image& image, Bytes& out,
                     std::vector<std::uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::uint32_t* from = image.pixels();
  for (int y = 0; y < image.height(); ++y, from += image.width()) {
    for (int x = 0; x < image.width(); ++x) {
      row[3 * x] = std::uint8_t(from[x] >> 16);
      row[3 * x + 1] = std::uint8_t(from[x] >> 8);
      row[3 * x + 2] = std::uint8_t(from[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

// The capture is opaque, as a screen is, so both writers store RGB.
std::optional<Bytes> libpngDefault(const Image& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  std::vector<std::uint8_t> row(std::size_t(image.width()) * 3);
  const bool ok = writeDefaultPNG(png, info, image, out, row);
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::nullopt;
  return out;
}

// ---- benchmarks ----

void captureCropEncode(benchmark::State& state, bool fallback, bool fresh) {
  Desktop desktop;
  if (fallback) {
    desktop.sim->screenCapture().failAlways(moxel::sim::SimScreenCapture::Step::shareableContent,
                                            "unavailable");
    desktop.grab();  // the window server's image of the whole display, composited once
  }
  std::size_t size = 0;
  for (auto _ : state) {
    if (fresh) desktop.change();
    auto image = desktop.grab();
    if (!image || image->width() != 2880 || image->height() != 1800) {
      state.SkipWithError("the capture is not 2880 x 1800");
      return;
    }
    const auto png = desktop.capture().encode(*image, ScreenCapture::ImageFormat::png());
    if (!png) {
      state.SkipWithError("encoding failed");
      return;
    }
    size = png->size();
    benchmark::DoNotOptimize(png->data());
  }
  state.counters["png_bytes"] = double(size);
}

void BM_CaptureCropEncode_Framework_Warm(benchmark::State& state) {
  captureCropEncode(state, false, false);
}
void BM_CaptureCropEncode_Framework_Fresh(benchmark::State& state) {
  captureCropEncode(state, false, true);
}
void BM_CaptureCropEncode_Fallback_Warm(benchmark::State& state) {
  captureCropEncode(state, true, false);
}

void BM_CaptureCrop_Framework_Warm(benchmark::State& state) {
  Desktop desktop;
  for (auto _ : state) benchmark::DoNotOptimize(desktop.grab());
}

void BM_Encode_Codec(benchmark::State& state) {
  Desktop desktop;
  const Image image = *desktop.grab();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto png = desktop.capture().encode(image, ScreenCapture::ImageFormat::png());
    size = png ? png->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  state.counters["png_bytes"] = double(size);
}

void BM_Encode_LibpngDefault(benchmark::State& state) {
  Desktop desktop;
  const Image image = *desktop.grab();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto png = libpngDefault(image);
    size = png ? png->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  state.counters["png_bytes"] = double(size);
}

BENCHMARK(BM_CaptureCropEncode_Framework_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureCropEncode_Framework_Fresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureCropEncode_Fallback_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureCrop_Framework_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_Codec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_LibpngDefault)->Unit(benchmark::kMillisecond);

void printSummary(const moxel::bench::SummaryReporter& reporter) {
  const auto* codec = reporter.find("BM_Encode_Codec");
  const auto* libpng = reporter.find("BM_Encode_LibpngDefault");
  const auto* path = reporter.find("BM_CaptureCropEncode_Framework_Warm");
  if (!codec || !libpng) return;
  std::printf("\nPNG of the same 2880 x 1800 capture:\n");
  const auto bytes = [](const moxel::bench::SummaryReporter::Figures* f) {
    const auto it = f->counters.find("png_bytes");
    return it == f->counters.end() ? 0.0 : it->second;
  };
  std::printf("  image codec      %8.1f ms  %10.0f bytes\n", codec->milliseconds, bytes(codec));
  std::printf("  libpng defaults  %8.1f ms  %10.0f bytes\n", libpng->milliseconds, bytes(libpng));
  std::printf("  codec / libpng:  time %.2f, size %.2f\n",
              codec->milliseconds / libpng->milliseconds, bytes(codec) / bytes(libpng));
  if (path) {
    std::printf("  capture-crop-encode through our path %.1f ms = %.2f x libpng's encoding alone\n",
                path->milliseconds, path->milliseconds / libpng->milliseconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  moxel::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
