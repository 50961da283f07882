// Ink strokes filled into pixels: each stroke's outline (quadratic curves) is flattened into
// polygons and filled with the non-zero rule; a pen stroke casts a soft shadow under itself.
// Kept free of drawing libraries, so it is tested on pixels.
//
// The canvas keeps what it drew in four pictures, bottom to top: the finished highlighter
// strokes, a highlighter stroke in progress, the finished pen strokes and a pen stroke in
// progress, so every pen stroke lies above every highlighter stroke. While a stroke is drawn
// only its own picture is drawn again; the others keep their pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/ink.h"

namespace moxel {

struct InkColors {
  // Premultiplied 0xAARRGGBB.
  static std::uint32_t pen();
  static std::uint32_t highlighter();
  static std::uint32_t penShadow();
};

// A pen stroke's shadow: its silhouette blurred by `radius` points (a Gaussian of half that
// deviation), moved `offsetY` points down, in `InkColors::penShadow`.
struct InkShadow {
  static constexpr double radius = 1.5;
  static constexpr double offsetY = 0.5;
};

// Part of a picture of the whole canvas: these pixels at (x, y) pixels from its top-left, and
// all the rest transparent. A stroke across a display costs its own area, not the display's.
struct InkPicture {
  Image image;
  int x = 0;
  int y = 0;
};

class InkCanvas {
 public:
  enum Layer : std::size_t { highlights, currentHighlight, lines, currentLine, layerCount };

  // A canvas of `width` x `height` pixels at `scale` pixels per point.
  InkCanvas(int width, int height, double scale);

  // Draws every stroke again.
  void redraw(const Ink& ink);
  // Draws only the stroke in progress again; the finished strokes keep their pictures, which
  // stand for the ink's finished strokes as long as nothing but the stroke in progress changed
  // since the last `redraw`.
  void redrawCurrent(const Ink& ink);

  // Bottom to top; a null image where a layer holds nothing.
  const std::array<InkPicture, layerCount>& layers() const { return layers_; }
  bool isEmpty() const;
  int width() const { return width_; }
  int height() const { return height_; }
  double scale() const { return scale_; }
  // How many strokes were filled since the canvas was made.
  std::size_t strokesFilled() const { return strokesFilled_; }

 private:
  void drawCurrent(const Ink& ink);

  int width_;
  int height_;
  double scale_;
  std::array<InkPicture, layerCount> layers_{};
  std::size_t strokesFilled_ = 0;
};

}  // namespace moxel
