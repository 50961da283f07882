// A captured or drawn picture: immutable pixels shared between every holder, so a card, its
// pasteboard promise and a file write can all keep the same capture without copying it. The
// pixel format is the one cairo draws into: 32-bit words 0xAARRGGBB, premultiplied alpha,
// rows packed without padding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace moxel {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class Image {
 public:
  Image() = default;
  // Takes `pixels` (width * height words, top row first). An empty image has no pixels.
  Image(int width, int height, std::vector<std::uint32_t> pixels)
      : width_(width),
        height_(height),
        pixels_(std::make_shared<std::vector<std::uint32_t>>(std::move(pixels))) {}

  // Shares `pixels` (width * height words) with whoever else holds them: a pool of buffers that
  // draws the next picture only into a buffer that no image holds any more.
  static Image sharing(int width, int height, std::shared_ptr<std::vector<std::uint32_t>> pixels) {
    Image image;
    image.width_ = width;
    image.height_ = height;
    image.pixels_ = std::move(pixels);
    return image;
  }

  bool isNull() const { return !pixels_ || width_ <= 0 || height_ <= 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  int strideBytes() const { return width_ * 4; }
  const std::uint32_t* pixels() const { return pixels_ ? pixels_->data() : nullptr; }
  std::uint32_t pixel(int x, int y) const { return (*pixels_)[std::size_t(y) * width_ + x]; }
  // Two images are the same object when they share their pixels.
  bool sharesPixelsWith(const Image& other) const { return pixels_ == other.pixels_; }
  // Whether this image is the only holder of its pixels, so that taking them moves them.
  bool holdsPixelsAlone() const { return pixels_ && pixels_.use_count() == 1; }

  // The part of the image inside `rect`; absent when `rect` is empty or reaches outside.
  std::optional<Image> cropped(PixelRect rect) const {
    if (isNull() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.width > width_ || rect.y + rect.height > height_) {
      return std::nullopt;
    }
    std::vector<std::uint32_t> out(std::size_t(rect.width) * rect.height);
    for (int row = 0; row < rect.height; ++row) {
      const auto* from = pixels() + std::size_t(rect.y + row) * width_ + rect.x;
      std::copy(from, from + rect.width, out.begin() + std::size_t(row) * rect.width);
    }
    return Image(rect.width, rect.height, std::move(out));
  }

  // The pixels, taken out of the image, which is null afterwards: moved out when no other image
  // shares them, copied otherwise. A drawing that owns the last copy of its picture draws on
  // into the same memory without anyone seeing the pixels change.
  std::vector<std::uint32_t> takePixels() && {
    std::vector<std::uint32_t> out;
    if (pixels_ && pixels_.use_count() == 1) {
      out = std::move(*pixels_);
    } else if (pixels_) {
      out = *pixels_;
    }
    pixels_.reset();
    width_ = height_ = 0;
    return out;
  }

  friend bool samePixels(const Image& a, const Image& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return false;
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return *a.pixels_ == *b.pixels_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  // Never changed while shared: only takePixels moves them, and only out of the last holder; a
  // pool that shares them writes again only once it is their last holder.
  std::shared_ptr<std::vector<std::uint32_t>> pixels_;
};

}  // namespace moxel
