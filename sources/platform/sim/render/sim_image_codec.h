// PNG, TIFF and JPEG files for the simulated desktop, through libpng, libtiff and libjpeg. A PNG
// is made on every kept capture, paste and save while the receiving application waits, so the
// PNG writer is tuned for speed on screen content rather than for the smallest file.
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
