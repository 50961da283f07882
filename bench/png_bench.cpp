// A PNG is encoded on every kept capture, paste and save while the receiving application
// waits, so the codec's PNG writer is measured here beside libpng at its default settings, on
// the same screenshot-like picture: a Retina desktop with windows, text and a gradient.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/render/sim_image_codec.h"

namespace {

using moxel::Bytes;
using moxel::Image;

constexpr int kPixelWidth = 2880;
constexpr int kPixelHeight = 1800;
constexpr double kScale = 2;

// A fixed word stream, so every run draws the same picture.
class Words {
 public:
  std::string next() {
    static constexpr const char* kWords[] = {
        "the",     "capture", "folder", "window",  "cursor", "moxel", "screenshot", "paste",
        "notes",   "menu",    "bar",    "desktop", "file",   "of",    "and",        "record",
        "scale",   "point",   "pixel",  "image",   "drop",   "zone",  "shake",      "pile",
        "preview", "export",  "to",     "in",      "a",      "with",  "settings",   "theme"};
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return kWords[(state_ >> 33) % std::size(kWords)];
  }
  std::string line(int words) {
    std::string out;
    for (int i = 0; i < words; ++i) {
      if (i > 0) out += ' ';
      out += next();
    }
    return out;
  }

 private:
  std::uint64_t state_ = 42;
};

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A window in points: soft shadow, title bar with its three buttons, a sidebar and a body.
void drawWindow(cairo_t* cr, Words& words, double x, double y, double w, double h, bool dark,
                bool code) {
  for (int i = 12; i > 0; --i) {  // the shadow, as layers of growing transparency
    roundedRect(cr, x - i, y - i + 8, w + 2 * i, h + 2 * i, 10 + i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.018);
    cairo_fill(cr);
  }
  roundedRect(cr, x, y, w, h, 10);
  cairo_set_source_rgb(cr, dark ? 0.12 : 0.98, dark ? 0.12 : 0.98, dark ? 0.14 : 0.98);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, w, 28);
  cairo_set_source_rgb(cr, dark ? 0.2 : 0.92, dark ? 0.2 : 0.92, dark ? 0.22 : 0.93);
  cairo_fill(cr);
  const double buttons[3][3] = {{1, 0.37, 0.34}, {1, 0.74, 0.18}, {0.16, 0.79, 0.25}};
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, x + 16 + i * 20, y + 14, 6, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, buttons[i][0], buttons[i][1], buttons[i][2]);
    cairo_fill(cr);
  }
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 13);
  cairo_set_source_rgb(cr, dark ? 0.85 : 0.25, dark ? 0.85 : 0.25, dark ? 0.85 : 0.25);
  cairo_move_to(cr, x + w / 2 - 60, y + 19);
  cairo_show_text(cr, words.line(2).c_str());

  const double sidebar = code ? 0 : 180;
  if (!code) {
    cairo_rectangle(cr, x, y + 28, sidebar, h - 28);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.95);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    for (double ty = y + 52; ty < y + h - 10; ty += 24) {
      cairo_set_source_rgb(cr, 0.2, 0.45, 0.9);
      cairo_rectangle(cr, x + 14, ty - 10, 12, 12);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      cairo_move_to(cr, x + 34, ty);
      cairo_show_text(cr, words.line(2).c_str());
    }
  }
  cairo_select_font_face(cr, code ? "DejaVu Sans Mono" : "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, code ? 12 : 14);
  const double syntax[4][3] = {
      {0.85, 0.85, 0.85}, {0.98, 0.45, 0.6}, {0.5, 0.8, 1}, {0.6, 0.9, 0.5}};
  int n = 0;
  for (double ty = y + 52; ty < y + h - 10; ty += code ? 17 : 21, ++n) {
    double tx = x + sidebar + (code ? 40 + 28 * (n % 4) : 20);
    if (code) {
      cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
      cairo_move_to(cr, x + 6, ty);
      cairo_show_text(cr, std::to_string(n + 1).c_str());
    }
    for (int word = 0; word < (code ? 6 : 12) && tx < x + w - 60; ++word) {
      const auto* colour = code ? syntax[(n + word) % 4] : syntax[0];
      if (code) {
        cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
      } else {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      }
      const auto text = words.next() + " ";
      cairo_move_to(cr, tx, ty);
      cairo_show_text(cr, text.c_str());
      cairo_text_extents_t extents;
      cairo_text_extents(cr, text.c_str(), &extents);
      tx += extents.x_advance;
    }
  }
  cairo_restore(cr);
}

