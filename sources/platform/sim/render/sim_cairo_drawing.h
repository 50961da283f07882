// Small cairo drawing pieces the simulated screens share: colours given as 0xRRGGBB, the
// system font, rounded rectangles and pictures laid on the screen.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/sim/desktop/sim_tiled_picture.h"

namespace moxel::sim {

void setColour(cairo_t* cr, std::uint32_t rgb, double alpha = 1);
// Cairo reads a source surface and never writes it, so an image's shared pixels can be drawn
// from without a copy.
cairo_surface_t* sourceSurface(const Image& image);
void useFont(cairo_t* cr, double size, bool bold = false);
double textWidth(cairo_t* cr, const std::string& text);
void showText(cairo_t* cr, double x, double baseline, const std::string& text);
void roundedRect(cairo_t* cr, const Rect& r, double radius);
// A picture stretched over `frame` (the context's points) and clipped to it. Resampling is
// worked out from where the drawing starts, so a stretched picture drawn through a clip could
// come out a shade apart from the same picture drawn whole; it is therefore stretched whole
// into pixels of its own and laid on the screen pixel for pixel, which no clip can change.
void paintPicture(cairo_t* cr, const Image& picture, const Rect& frame);
// The same for a picture kept in tiles. Laid pixel for pixel, each tile is drawn on its own,
// which gives the very pixels of drawing it whole; stretched, it is put together first.
void paintPicture(cairo_t* cr, const SimTiledPicture& picture, const Rect& frame);

// A context that only measures text, the same for drawing and for working out damage.
class TextMeasure {
 public:
  TextMeasure()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
        cr_(cairo_create(surface_)) {}
  ~TextMeasure() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  cairo_t* cr() const { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace moxel::sim
