// PNG, TIFF and JPEG files for the simulated desktop. PNG files are written by the desktop's
// own writer (sim_png_writer.h) and read through libpng; TIFF and JPEG go through libtiff and
// libjpeg.
#pragma once

#include <optional>

#include "platform/image_codec.h"

namespace moxel::sim {

class SimImageCodec final : public ImageCodec {
 public:
  std::optional<Bytes> encodePNG(const Image& image, double scale) const override;
  std::optional<Bytes> encodeTIFF(const Image& image, double scale) const override;
  std::optional<Bytes> encodeJPEG(const Image& image, double scale, double quality) const override;
  std::optional<DecodedImage> decode(const Bytes& bytes) const override;
};

}  // namespace moxel::sim
