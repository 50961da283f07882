// The recorder's own work per frame (crop, scale, colour conversion, H.264 encoding) on a
// 2880 x 1800 desktop in motion, 600 frames, beside the ffmpeg command-line tool encoding the
// same raw frames with the same settings, measured in one run; once more with the view zooming
// in and out, so every frame is a crop scaled up to the movie's size. Frames are handed over as
// the recorder's ticks hand them, as fast as the movie's queue has room: its workers convert
// them in bands, the next while the one before is encoded. A third run paces the frames on a real
// 60 Hz clock as the recorder's ticks come and counts the ticks dropped, whether they came too late
// or found the movie's queue full, and the resident memory that recording added at its height, from
// the encoder's frames to the converted planes (the captured frames are the capture stream's and
// not counted). The recorder's own crop, scale and conversion on one thread, which takes the
// fractional areas of a following, zoomed view, is measured alone as well. Run it on 4 cores
// (taskset -c 4-7); the summary's last line sets every figure against its goal, with the machine's
// load.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/movie_dimensions.h"
#include "platform/sim/media/crop_scale_converter.h"
#include "platform/sim/media/ffmpeg_movies.h"

namespace {

namespace fs = std::filesystem;
using moxel::Image;

constexpr int kWidth = 2880;
constexpr int kHeight = 1800;
constexpr int kFrames = 600;
constexpr int kDistinct = 12;  // cycled, so the test data stays small

// A desktop with a gradient, a few windows with text-like stripes and one window moving across.
std::vector<Image> desktopInMotion() {
  std::vector<Image> frames;
  for (int f = 0; f < kDistinct; ++f) {
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    const int moving = 200 + f * 60;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint32_t p = 0xFF000000u | (std::uint32_t(40 + y * 120 / kHeight) << 16) |
                          (std::uint32_t(70 + x * 100 / kWidth) << 8) | 160u;
        const bool inWindow = x > 300 && x < 1500 && y > 200 && y < 1200;
        const bool inMoving = x > moving && x < moving + 900 && y > 700 && y < 1500;
        if (inWindow || inMoving) {
          p = ((y / 18) % 3 == 0 && (x / 7) % 9 != 0) ? 0xFF303030u : 0xFFF4F4F4u;
          if (inMoving) p ^= 0x00102040u;
        }
        pixels[std::size_t(y) * kWidth + x] = p;
      }
    }
    frames.emplace_back(kWidth, kHeight, std::move(pixels));
  }
  return frames;
}

struct Shared {
  std::vector<Image> frames = desktopInMotion();
  fs::path folder = fs::temp_directory_path() / ("moxel-movie-bench-" + std::to_string(::getpid()));
  double ownSeconds = 0;
  double zoomingSeconds = 0;
  double toolSeconds = 0;
  double convertSeconds = 0;
  long dropped = 0;
  // Resident memory the paced recording added at its height, and the difference once it was
  // finished (what earlier runs left free in the heaps makes this a few megabytes either way).
  double recordingPeakMegabytes = 0;
  double leftAfterStopMegabytes = 0;
  long late = 0;
  long refused = 0;
  moxel::MovieDimensions dimensions = moxel::movieDimensions({kWidth / 2.0, kHeight / 2.0}, 2);
};

moxel::MovieFormat format(const Shared& shared) {
  return {.width = shared.dimensions.width,
          .height = shared.dimensions.height,
          .averageBitRate = shared.dimensions.averageBitRate};
}

// The whole frame, or, when zooming, a centred crop whose zoom swings between 1 and 2.
moxel::Rect source(int frame, bool zooming) {
  if (!zooming) return {0, 0, kWidth, kHeight};
  const double zoom = 1.5 - 0.5 * std::cos(frame * 2 * 3.14159265358979 / 240);
  const double width = kWidth / zoom, height = kHeight / zoom;
  return {(kWidth - width) / 2, (kHeight - height) / 2, width, height};
}

