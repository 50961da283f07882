// PNG, TIFF and JPEG files for the simulated desktop. PNG files are written by the desktop's
// own writer (sim_png_writer.h) and read through libpng; TIFF and JPEG go through libtiff and
// libjpeg.
#pragma once

#include <mutex>
#include <optional>

#include "platform/image_codec.h"
#include "platform/sim/images/sim_png_writer.h"

namespace moxel::sim {

class SimImageCodec final : public ImageCodec {
 public:
  std::optional<Bytes> encodePNG(const Image& image, double scale) const override;
  std::optional<Bytes> encodeTIFF(const Image& image, double scale) const override;
  std::optional<Bytes> encodeJPEG(const Image& image, double scale, double quality) const override;
  std::optional<DecodedImage> decode(const Bytes& bytes) const override;

 private:
  // Snapshots, pastes and saves write one screen-sized PNG after another; the writer's memory is
  // kept for the next. A PNG written while another is being written takes memory of its own.
  mutable std::mutex pngMemoryInUse_;
  mutable PngWriterMemory pngMemory_;
};

}  // namespace moxel::sim
