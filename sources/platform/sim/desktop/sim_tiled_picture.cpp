// A tile is kept when any of its words is not zero: a premultiplied pixel that shows nothing is
// all zero, and drawing all-zero pixels over anything leaves it as it was, so leaving such a
// tile out changes no pixel of a screen.
#include "platform/sim/desktop/sim_tiled_picture.h"

#include <algorithm>
#include <utility>

namespace moxel::sim {
namespace {

bool isClear(const std::uint32_t* pixels, int stride, int x0, int y0, int width, int height) {
  for (int y = y0; y < y0 + height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * stride + x0;
    if (std::any_of(row, row + width, [](std::uint32_t p) { return p != 0; })) return false;
  }
  return true;
}

Image copied(const std::uint32_t* pixels, int stride, int x0, int y0, int width, int height) {
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y0 + y) * stride + x0;
    std::copy(row, row + width, out.begin() + std::ptrdiff_t(std::size_t(y) * width));
  }
  return Image(width, height, std::move(out));
}

}  // namespace

SimTiledPicture::SimTiledPicture(const Image& image) {
  if (!image.isNull()) cut(image.pixels(), image.width(), image.height(), &image);
}

SimTiledPicture::SimTiledPicture(const std::uint32_t* pixels, int width, int height) {
  if (pixels && width > 0 && height > 0) cut(pixels, width, height, nullptr);
}

void SimTiledPicture::cut(const std::uint32_t* pixels, int width, int height, const Image* whole) {
  width_ = width;
  height_ = height;
  std::vector<Tile> tiles;
  if (std::size_t(width_) * std::size_t(height_) > kWholeUpTo) {
    std::size_t count = 0;
    for (int y = 0; y < height_; y += kTileSize) {
      const int h = std::min(kTileSize, height_ - y);
      for (int x = 0; x < width_; x += kTileSize, ++count) {
        const int w = std::min(kTileSize, width_ - x);
        if (!isClear(pixels, width_, x, y, w, h)) tiles.push_back({x, y, Image()});
      }
    }
    if (double(count - tiles.size()) >= kClearShareToCut * double(count)) {
      for (Tile& tile : tiles) {
        tile.image = copied(pixels, width_, tile.x, tile.y, std::min(kTileSize, width_ - tile.x),
                            std::min(kTileSize, height_ - tile.y));
      }
      tiles_ = std::make_shared<const std::vector<Tile>>(std::move(tiles));
      return;
    }
    tiles.clear();
  }
  tiles.push_back({0, 0, whole ? *whole : copied(pixels, width_, 0, 0, width_, height_)});
  tiles_ = std::make_shared<const std::vector<Tile>>(std::move(tiles));
}

std::span<const SimTiledPicture::Tile> SimTiledPicture::tiles() const {
  if (!tiles_) return {};
  return {tiles_->data(), tiles_->size()};
}

std::uint32_t SimTiledPicture::pixel(int x, int y) const {
  for (const Tile& tile : tiles()) {
    if (x >= tile.x && y >= tile.y && x < tile.x + tile.image.width() &&
        y < tile.y + tile.image.height()) {
      return tile.image.pixel(x - tile.x, y - tile.y);
    }
  }
  return 0;
}

Image SimTiledPicture::image() const {
  if (isNull()) return {};
  const auto all = tiles();
  if (all.size() == 1 && all.front().image.width() == width_ &&
      all.front().image.height() == height_) {
    return all.front().image;
  }
  std::vector<std::uint32_t> pixels(std::size_t(width_) * height_, 0);
  for (const Tile& tile : all) {
    for (int row = 0; row < tile.image.height(); ++row) {
      const std::uint32_t* from = tile.image.pixels() + std::size_t(row) * tile.image.width();
      std::copy(from, from + tile.image.width(),
                pixels.begin() + std::ptrdiff_t(std::size_t(tile.y + row) * width_ + tile.x));
    }
  }
  return Image(width_, height_, std::move(pixels));
}

std::size_t SimTiledPicture::pixelBytes() const {
  std::size_t bytes = 0;
  for (const Tile& tile : tiles())
    bytes += std::size_t(tile.image.width()) * tile.image.height() * 4;
  return bytes;
}

}  // namespace moxel::sim