Image screenshot() {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPixelWidth, kPixelHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  const double w = kPixelWidth / kScale, h = kPixelHeight / kScale;
  Words words;

  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.26, 0.55);
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.55, 0.36, 0.7);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.6, 0.45);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  drawWindow(cr, words, 60, 70, 760, 520, false, false);
  drawWindow(cr, words, 520, 180, 640, 560, true, true);
  drawWindow(cr, words, 900, 90, 480, 360, false, false);

  // The menu bar and the dock, translucent over the wallpaper as on the real desktop.
  cairo_rectangle(cr, 0, 0, w, 24);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_fill(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 40, 17);
  cairo_show_text(cr, "Finder   File   Edit   View   Go   Window   Help");
  cairo_move_to(cr, w - 160, 17);
  cairo_show_text(cr, "Tue 9 Jun  14:05");
  roundedRect(cr, w / 2 - 330, h - 74, 660, 64, 16);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_fill(cr);
  for (int i = 0; i < 11; ++i) {
    cairo_pattern_t* icon = cairo_pattern_create_linear(0, h - 66, 0, h - 18);
    cairo_pattern_add_color_stop_rgb(icon, 0, 0.3 + 0.06 * i, 0.8 - 0.05 * i, 0.9);
    cairo_pattern_add_color_stop_rgb(icon, 1, 0.1, 0.2 + 0.05 * i, 0.5);
    roundedRect(cr, w / 2 - 318 + i * 59, h - 66, 48, 48, 11);
    cairo_set_source(cr, icon);
    cairo_fill(cr);
    cairo_pattern_destroy(icon);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  std::vector<std::uint32_t> pixels(std::size_t(kPixelWidth) * kPixelHeight);
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kPixelHeight; ++y) {
    std::memcpy(pixels.data() + std::size_t(y) * kPixelWidth, data + std::size_t(y) * stride,
                std::size_t(kPixelWidth) * 4);
  }
  cairo_surface_destroy(surface);
  return Image(kPixelWidth, kPixelHeight, std::move(pixels));
}

// What an encoder with no tuning is handed: straight RGBA rows, prepared outside the timing.
std::vector<std::uint8_t> straightRGBA(const Image& image) {
  std::vector<std::uint8_t> out(std::size_t(image.width()) * image.height() * 4);
  for (std::size_t i = 0; i < out.size() / 4; ++i) {
    const std::uint32_t p = image.pixels()[i];
    const std::uint32_t a = p >> 24;
    const auto straight = [a](std::uint32_t c) {
      return a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
    };
    out[4 * i] = std::uint8_t(straight((p >> 16) & 0xFF));
    out[4 * i + 1] = std::uint8_t(straight((p >> 8) & 0xFF));
    out[4 * i + 2] = std::uint8_t(straight(p & 0xFF));
    out[4 * i + 3] = std::uint8_t(a);
  }
  return out;
}

void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

// libpng as it comes: default compression level, default (adaptive) row filters.
Bytes libpngDefault(const std::vector<std::uint8_t>& rgba, int width, int height) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fprintf(stderr, "libpng failed\n");
    std::abort();
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgba.data() + std::size_t(y) * width * 4));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Keeps the fastest time per benchmark, so the two can be compared when all have run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / double(run.iterations);
      auto [at, added] = fastest.emplace(run.run_name.function_name, seconds);
      if (!added) at->second = std::min(at->second, seconds);
    }
  }
  std::map<std::string, double> fastest;
};

}  // namespace

int main(int argc, char** argv) {
  const Image image = screenshot();
  const auto rgba = straightRGBA(image);
  const moxel::sim::SimImageCodec codec;

  std::size_t codecBytes = 0, defaultBytes = 0;
  const auto withCodec = [&](benchmark::State& state) {
    for (auto _ : state) {
      auto bytes = codec.encodePNG(image, kScale);
      if (!bytes) state.SkipWithError("encodePNG failed");
      codecBytes = bytes ? bytes->size() : 0;
      benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(codecBytes);
  };
  const auto withLibpngDefaults = [&](benchmark::State& state) {
    for (auto _ : state) {
      auto bytes = libpngDefault(rgba, image.width(), image.height());
      defaultBytes = bytes.size();
      benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(defaultBytes);
  };
  benchmark::RegisterBenchmark("png/SimImageCodec", withCodec)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("png/libpngDefault", withLibpngDefaults)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto codecTime = reporter.fastest.find("png/SimImageCodec");
  const auto defaultTime = reporter.fastest.find("png/libpngDefault");
  if (codecTime == reporter.fastest.end() || defaultTime == reporter.fastest.end()) return 0;
  std::printf("\n%d x %d screenshot-like image\n", image.width(), image.height());
  std::printf("  SimImageCodec  : %8.1f ms  %9zu bytes\n", codecTime->second * 1e3, codecBytes);
  std::printf("  libpng defaults: %8.1f ms  %9zu bytes\n", defaultTime->second * 1e3, defaultBytes);
  std::printf("  speed-up %.2fx, size ratio %.2fx (goal: at least 4x, at most 1.25x)\n",
              defaultTime->second / codecTime->second, double(codecBytes) / double(defaultBytes));
  return 0;
}
