#include "platform/sim/render/sim_cairo_drawing.h"

#include <algorithm>
#include <cmath>

namespace moxel::sim {

void setColour(cairo_t* cr, std::uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha);
}

cairo_surface_t* sourceSurface(const Image& image) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width(),
                                             image.height(), image.strideBytes());
}

void useFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void showText(cairo_t* cr, double x, double baseline, const std::string& text) {
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  radius = std::min({radius, r.width / 2, r.height / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void paintPicture(cairo_t* cr, const Image& picture, const Rect& frame) {
  if (picture.isNull() || frame.isEmpty()) return;
  double x0 = frame.x, y0 = frame.y, x1 = frame.maxX(), y1 = frame.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  if (!(x1 > x0) || !(y1 > y0)) return;
  cairo_surface_t* source = sourceSurface(picture);
  if (std::abs(x1 - x0 - picture.width()) < 1e-9 && std::abs(y1 - y0 - picture.height()) < 1e-9 &&
      std::abs(x0 - std::round(x0)) < 1e-9 && std::abs(y0 - std::round(y0)) < 1e-9) {
    // Already one picture pixel to one screen pixel.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, source, std::round(x0), std::round(y0));
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
    return;
  }
  // Only what lies on the screen is stretched; the screen's edges are the same for every part.
  cairo_surface_t* screen = cairo_get_target(cr);
  const double left = std::max(0.0, std::floor(x0)), top = std::max(0.0, std::floor(y0));
  const double right = std::min(double(cairo_image_surface_get_width(screen)), std::ceil(x1));
  const double bottom = std::min(double(cairo_image_surface_get_height(screen)), std::ceil(y1));
  if (!(right > left) || !(bottom > top)) {
    cairo_surface_destroy(source);
    return;
  }
  const int width = int(right - left), height = int(bottom - top);
  cairo_surface_t* stretched = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* layer = cairo_create(stretched);
  cairo_rectangle(layer, x0 - left, y0 - top, x1 - x0, y1 - y0);
  cairo_clip(layer);
  cairo_translate(layer, x0 - left, y0 - top);
  cairo_scale(layer, (x1 - x0) / picture.width(), (y1 - y0) / picture.height());
  cairo_set_source_surface(layer, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(layer), CAIRO_FILTER_GOOD);
  cairo_paint(layer);
  cairo_destroy(layer);
  cairo_surface_destroy(source);

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, stretched, left, top);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(stretched);
}

void paintPicture(cairo_t* cr, const SimTiledPicture& picture, const Rect& frame) {
  if (picture.isNull() || frame.isEmpty()) return;
  double x0 = frame.x, y0 = frame.y, x1 = frame.maxX(), y1 = frame.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const bool pixelForPixel =
      std::abs(x1 - x0 - picture.width()) < 1e-9 && std::abs(y1 - y0 - picture.height()) < 1e-9 &&
      std::abs(x0 - std::round(x0)) < 1e-9 && std::abs(y0 - std::round(y0)) < 1e-9;
  if (!pixelForPixel) return paintPicture(cr, picture.image(), frame);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const double left = std::round(x0), top = std::round(y0);
  for (const auto& tile : picture.tiles()) {
    const double tx = left + tile.x, ty = top + tile.y;
    // A tile wholly outside the clip would change nothing.
    if (tx >= cx1 || ty >= cy1 || tx + tile.image.width() <= cx0 ||
        ty + tile.image.height() <= cy0) {
      continue;
    }
    cairo_surface_t* source = sourceSurface(tile.image);
    cairo_set_source_surface(cr, source, tx, ty);
    cairo_paint(cr);
    cairo_surface_destroy(source);
  }
  cairo_restore(cr);
}

}  // namespace moxel::sim
