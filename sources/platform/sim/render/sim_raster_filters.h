// Pixel filters the view renderer runs on its rasters: the Gaussian-like blur behind shadows and
// blur effects, and the area-average shrink of large pictures drawn small. They work on
// premultiplied ARGB32 pixels, the format cairo draws into, and keep them premultiplied.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>

#include "core/image.h"
#include "ui/view_style.h"

namespace moxel::sim {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A picture blurred at reduced resolution. A wide blur loses nothing visible when it is
// computed on a quarter or a sixteenth of the pixels, and bilinear filtering smooths it when
// it is drawn back at full size; this keeps soft shadows within a frame's budget. It is always
// ARGB32, the format the compositor scales fastest.
struct Blurred {
  Surface surface;
  int factor = 1;  // device pixels per blurred pixel, each way
  int pad = 0;     // blurred pixels of room for the spread on every side
};

// Blurs `source` (ARGB32) by a Gaussian of `sigma` device pixels. With a tint, only the
// source's silhouette is blurred and painted in the tint (a shadow); otherwise the picture.
Blurred blurDown(cairo_surface_t* source, std::optional<Color> tint, double sigma);

// The blurred picture as a pattern placed with its unblurred origin at device (x, y); for use
// with the identity matrix.
cairo_pattern_t* blurredPattern(const Blurred& blurred, double x, double y);

// The area-average (box filter) shrink of a premultiplied picture to `width` × `height`, no
// larger than the source either way: each pixel is the mean of the source area it covers, edge
// pixels weighted by how much of them it covers.
Image shrink(const Image& source, int width, int height);

}  // namespace moxel::sim
