// A PNG is encoded on every kept capture, paste and save while the receiving application
// waits. The codec's writer is measured here beside libpng at its default settings (adaptive
// filters, zlib level 6) and beside the writer it replaced (libpng, zlib level 2, the Up filter
// alone), on two pictures: a snapshot of the default run's screen (2880 x 1800, flat windows and
// text) kept beside this file, and a noisy photograph-like picture made here. A summary with
// the ratios follows the table; the writer's goals are at most 1.05 times libpng's size, and at
// least 4 times its speed on the screen and 8 times on the photograph. The writer deflates on
// every core the process may use and libpng on one, so the summary names the cores; pinned to
// one core (taskset -c N) both work alone. Processor time counts every thread.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sim/render/sim_image_codec.h"
#include "summary_reporter.h"

namespace {

using moxel::Bytes;
using moxel::Image;

constexpr double kScale = 2;

Image snapshotOfTheDefaultRun(const moxel::sim::SimImageCodec& codec) {
  std::ifstream in(MOXEL_BENCH_DATA "/default_run_snapshot.png", std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = codec.decode(bytes);
  if (!decoded) {
    std::fprintf(stderr, "cannot read %s\n", MOXEL_BENCH_DATA "/default_run_snapshot.png");
    std::exit(1);
  }
  return decoded->image;
}

// Smooth gradients and waves under sensor-like noise of up to ±12 per channel, from a fixed
// seed: what a photographic wallpaper or a camera picture gives a PNG writer.
Image noisyPhotograph() {
  constexpr int kWidth = 2880, kHeight = 1800;
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  std::uint64_t state = 42;
  const auto noise = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return int((state >> 33) % 25) - 12;
  };
  const auto channel = [](double v) { return std::uint32_t(std::clamp(int(v), 0, 255)); };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double gx = double(x) / kWidth, gy = double(y) / kHeight;
      const std::uint32_t r = channel(80 + 120 * gx + 40 * std::sin(y * 0.01) + noise());
      const std::uint32_t g = channel(60 + 100 * gy + 30 * std::cos(x * 0.013) + noise());
      const std::uint32_t b = channel(140 - 60 * gx * gy + noise());
      pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return Image(kWidth, kHeight, std::move(pixels));
}

// The pictures as an encoder with no conversion of its own is handed them: RGB rows, prepared
// outside the timing (both pictures are opaque).
std::vector<std::uint8_t> rgbRows(const Image& image) {
  std::vector<std::uint8_t> out(std::size_t(image.width()) * image.height() * 3);
  for (std::size_t i = 0; i < out.size() / 3; ++i) {
    const std::uint32_t p = image.pixels()[i];
    out[3 * i] = std::uint8_t(p >> 16);
    out[3 * i + 1] = std::uint8_t(p >> 8);
    out[3 * i + 2] = std::uint8_t(p);
  }
  return out;
}

void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

// libpng as it comes (level < 0), or tuned as the codec's writer was before: zlib level 2, the
// Up filter alone and a large compression buffer.
Bytes libpng(const std::vector<std::uint8_t>& rgb, int width, int height, int level) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "libpng failed\n");
    std::abort();
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (level >= 0) {
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_buffer_size(png, 1 << 18);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Input {
  std::string name;
  Image image;
  std::vector<std::uint8_t> rgb;
  double speedGoal;
};

const char* const kWriters[] = {"SimImageCodec", "previous", "libpngDefault"};

void registerInput(const Input& input, const moxel::sim::SimImageCodec& codec) {
  const auto measure = [&input, &codec](benchmark::State& state, int writer) {
    std::size_t size = 0;
    for (auto _ : state) {
      Bytes bytes;
      if (writer == 0) {
        auto encoded = codec.encodePNG(input.image, kScale);
        if (!encoded) state.SkipWithError("encodePNG failed");
        if (encoded) bytes = std::move(*encoded);
      } else {
        bytes = libpng(input.rgb, input.image.width(), input.image.height(), writer == 1 ? 2 : -1);
      }
      size = bytes.size();
      benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
  };
  for (int writer = 0; writer < 3; ++writer) {
    benchmark::RegisterBenchmark(
        ("png/" + input.name + "/" + kWriters[writer]).c_str(),
        [measure, writer](benchmark::State& state) { measure(state, writer); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  }
}

void printSummary(const std::vector<Input>& inputs, const moxel::bench::SummaryReporter& reporter) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const unsigned cores =
      sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0;
  for (const auto& input : inputs) {
    const auto* codec =
        reporter.find("png/" + input.name + "/SimImageCodec/process_time/real_time");
    const auto* previous = reporter.find("png/" + input.name + "/previous/process_time/real_time");
    const auto* defaults =
        reporter.find("png/" + input.name + "/libpngDefault/process_time/real_time");
    if (!codec || !defaults) continue;
    const auto bytes = [](const auto* f) { return f->counters.at("bytes"); };
    std::printf("\n%s, %d x %d, on %u cores\n", input.name.c_str(), input.image.width(),
                input.image.height(), cores);
    const auto line = [&](const char* name, const moxel::bench::SummaryReporter::Figures* f) {
      std::printf("  %-15s %8.1f ms  %10.0f bytes  (processor %.1f ms)\n", name, f->milliseconds,
                  bytes(f), f->cpuMilliseconds);
    };
    line("SimImageCodec", codec);
    if (previous) line("previous writer", previous);
    line("libpng defaults", defaults);
    std::printf(
        "  against libpng's defaults: %.2fx as fast (goal at least %.0fx), %.3fx the size "
        "(goal at most 1.05x)\n",
        defaults->milliseconds / codec->milliseconds, input.speedGoal,
        bytes(codec) / bytes(defaults));
    if (previous) {
      std::printf("  against the previous writer: %.2fx as fast, %.3fx the size\n",
                  previous->milliseconds / codec->milliseconds, bytes(codec) / bytes(previous));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const moxel::sim::SimImageCodec codec;
  std::vector<Input> inputs;
  inputs.push_back({"screen", snapshotOfTheDefaultRun(codec), {}, 4});
  inputs.push_back({"photograph", noisyPhotograph(), {}, 8});
  for (auto& input : inputs) {
    input.rgb = rgbRows(input.image);
    registerInput(input, codec);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  moxel::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printSummary(inputs, reporter);
  return 0;
}
