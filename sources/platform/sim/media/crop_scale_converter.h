// The recorder's own crop, scale and colour conversion. While the view zooms and follows the
// pointer, the recorded area lies at fractions of a pixel; a scaler that takes only whole-pixel
// source rectangles would round it and make the picture jump by up to a pixel from frame to
// frame. This one resamples from the exact fractional rectangle, so an edge moves by exactly as
// much as the area did, and writes 4:2:0 BT.709 video-range YUV straight into the encoder's
// planes. Its buffers are made once per movie size and reused for every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"

namespace moxel::sim {

struct YuvPlanes {
  std::uint8_t* y = nullptr;
  int yStride = 0;
  std::uint8_t* cb = nullptr;
  int cbStride = 0;
  std::uint8_t* cr = nullptr;
  int crStride = 0;
};

class CropScaleConverter {
 public:
  // Weights are fixed point with this many fractional bits.
  static constexpr int weightBits = 14;
  // Resampled colour keeps this many bits below the 8 of a channel until it is converted.
  static constexpr int fractionBits = 6;

  // `width` and `height` are the movie's, both even.
  CropScaleConverter(int width, int height);

  // Resamples `source` (pixels from the frame's top-left corner, fractions allowed) of the
  // opaque picture `frame` to the movie's size and converts it into `planes`. Past the
  // frame's edge the edge pixels stand in.
  void convert(const Image& frame, Rect source, const YuvPlanes& planes) {
    convertRows(frame, source, planes, 0, height_);
  }
  // The same for the movie's rows [firstRow, endRow) alone, both even: each row comes out as the
  // whole conversion makes it, so converters that share a frame in bands, each on its own
  // thread, write the same planes as one.
  void convertRows(const Image& frame, Rect source, const YuvPlanes& planes, int firstRow,
                   int endRow);

 private:
  // The source pixels one output column (or row) is made of and their weights.
  struct Taps {
    int first = 0;
    int count = 0;
    int weights = 0;  // index of the first weight in `weights_`
  };
  // The taps of outputs [first, end) of `outputs`.
  static void plan(double origin, double extent, int outputs, int inputs, int first, int end,
                   std::vector<Taps>& taps, std::vector<std::int32_t>& weights);
  // How a source row is scaled across: each output pixel one source pixel in order (the whole,
  // unzoomed display), each made of two neighbours (zoomed in), or of as many as it takes.
  enum class Across { oneToOne, twoTaps, general };
  // Scales across the source rows that rows_[first, end) need and converts those rows.
  void convertChunk(const Image& frame, const YuvPlanes& planes, int firstRow, int first, int end,
                    Across across);

  int width_;
  int height_;
  std::vector<Taps> columns_;
  std::vector<Taps> rows_;
  std::vector<std::int32_t> columnWeights_;
  std::vector<std::int32_t> rowWeights_;
  // The columns as pairs of neighbours, when no column needs more than two source pixels.
  std::vector<std::int32_t> columnIndex_, columnW0_, columnW1_;
  // Source rows scaled across, per channel, `fractionBits` below the channel's 8 bits: only
  // those a few output rows need at a time, so the buffer stays small whatever the crop.
  std::vector<std::uint16_t> across_;
  // One output row pair per channel at full resolution, for the 2 × 2 chroma average.
  std::vector<std::uint16_t> red_, green_, blue_;
  std::vector<std::int32_t> cbShares_, crShares_;
};

}  // namespace moxel::sim
