// Drawn in a unit square scaled to the pixels, so every size shows the same picture.
#include "platform/sim/render/sim_application_icon.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace moxel::sim {
namespace {

struct Rgb {
  double r, g, b;
};

enum class Mark { lines, prompt, rings, shapes, face, dot };

struct Look {
  Rgb tile;
  Rgb ink;
  Mark mark;
};

Look lookOf(std::string_view id) {
  if (id == "com.apple.TextEdit") return {{0.97, 0.97, 0.95}, {0.35, 0.38, 0.45}, Mark::lines};
  if (id == "com.apple.Terminal") return {{0.13, 0.14, 0.16}, {0.85, 0.9, 0.85}, Mark::prompt};
  if (id == "com.google.Chrome") return {{0.95, 0.95, 0.96}, {0.2, 0.45, 0.85}, Mark::rings};
  if (id == "com.apple.freeform") return {{0.2, 0.5, 0.95}, {1, 1, 1}, Mark::shapes};
  if (id == "com.apple.finder") return {{0.35, 0.65, 0.95}, {0.1, 0.2, 0.4}, Mark::face};
  // Any other application: a hue of its own, from its identifier.
  std::uint32_t hash = 2166136261u;
  for (char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const double hue = (hash % 360) / 60.0;
  const double x = 1 - std::abs(std::fmod(hue, 2) - 1);
  const Rgb rgb[] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
  const Rgb pure = rgb[static_cast<int>(hue) % 6];
  return {{0.25 + 0.6 * pure.r, 0.25 + 0.6 * pure.g, 0.25 + 0.6 * pure.b}, {1, 1, 1}, Mark::dot};
}

void roundedSquare(cairo_t* cr, double x, double y, double side, double radius) {
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + side - radius, y + radius, radius, -pi / 2, 0);
  cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, pi / 2);
  cairo_arc(cr, x + radius, y + side - radius, radius, pi / 2, pi);
  cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void drawMark(cairo_t* cr, const Look& look) {
  cairo_set_source_rgb(cr, look.ink.r, look.ink.g, look.ink.b);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 0.06);
  const double pi = std::numbers::pi;
  switch (look.mark) {
    case Mark::lines:
      for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, 0.28, 0.32 + i * 0.12);
        cairo_line_to(cr, i == 3 ? 0.55 : 0.72, 0.32 + i * 0.12);
      }
      cairo_stroke(cr);
      break;
    case Mark::prompt:
      cairo_move_to(cr, 0.26, 0.34);
      cairo_line_to(cr, 0.42, 0.46);
      cairo_line_to(cr, 0.26, 0.58);
      cairo_move_to(cr, 0.48, 0.62);
      cairo_line_to(cr, 0.7, 0.62);
      cairo_stroke(cr);
      break;
    case Mark::rings:
      cairo_arc(cr, 0.5, 0.5, 0.27, 0, 2 * pi);
      cairo_set_source_rgb(cr, 0.86, 0.27, 0.22);
      cairo_fill(cr);
      cairo_arc(cr, 0.5, 0.5, 0.12, 0, 2 * pi);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, look.ink.r, look.ink.g, look.ink.b);
      cairo_fill(cr);
      break;
    case Mark::shapes:
      cairo_rectangle(cr, 0.24, 0.3, 0.24, 0.24);
      cairo_fill(cr);
      cairo_arc(cr, 0.63, 0.6, 0.13, 0, 2 * pi);
      cairo_fill(cr);
      break;
    case Mark::face:
      cairo_move_to(cr, 0.5, 0.2);
      cairo_line_to(cr, 0.5, 0.8);
      cairo_move_to(cr, 0.3, 0.38);
      cairo_line_to(cr, 0.3, 0.46);
      cairo_move_to(cr, 0.68, 0.38);
      cairo_line_to(cr, 0.68, 0.46);
      cairo_move_to(cr, 0.3, 0.64);
      cairo_curve_to(cr, 0.4, 0.72, 0.6, 0.72, 0.7, 0.64);
      cairo_stroke(cr);
      break;
    case Mark::dot:
      cairo_arc(cr, 0.5, 0.5, 0.16, 0, 2 * pi);
      cairo_fill(cr);
      break;
  }
}

}  // namespace

Image drawApplicationIcon(std::string_view bundleIdentifier, int pixels) {
  if (pixels <= 0) return {};
  std::vector<std::uint32_t> data(std::size_t(pixels) * std::size_t(pixels), 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data.data()),
                                          CAIRO_FORMAT_ARGB32, pixels, pixels, pixels * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, pixels, pixels);
  const Look look = lookOf(bundleIdentifier);
  // The tile sits inside a little margin, as the system's icon grid has it.
  roundedSquare(cr, 0.06, 0.06, 0.88, 0.2);
  cairo_set_source_rgb(cr, look.tile.r, look.tile.g, look.tile.b);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
  cairo_set_line_width(cr, 0.02);
  cairo_stroke(cr);
  drawMark(cr, look);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return Image(pixels, pixels, std::move(data));
}

}  // namespace moxel::sim
