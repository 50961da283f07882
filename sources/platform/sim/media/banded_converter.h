// The recorder's crop, scale and colour conversion of one frame shared out in bands of rows,
// each converted on a thread of its own, so that a display-sized frame is converted in a
// fraction of the time one thread takes. Every band converter makes its rows exactly as a
// whole conversion does, so the planes come out the same whatever the number of bands.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/sim/media/crop_scale_converter.h"

namespace moxel::sim {

class BandedConverter {
 public:
  // `width` and `height` are the movie's, both even; `bands` at least 1, the calling thread
  // converting the first band itself.
  BandedConverter(int width, int height, int bands);
  ~BandedConverter();
  BandedConverter(const BandedConverter&) = delete;
  BandedConverter& operator=(const BandedConverter&) = delete;

  // As CropScaleConverter::convert; returns once every band is written.
  void convert(const Image& frame, Rect source, const YuvPlanes& planes);

 private:
  struct Band {
    CropScaleConverter converter;
    int firstRow = 0;
    int endRow = 0;
  };
  void help(std::size_t band);

  std::vector<Band> bands_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  // The frame being converted, valid while `pending_` helpers still work on it.
  const Image* frame_ = nullptr;
  Rect source_;
  YuvPlanes planes_;
  std::uint64_t generation_ = 0;
  std::size_t pending_ = 0;
  bool stopping_ = false;
};

}  // namespace moxel::sim
