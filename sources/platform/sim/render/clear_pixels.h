// Pixels for a large picture that stays mostly clear while it is drawn: a window as large as
// the display that shows an outline, or the shadow of that outline. They are taken straight
// from the system, whose fresh pages read as zero and take memory only once written, so drawing
// costs memory only where something lands; the picture is then cut into tiles and the pixels
// given back whole.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/sim/desktop/sim_tiled_picture.h"

namespace moxel::sim {

class ClearPixels {
 public:
  // Clear ARGB32 pixels, rows packed. Throws std::bad_alloc when memory runs out.
  ClearPixels(int width, int height);
  ~ClearPixels();
  ClearPixels(const ClearPixels&) = delete;
  ClearPixels& operator=(const ClearPixels&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* pixels() const { return pixels_; }
  // A cairo surface drawing into these pixels; it must go before they do.
  cairo_surface_t* makeSurface() const;
  // What was drawn, in tiles.
  SimTiledPicture tiles() const;

 private:
  int width_;
  int height_;
  std::size_t bytes_;
  std::uint32_t* pixels_;
};

}  // namespace moxel::sim
