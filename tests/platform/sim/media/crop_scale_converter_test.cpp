// The recorder's own crop, scale and conversion held against a resample worked out in floating
// point on a table of fractional areas, an edge that must glide, not jump, as the area moves by
// eighths of a pixel, and the same conversion shared out in bands on threads.
#include "platform/sim/media/crop_scale_converter.h"
#include "platform/sim/media/banded_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace moxel::sim {
namespace {

// The picture the converter should make, in floating point, rounded only at the end: a tent
// filter (linear interpolation when scaling up, as wide as the scale when scaling down) with
// pixel centres on pixel centres, then BT.709 video range, chroma from the 2 × 2 average.
struct Reference {
  std::vector<double> y, cb, cr;
};

double tentSample(const Image& frame, Rect source, int width, int height, int x, int y, int shift) {
  const double scaleX = source.width / width, scaleY = source.height / height;
  const double rx = std::max(1.0, scaleX), ry = std::max(1.0, scaleY);
  const double cx = source.x + (x + 0.5) * scaleX - 0.5;
  const double cy = source.y + (y + 0.5) * scaleY - 0.5;
  double sum = 0, total = 0;
  for (int j = int(std::floor(cy - ry)); j <= int(std::ceil(cy + ry)); ++j) {
    const double wy = std::max(0.0, 1 - std::abs(j - cy) / ry);
    for (int i = int(std::floor(cx - rx)); i <= int(std::ceil(cx + rx)); ++i) {
      const double w = wy * std::max(0.0, 1 - std::abs(i - cx) / rx);
      if (w <= 0) continue;
      const int row = std::clamp(j, 0, frame.height() - 1);
      const int column = std::clamp(i, 0, frame.width() - 1);
      sum += w * double((frame.pixel(column, row) >> shift) & 0xFF);
      total += w;
    }
  }
  return sum / total;
}

Reference reference(const Image& frame, Rect source, int width, int height) {
  constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  std::vector<double> r, g, b;
  Reference out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r.push_back(tentSample(frame, source, width, height, x, y, 16));
      g.push_back(tentSample(frame, source, width, height, x, y, 8));
      b.push_back(tentSample(frame, source, width, height, x, y, 0));
      out.y.push_back(16 + 219.0 / 255 * (kr * r.back() + kg * g.back() + kb * b.back()));
    }
  }
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const std::size_t i = std::size_t(y) * width + x, j = i + width;
      const double rr = (r[i] + r[i + 1] + r[j] + r[j + 1]) / 4;
      const double gg = (g[i] + g[i + 1] + g[j] + g[j + 1]) / 4;
      const double bb = (b[i] + b[i + 1] + b[j] + b[j + 1]) / 4;
      const double luma = kr * rr + kg * gg + kb * bb;
      out.cb.push_back(128 + 224.0 / 255 * (bb - luma) / (2 * (1 - kb)));
      out.cr.push_back(128 + 224.0 / 255 * (rr - luma) / (2 * (1 - kr)));
    }
  }
  return out;
}

struct Converted {
  std::vector<std::uint8_t> y, cb, cr;
};

Converted convert(CropScaleConverter& converter, const Image& frame, Rect source, int width,
                  int height) {
  Converted out{std::vector<std::uint8_t>(std::size_t(width) * height),
                std::vector<std::uint8_t>(std::size_t(width / 2) * (height / 2)),
                std::vector<std::uint8_t>(std::size_t(width / 2) * (height / 2))};
  converter.convert(frame, source,
                    {out.y.data(), width, out.cb.data(), width / 2, out.cr.data(), width / 2});
  return out;
}

// Colourful and busy, so every channel and every tap counts.
Image busyPicture(int width, int height) {
  std::vector<std::uint32_t> pixels;
  std::uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    pixels.push_back(0xFF000000u | (state >> 8 & 0xFFFFFFu));
  }
  return Image(width, height, std::move(pixels));
}

double largestDifference(const std::vector<std::uint8_t>& got, const std::vector<double>& want) {
  double most = 0;
  for (std::size_t i = 0; i < got.size(); ++i) most = std::max(most, std::abs(got[i] - want[i]));
  return most;
}

// An area of the frame and the size of the movie it is scaled into.
struct AreaInMovie {
  Rect source;
  int width, height;
};