// As fast as the movie takes them: each frame is handed over once the queue has room, so the
// workers convert one frame while they encode the one before, as they do behind the ticks.
void recorderEncode(benchmark::State& state, Shared& shared, bool zooming) {
  moxel::sim::FfmpegMovies movies(moxel::sim::FfmpegMovies::Handover::waitForRoom);
  double& seconds = zooming ? shared.zoomingSeconds : shared.ownSeconds;
  for (auto _ : state) {
    const auto path = shared.folder / "own.mov";
    fs::remove(path);
    const auto begin = std::chrono::steady_clock::now();
    auto made = movies.makeWriter(path, format(shared));
    auto& writer = std::get<std::unique_ptr<moxel::MovieWriter>>(made);
    for (int i = 0; i < kFrames; ++i) {
      writer->append(shared.frames[i % kDistinct], source(i, zooming), i / 60.0);
    }
    if (writer->finish()) state.SkipWithError("the movie failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(seconds);
  }
  state.counters["fps"] = kFrames / seconds;
}

void commandLineTool(benchmark::State& state, Shared& shared) {
  const auto raw = shared.folder / "frames.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    for (const auto& frame : shared.frames) {
      out.write(reinterpret_cast<const char*>(frame.pixels()),
                std::streamsize(frame.width()) * frame.height() * 4);
    }
  }
  const std::string command =
      "ffmpeg -nostdin -y -loglevel error -f rawvideo -pix_fmt bgra -s " + std::to_string(kWidth) +
      "x" + std::to_string(kHeight) + " -r 60 -stream_loop " +
      std::to_string(kFrames / kDistinct - 1) + " -i '" + raw.string() + "' -c:v libx264 -preset " +
      moxel::sim::FfmpegMovies::encoderPreset + " -x264-params '" +
      moxel::sim::FfmpegMovies::encoderOptions + "' -threads " +
      std::to_string(moxel::sim::FfmpegMovies::encoderThreads) + " -profile:v high -b:v " +
      std::to_string(shared.dimensions.averageBitRate) +
      " -g 120 -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709 "
      "-video_track_timescale 600 -f mov '" +
      (shared.folder / "tool.mov").string() + "'";
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the ffmpeg tool failed");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(seconds);
    shared.toolSeconds = seconds;
  }
  state.counters["fps"] = kFrames / shared.toolSeconds;
  fs::remove(raw);
}

// The view zoomed in by 1.5 follows a pointer gliding across the screen: every area lies at
// fractions of a pixel and is scaled up into the movie's size.
void cropScaleConvert(benchmark::State& state, Shared& shared) {
  const int width = shared.dimensions.width, height = shared.dimensions.height;
  std::vector<std::uint8_t> y(std::size_t(width) * height), cb(y.size() / 4), cr(y.size() / 4);
  const moxel::sim::YuvPlanes planes{y.data(), width, cb.data(), width / 2, cr.data(), width / 2};
  moxel::sim::CropScaleConverter converter(width, height);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      const double areaWidth = kWidth / 1.5, areaHeight = kHeight / 1.5;
      const double x = (kWidth - areaWidth) * (0.5 + 0.5 * std::sin(i * 0.0137));
      const double y0 = (kHeight - areaHeight) * (0.5 + 0.5 * std::cos(i * 0.0091));
      converter.convert(shared.frames[i % kDistinct], {x, y0, areaWidth, areaHeight}, planes);
    }
    shared.convertSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(shared.convertSeconds);
  }
  state.counters["ms/frame"] = shared.convertSeconds * 1000 / kFrames;
}

// A figure of this process's status file in megabytes ("VmRSS", "VmHWM"); 0 when unreadable.
double statusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0)
      return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
  }
  return 0;
}

