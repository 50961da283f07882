// A PNG is encoded on every kept capture, paste and save while the receiving application
// waits. The codec's writer is measured here beside libpng at its default settings (adaptive
// filters, zlib level 6) and beside the writer it replaced (libpng, zlib level 2, the Up filter
// alone), on two pictures: a snapshot of the default run's screen (2880 x 1800, flat windows and
// text) kept beside this file, and a noisy photograph-like picture made here. With
// --png_inputs=FOLDER every PNG file under that folder joins them as a screen-like input: the
// output folder of a default run (`moxel-dazuvu --out FOLDER`) holds its snapshots and, in its
// home, the cards' files. A summary with the ratios follows the table; the writer's goals are at
// most 1.05 times libpng's size, and at least 4 times its speed on screen-like pictures and 8
// times on the photograph; its last lines give the worst ratios over every input. The writer
// deflates on every core the process may use and libpng on one, so the summary names the cores;
// pinned to one core (taskset -c N) both work alone. Processor time counts every thread.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/images/sim_image_codec.h"
#include "summary_reporter.h"

namespace {

using moxel::Bytes;
using moxel::Image;

constexpr double kScale = 2;
constexpr double kScreenSpeedGoal = 4;

Image readPNG(const moxel::sim::SimImageCodec& codec, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = codec.decode(bytes);
  if (!decoded) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return decoded->image;
}

// The PNG files under `folder`, by path, so two runs list them in one order.
std::vector<std::filesystem::path> pngFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "cannot list %s: %s\n", folder.c_str(), error.message().c_str());
    std::exit(1);
  }
  std::sort(files.begin(), files.end());
  return files;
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

bool isOpaque(const Image& image) {
  const std::uint32_t* p = image.pixels();
  return std::all_of(p, p + std::size_t(image.width()) * image.height(),
                     [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; });
}

// The pictures as an encoder with no conversion of its own is handed them: RGB rows, or straight
// RGBA rows for a translucent picture, prepared outside the timing.
std::vector<std::uint8_t> rgbRows(const Image& image) {
  const std::size_t channels = isOpaque(image) ? 3 : 4;
  const std::size_t count = std::size_t(image.width()) * image.height();
  std::vector<std::uint8_t> out(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = image.pixels()[i];
    const std::uint32_t a = p >> 24;
    const auto straight = [a](std::uint32_t c) {
      return std::uint8_t(
          a == 0 || a == 0xFF ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out[channels * i] = straight((p >> 16) & 0xFF);
    out[channels * i + 1] = straight((p >> 8) & 0xFF);
    out[channels * i + 2] = straight(p & 0xFF);
    if (channels == 4) out[channels * i + 3] = std::uint8_t(a);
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
  const std::size_t channels = rgb.size() / (std::size_t(width) * std::size_t(height));
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "libpng failed\n");
    std::abort();
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (level >= 0) {
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_buffer_size(png, 1 << 18);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * channels));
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
  // The writer it replaced is measured only on the two pictures kept with the benchmark.
  bool withPrevious = true;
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
    if (writer == 1 && !input.withPrevious) continue;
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
  // The worst of every input against its goals, with the input that gave it.
  double largestSize = 0, slowestScreen = 1e300;
  std::string largestName, slowestName;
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
        "  against libpng's defaults: %.2fx as fast (goal at least %.0fx; %.2fx in processor "
        "time), %.3fx the size (goal at most 1.05x)\n",
        defaults->milliseconds / codec->milliseconds, input.speedGoal,
        defaults->cpuMilliseconds / codec->cpuMilliseconds, bytes(codec) / bytes(defaults));
    if (previous) {
      std::printf("  against the previous writer: %.2fx as fast, %.3fx the size\n",
                  previous->milliseconds / codec->milliseconds, bytes(codec) / bytes(previous));
    }
    if (bytes(codec) / bytes(defaults) > largestSize) {
      largestSize = bytes(codec) / bytes(defaults);
      largestName = input.name;
    }
    if (input.speedGoal == kScreenSpeedGoal &&
        defaults->milliseconds / codec->milliseconds < slowestScreen) {
      slowestScreen = defaults->milliseconds / codec->milliseconds;
      slowestName = input.name;
    }
  }
  if (largestName.empty()) return;
  std::printf("\nover every input, on %u cores:\n", cores);
  std::printf("  largest size: %.3fx libpng's defaults (goal at most 1.05x), %s\n", largestSize,
              largestName.c_str());
  if (!slowestName.empty()) {
    std::printf("  slowest screen-like picture: %.2fx as fast (goal at least %.0fx), %s\n",
                slowestScreen, kScreenSpeedGoal, slowestName.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const moxel::sim::SimImageCodec codec;
  std::vector<Input> inputs;
  inputs.push_back({"screen",
                    readPNG(codec, MOXEL_BENCH_DATA "/default_run_snapshot.png"),
                    {},
                    kScreenSpeedGoal});
  inputs.push_back({"photograph", noisyPhotograph(), {}, 8});
  // Taken out of the arguments before the benchmark library reads them.
  constexpr std::string_view kInputsFlag = "--png_inputs=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kInputsFlag)) continue;
    const std::filesystem::path folder(argument.substr(kInputsFlag.size()));
    for (const auto& file : pngFilesUnder(folder)) {
      inputs.push_back({std::filesystem::relative(file, folder).string(),
                        readPNG(codec, file),
                        {},
                        kScreenSpeedGoal,
                        false});
    }
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    --i;
  }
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