TEST(CropScaleConverterTest, StaysWithinOneStepOfTheExactResample) {
  const Image frame = busyPicture(64, 48);
  const AreaInMovie rows[] = {
      {{0, 0, 64, 48}, 64, 48},           // nothing to resample: a plain conversion
      {{0.25, 0, 32, 24}, 32, 24},        // a quarter pixel across
      {{10.5, 7.5, 32, 24}, 32, 24},      // half a pixel both ways
      {{3.125, 9.875, 32, 24}, 32, 24},   // eighths
      {{20.3, 11.7, 16, 12}, 32, 24},     // zoomed in by 2 at a fraction
      {{5.6, 2.2, 21.4, 16.05}, 32, 24},  // zoomed by an odd factor
      {{0.4, 0.6, 63.2, 47.1}, 32, 24},   // scaled down, so wider taps
      {{-0.5, -0.25, 32, 24}, 32, 24},    // reaching past the edge: the edge pixels stand in
      {{40.75, 30.5, 23.25, 17.5}, 32, 24},
  };
  CropScaleConverter converter(32, 24);
  CropScaleConverter whole(64, 48);
  for (const AreaInMovie& row : rows) {
    auto& used = row.width == 64 ? whole : converter;
    const auto got = convert(used, frame, row.source, row.width, row.height);
    const auto want = reference(frame, row.source, row.width, row.height);
    const auto where = testing::Message() << "source " << row.source.x << ", " << row.source.y
                                          << ", " << row.source.width << " x " << row.source.height;
    EXPECT_LE(largestDifference(got.y, want.y), 1.0) << where;
    EXPECT_LE(largestDifference(got.cb, want.cb), 1.0) << where;
    EXPECT_LE(largestDifference(got.cr, want.cr), 1.0) << where;
  }
}

// Where a dark-to-light edge lies in a row of luma, in pixels from the left: the dark share of
// every pixel added up.
double edgeAt(const std::vector<std::uint8_t>& luma, int width, int row) {
  double dark = 0;
  for (int x = 0; x < width; ++x) dark += (235.0 - luma[std::size_t(row) * width + x]) / 219.0;
  return dark;
}

TEST(CropScaleConverterTest, AnEdgeMovesSmoothlyWithTheArea) {
  // Black up to x = 20, white from there on.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 48; ++x) pixels.push_back(x < 20 ? 0xFF000000u : 0xFFFFFFFFu);
  }
  const Image frame(48, 16, std::move(pixels));
  CropScaleConverter same(32, 16), zoomed(32, 16);
  for (int eighth = 0; eighth <= 16; ++eighth) {
    const double dx = eighth / 8.0;
    // At the movie's own size the edge moves by exactly as much as the area ...
    const auto plain = convert(same, frame, {4 + dx, 0, 32, 16}, 32, 16);
    EXPECT_NEAR(edgeAt(plain.y, 32, 8), 16 - dx, 0.02) << "dx " << dx;
    // ... and zoomed in by 2, twice as much.
    const auto twice = convert(zoomed, frame, {12 + dx, 4, 16, 8}, 32, 16);
    EXPECT_NEAR(edgeAt(twice.y, 32, 8), 16 - 2 * dx, 0.02) << "dx " << dx;
  }
}

// An area on whole pixels at the movie's own size (the whole display, unzoomed) is taken pixel
// for pixel, and comes out byte for byte as the weighted path makes it: shifted by a sliver of a
// pixel, the same area weighs each pixel and its neighbour, the neighbour at nothing.
TEST(CropScaleConverterTest, AnAreaOnWholePixelsComesOutAsTheWeightedPathMakesIt) {
  const Image frame = busyPicture(64, 48);
  const AreaInMovie rows[] = {
      {{0, 0, 64, 48}, 64, 48},    // the whole frame
      {{8, 4, 32, 24}, 32, 24},    // inside it
      {{32, 24, 32, 24}, 32, 24},  // up to its far corner
      {{0, 24, 32, 24}, 32, 24},   // along its left and bottom edges
  };
  for (const AreaInMovie& row : rows) {
    SCOPED_TRACE(testing::Message() << "source " << row.source.x << ", " << row.source.y);
    CropScaleConverter converter(row.width, row.height);
    const auto plain = convert(converter, frame, row.source, row.width, row.height);
    const Rect sliver{row.source.x + 1e-9, row.source.y + 1e-9, row.source.width,
                      row.source.height};
    const auto weighted = convert(converter, frame, sliver, row.width, row.height);
    EXPECT_EQ(plain.y, weighted.y);
    EXPECT_EQ(plain.cb, weighted.cb);
    EXPECT_EQ(plain.cr, weighted.cr);
  }
}

// A frame shared out in bands of rows, each converted on its own thread, comes out byte for
// byte as one converter makes it, whatever the number of bands, the crop or the scale.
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
    const auto want = convert(whole, frame, source, kWidth, kHeight);
    for (const int bands : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE(testing::Message()
                   << "source " << source.x << ", " << source.y << ", " << source.width << " x "
                   << source.height << " in " << bands << " bands");
      BandedConverter banded(kWidth, kHeight, bands);
      Converted got{std::vector<std::uint8_t>(want.y.size()),
                    std::vector<std::uint8_t>(want.cb.size()),
                    std::vector<std::uint8_t>(want.cr.size())};
      const YuvPlanes planes{.y = got.y.data(),
                             .yStride = kWidth,
                             .cb = got.cb.data(),
                             .cbStride = kWidth / 2,
                             .cr = got.cr.data(),
                             .crStride = kWidth / 2};
      // Twice, so a converter that kept anything of the frame before would show it.
      banded.convert(other, {3, 3, 40, 70}, planes);
      banded.convert(frame, source, planes);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.cb, want.cb);
      EXPECT_EQ(got.cr, want.cr);
    }
  }
}

}  // namespace
}  // namespace moxel::sim