// Starts the process's resident high-water mark again from what is resident now.
void resetResidentPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Ticks on a real 60 Hz clock, each only handing its frame to the movie's queue: a tick that
// came too late, or whose frame found the queue full, is dropped, never queued; the timestamps
// stay those of the clock.
void pacedTicks(benchmark::State& state, Shared& shared) {
  moxel::sim::FfmpegMovies movies(moxel::sim::FfmpegMovies::Handover::realTime);
  for (auto _ : state) {
    const auto path = shared.folder / "paced.mov";
    fs::remove(path);
    resetResidentPeak();
    const double before = statusMegabytes("VmRSS");
    auto made = movies.makeWriter(path, format(shared));
    auto& writer = std::get<std::unique_ptr<moxel::MovieWriter>>(made);
    const auto period = std::chrono::duration<double>(1.0 / 60);
    const auto start = std::chrono::steady_clock::now();
    long late = 0;
    long refused = 0;
    long tick = 0;
    for (int frame = 0; tick < kFrames; ++frame) {
      const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   period * double(tick));
      std::this_thread::sleep_until(due);
      const auto now = std::chrono::steady_clock::now();
      const long missed = long((now - due) / period);
      late += missed;
      tick += missed;
      const double seconds = std::chrono::duration<double>(now - start).count();
      if (writer->append(shared.frames[frame % kDistinct], {0, 0, kWidth, kHeight}, seconds) ==
          moxel::AppendResult::notReady) {
        ++refused;
      }
      ++tick;
    }
    writer->finish();
    shared.recordingPeakMegabytes = statusMegabytes("VmHWM") - before;
    writer.reset();
    shared.leftAfterStopMegabytes = statusMegabytes("VmRSS") - before;
    shared.late = late;
    shared.refused = refused;
    shared.dropped = late + refused;
  }
  state.counters["dropped"] = double(shared.dropped);
  state.counters["late"] = double(shared.late);
  state.counters["queue full"] = double(shared.refused);
  state.counters["peak MB"] = shared.recordingPeakMegabytes;
}

}  // namespace

int main(int argc, char** argv) {
  Shared shared;
  fs::create_directories(shared.folder);
  benchmark::RegisterBenchmark("RecorderEncode600",
                               [&](benchmark::State& s) { recorderEncode(s, shared, false); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RecorderEncodeZooming600",
                               [&](benchmark::State& s) { recorderEncode(s, shared, true); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FfmpegTool600",
                               [&](benchmark::State& s) { commandLineTool(s, shared); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CropScaleConvert600",
                               [&](benchmark::State& s) { cropScaleConvert(s, shared); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RecorderRealTime600",
                               [&](benchmark::State& s) { pacedTicks(s, shared); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (shared.ownSeconds > 0 && shared.toolSeconds > 0) {
    const double fps = kFrames / shared.ownSeconds;
    const double zoomingFps = shared.zoomingSeconds > 0 ? kFrames / shared.zoomingSeconds : 0.0;
    const double ratio = shared.ownSeconds / shared.toolSeconds;
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    double load[3] = {};
    const int loads = getloadavg(load, 3);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores =
        ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    std::printf(
        "recorder %.1f fps (zooming %.1f fps), ffmpeg tool %.1f fps, time ratio %.2f, dropped at "
        "60 Hz: %ld of %d (%ld late, %ld with the queue full), crop-scale-convert %.2f ms per "
        "frame on one thread; the paced recording's resident memory: %.0f MB more at its height, "
        "%+.0f "
        "MB once finished\n",
        fps, zoomingFps, kFrames / shared.toolSeconds, ratio, shared.dropped, kFrames, shared.late,
        shared.refused, shared.convertSeconds * 1000 / kFrames, shared.recordingPeakMegabytes,
        shared.leftAfterStopMegabytes);
    std::printf(
        "goals: >= 60 fps plain %s, >= 60 fps zooming %s, <= 1.10 x the tool's time %s, <= 6 of "
        "%d ticks dropped %s; on %d cores of %ld, load average %.2f %.2f %.2f\n",
        verdict(fps >= 60), verdict(zoomingFps >= 60), verdict(ratio <= 1.1), kFrames,
        verdict(shared.dropped <= 6), cores, ::sysconf(_SC_NPROCESSORS_ONLN),
        loads > 0 ? load[0] : 0.0, loads > 1 ? load[1] : 0.0, loads > 2 ? load[2] : 0.0);
  }
  fs::remove_all(shared.folder);
  return 0;
}
