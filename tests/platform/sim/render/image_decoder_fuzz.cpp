// Any bytes as a picture from outside (a leftover capture, an attachment, a pasted image): the
// decoder never crashes, and a picture it answers is whole: its pixels fill its size, and its
// point size is a positive finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sim/images/sim_image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const moxel::sim::SimImageCodec codec;
  const moxel::Bytes bytes(data, data + size);
  const auto decoded = codec.decode(bytes);
  if (!decoded) return 0;
  const moxel::Image& image = decoded->image;
  if (image.width() <= 0 || image.height() <= 0) std::abort();
  // Read at both ends: pixels short of the size would be caught by the address sanitizer.
  volatile std::uint32_t corners =
      image.pixel(0, 0) ^ image.pixel(image.width() - 1, image.height() - 1);
  (void)corners;
  if (!(decoded->pointWidth > 0) || !std::isfinite(decoded->pointWidth)) std::abort();
  if (!(decoded->pointHeight > 0) || !std::isfinite(decoded->pointHeight)) std::abort();
  return 0;
}
