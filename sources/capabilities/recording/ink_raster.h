// Ink strokes filled into pixels: each stroke's outline (quadratic curves) is flattened into
// polygons and filled with the non-zero rule, highlighter strokes first so every pen stroke lies
// above every highlighter stroke. Kept free of drawing libraries, so it is tested on pixels.
#pragma once

#include <cstdint>
#include <optional>

#include "core/image.h"
#include "core/ink.h"

namespace moxel {

struct InkColors {
  // Premultiplied 0xAARRGGBB.
  static std::uint32_t pen();
  static std::uint32_t highlighter();
};

// The ink's finished strokes and the one in progress at `scale` pixels per point, over a
// transparent image of `width` x `height` pixels; null when there is nothing to draw.
Image rasterizeInk(const Ink& ink, int width, int height, double scale);

// The part of that picture the ink lies in, at (x, y) pixels from its top-left: the same pixels
// there, and all the rest transparent. A stroke across a display costs its own area, not the
// display's. Null image when there is nothing to draw or the ink lies off the picture.
struct InkPicture {
  Image image;
  int x = 0;
  int y = 0;
};
InkPicture rasterizeInkArea(const Ink& ink, int width, int height, double scale);

}  // namespace moxel
