// Image files. Every encoded image records its scale as resolution, so a Retina capture
// (scale 2) reads back at its on-screen point size rather than doubled.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/image.h"

namespace moxel {

using Bytes = std::vector<std::uint8_t>;

struct DecodedImage {
  Image image;
  // Points per image: pixels divided by the recorded scale (72 dpi is scale 1).
  double pointWidth = 0;
  double pointHeight = 0;
};

class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // Absent when encoding fails. A scale that is not a positive finite number counts as 1.
  virtual std::optional<Bytes> encodePNG(const Image& image, double scale) const = 0;
  virtual std::optional<Bytes> encodeTIFF(const Image& image, double scale) const = 0;
  // A lossy JPEG of the colours alone (a transparent pixel comes out black), at `quality` from
  // 0 (smallest) to 1 (best), clamped into that range. Absent when encoding fails or the codec
  // has no JPEG writer.
  virtual std::optional<Bytes> encodeJPEG(const Image& image, double scale, double quality) const {
    (void)image, (void)scale, (void)quality;
    return std::nullopt;
  }
  // Reads a PNG or TIFF file's bytes; absent when they are neither or are damaged.
  virtual std::optional<DecodedImage> decode(const Bytes& bytes) const = 0;
};

}  // namespace moxel
