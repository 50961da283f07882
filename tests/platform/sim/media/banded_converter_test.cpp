// A frame shared out in bands of rows, each converted on its own thread, comes out byte for
// byte as one converter makes it, whatever the number of bands, the crop or the scale.
#include "platform/sim/media/banded_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace moxel::sim {
namespace {

struct Planes {
  std::vector<std::uint8_t> y, cb, cr;
  YuvPlanes view(int width) {
    return {y.data(), width, cb.data(), width / 2, cr.data(), width / 2};
  }
};

Planes blank(int width, int height) {
  return {std::vector<std::uint8_t>(std::size_t(width) * height),
          std::vector<std::uint8_t>(std::size_t(width / 2) * (height / 2)),
          std::vector<std::uint8_t>(std::size_t(width / 2) * (height / 2))};
}

// Colourful and busy, so every channel and every tap counts.
Image busyPicture(int width, int height) {
  std::vector<std::uint32_t> pixels;
  std::uint32_t state = 987654;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    pixels.push_back(0xFF000000u | (state >> 8 & 0xFFFFFFu));
  }
  return Image(width, height, std::move(pixels));
}

TEST(BandedConverterTest, AnyNumberOfBandsWritesWhatOneConverterWrites) {
  // Taller than a few of the converter's chunks of rows, so bands and chunks meet anywhere.
  constexpr int kWidth = 40, kHeight = 70;
  const Image frame = busyPicture(96, 150);
  const Image other(96, 150, std::vector<std::uint32_t>(std::size_t(96) * 150, 0xFF336699u));
  const Rect sources[] = {
      {0, 0, 40, 70},            // the movie's own size: a plain conversion
      {10.5, 7.25, 40, 70},      // at fractions of a pixel
      {20.3, 11.7, 20, 35},      // zoomed in by 2
      {0.4, 0.6, 95.2, 149.1},   // scaled down, so wider taps
      {-0.5, -0.25, 40, 70},     // past the edge
      {60.75, 100.5, 33.1, 49},  // near the far corner, by an odd factor
  };
  CropScaleConverter whole(kWidth, kHeight);
  for (const Rect& source : sources) {
    Planes want = blank(kWidth, kHeight);
    whole.convert(frame, source, want.view(kWidth));
    for (const int bands : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE(testing::Message()
                   << "source " << source.x << ", " << source.y << ", " << source.width << " x "
                   << source.height << " in " << bands << " bands");
      BandedConverter banded(kWidth, kHeight, bands);
      Planes got = blank(kWidth, kHeight);
      // Twice, so a converter that kept anything of the frame before would show it.
      banded.convert(other, {3, 3, 40, 70}, got.view(kWidth));
      banded.convert(frame, source, got.view(kWidth));
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.cb, want.cb);
      EXPECT_EQ(got.cr, want.cr);
    }
  }
}

}  // namespace
}  // namespace moxel::sim
