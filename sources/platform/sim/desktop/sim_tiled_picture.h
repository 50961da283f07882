// A window's picture as the window server keeps it: cut into square tiles, of which only those
// that show anything hold pixels. Our own windows are often as large as a display while
// showing little more than an outline or a few strokes; kept whole, each would hold a display's
// worth of memory (20 MB at 2880 x 1800) for as long as it is on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/image.h"

namespace moxel::sim {

class SimTiledPicture {
 public:
  // Pixels along a tile's side.
  static constexpr int kTileSize = 64;
  // A picture of at most this many pixels is kept whole, as one tile: cutting it would save
  // little and cost a copy each time it is drawn.
  static constexpr std::size_t kWholeUpTo = 512 * 512;
  // A larger one is cut only when at least this share of its tiles is clear; otherwise it is
  // kept whole too, sharing the pixels of the image it came from instead of copying them.
  static constexpr double kClearShareToCut = 0.25;

  struct Tile {
    // Its top-left pixel in the picture.
    int x = 0;
    int y = 0;
    Image image;
  };

  SimTiledPicture() = default;
  // `image` cut into tiles, leaving out those whose every pixel is clear (all four channels
  // zero); a small or mostly drawn picture stays whole, sharing the image's pixels.
  explicit SimTiledPicture(const Image& image);
  // The same for `width` x `height` pixels, rows packed, that are copied rather than shared.
  SimTiledPicture(const std::uint32_t* pixels, int width, int height);

  bool isNull() const { return width_ <= 0 || height_ <= 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The tiles that hold pixels, top row first; everything else is clear.
  std::span<const Tile> tiles() const;
  // 0 where no tile holds the pixel.
  std::uint32_t pixel(int x, int y) const;
  // The whole picture as one image: the tile itself when one tile covers it, otherwise
  // assembled anew.
  Image image() const;
  // Two pictures are the same object when they share their tiles.
  bool sharesPixelsWith(const SimTiledPicture& other) const { return tiles_ == other.tiles_; }
  // The bytes the tiles' pixels take.
  std::size_t pixelBytes() const;

 private:
  // `whole`, when given, holds the pixels and is kept itself when the picture stays whole.
  void cut(const std::uint32_t* pixels, int width, int height, const Image* whole);

  int width_ = 0;
  int height_ = 0;
  // Shared between copies and never changed, like an image's pixels.
  std::shared_ptr<const std::vector<Tile>> tiles_;
};

}  // namespace moxel::sim
