// The helpers wait for a new generation of work, convert their band and count down; the caller
// converts the first band meanwhile and waits for the count to reach nothing, so a frame's
// pixels and planes are only touched while its convert call runs.
#include "platform/sim/media/banded_converter.h"

#include <algorithm>

namespace moxel::sim {

BandedConverter::BandedConverter(int width, int height, int bands) {
  const int count = std::clamp(bands, 1, std::max(1, height / 2));
  bands_.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    // Even boundaries, so a pair of rows that shares its chroma stays in one band.
    const int first = (height / 2) * i / count * 2;
    const int end = (height / 2) * (i + 1) / count * 2;
    bands_.push_back({CropScaleConverter(width, height), first, end});
  }
  for (std::size_t i = 1; i < bands_.size(); ++i) helpers_.emplace_back([this, i] { help(i); });
}

BandedConverter::~BandedConverter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

void BandedConverter::convert(const Image& frame, Rect source, const YuvPlanes& planes) {
  {
    std::lock_guard lock(mutex_);
    frame_ = &frame;
    source_ = source;
    planes_ = planes;
    pending_ = helpers_.size();
    ++generation_;
  }
  work_.notify_all();
  Band& own = bands_.front();
  own.converter.convertRows(frame, source, planes, own.firstRow, own.endRow);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
  frame_ = nullptr;
}

void BandedConverter::help(std::size_t band) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const Image& frame = *frame_;
    const Rect source = source_;
    const YuvPlanes planes = planes_;
    lock.unlock();
    Band& own = bands_[band];
    own.converter.convertRows(frame, source, planes, own.firstRow, own.endRow);
    lock.lock();
    if (--pending_ == 0) done_.notify_all();
  }
}

}  // namespace moxel::sim
