// Separable resampling with a tent filter: two taps per output pixel when scaling up (linear
// interpolation at the exact fractional position), widened to the scale when scaling down so
// that every source pixel counts. A few output rows at a time, the source rows they need are
// first scaled across into a small kept buffer, then down, and each pair of output rows is
// converted to YUV as soon as it is made, the chroma from the 2 × 2 average of the colour.
// Everything is integer arithmetic with enough bits below the channel's 8 that the result stays
// within one step of the exact conversion.
#include "platform/sim/media/crop_scale_converter.h"

#include <algorithm>
#include <cmath>

namespace moxel::sim {
namespace {

// BT.709 luma weights.
constexpr double kRed = 0.2126;
constexpr double kBlue = 0.0722;
constexpr double kGreen = 1 - kRed - kBlue;
// Video range: luma 16...235, chroma 16...240 around 128.
constexpr double kLumaRange = 219.0 / 255;
constexpr double kChromaRange = 224.0 / 255;
constexpr double kCbDivisor = 2 * (1 - kBlue);
constexpr double kCrDivisor = 2 * (1 - kRed);

// Luma coefficients carry this many bits; chroma ones as many, over a 2 × 2 sum.
constexpr int kCoefficientBits = 16;
constexpr int kChromaBits = 15;

constexpr std::int32_t fixed(double value, int bits) {
  return static_cast<std::int32_t>(value * (1 << bits) + (value < 0 ? -0.5 : 0.5));
}

constexpr std::int32_t kYr = fixed(kRed * kLumaRange, kCoefficientBits);
constexpr std::int32_t kYg = fixed(kGreen * kLumaRange, kCoefficientBits);
constexpr std::int32_t kYb = fixed(kBlue * kLumaRange, kCoefficientBits);
constexpr std::int32_t kCbR = fixed(-kRed / kCbDivisor * kChromaRange, kChromaBits);
constexpr std::int32_t kCbG = fixed(-kGreen / kCbDivisor * kChromaRange, kChromaBits);
constexpr std::int32_t kCbB = fixed((1 - kBlue) / kCbDivisor * kChromaRange, kChromaBits);
constexpr std::int32_t kCrR = fixed((1 - kRed) / kCrDivisor * kChromaRange, kChromaBits);
constexpr std::int32_t kCrG = fixed(-kGreen / kCrDivisor * kChromaRange, kChromaBits);
constexpr std::int32_t kCrB = fixed(-kBlue / kCrDivisor * kChromaRange, kChromaBits);

constexpr int kFraction = CropScaleConverter::fractionBits;
constexpr int kWeight = CropScaleConverter::weightBits;
// Output rows converted together; even, so chroma rows are never split.
constexpr int kChunkRows = 16;

// The tent filter's source taps for one output position: the pixels within `radius` of
// `center`, clamped to the picture, with their weights (summing to 1).
template <typename Emit>
void tent(double center, double radius, int inputs, Emit emit) {
  const int first = static_cast<int>(std::floor(center - radius)) + 1;
  const int last = static_cast<int>(std::ceil(center + radius)) - 1;
  double total = 0;
  for (int j = first; j <= last; ++j) total += std::max(0.0, 1 - std::abs(j - center) / radius);
  for (int j = first; j <= last; ++j) {
    const double w = std::max(0.0, 1 - std::abs(j - center) / radius);
    if (w > 0) emit(std::clamp(j, 0, inputs - 1), w / total);
  }
}

// The loops below run for every pixel of every frame; each is also built for AVX2, picked at
// load time where the processor has it. ThreadSanitizer's runtime starts only after those picks
// are made, and an instrumented pick calls into it before then, so a build for it makes each
// loop in its default version alone.
#if defined(__SANITIZE_THREAD__)
#define MOXEL_ALSO_FOR_AVX2
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOXEL_ALSO_FOR_AVX2
#endif
#endif
#ifndef MOXEL_ALSO_FOR_AVX2
#define MOXEL_ALSO_FOR_AVX2 [[gnu::target_clones("avx2", "default")]]
#endif
constexpr int kAcrossShift = kWeight - kFraction;
constexpr std::int32_t kAcrossHalf = 1 << (kAcrossShift - 1);
constexpr std::int32_t kDownHalf = 1 << (kWeight - 1);
constexpr int kLumaShift = kCoefficientBits + kFraction;
constexpr std::int32_t kLumaOffset = (16 << kLumaShift) + (1 << (kLumaShift - 1));
constexpr int kChromaShift = kChromaBits + kFraction + 2;
constexpr std::int32_t kChromaHalf = 1 << (kChromaShift - 1);

// One source row scaled across where every output pixel is made of two neighbours.
MOXEL_ALSO_FOR_AVX2 void acrossTwoTaps(const std::uint32_t* in, const std::int32_t* index,
                                       const std::int32_t* w0, const std::int32_t* w1, int width,
                                       std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = in[index[x]], q = in[index[x] + 1];
    const std::int32_t a = w0[x], c = w1[x];
    r[x] = static_cast<std::uint16_t>(
        (a * std::int32_t((p >> 16) & 0xFF) + c * std::int32_t((q >> 16) & 0xFF) + kAcrossHalf) >>
        kAcrossShift);
    g[x] = static_cast<std::uint16_t>(
        (a * std::int32_t((p >> 8) & 0xFF) + c * std::int32_t((q >> 8) & 0xFF) + kAcrossHalf) >>
        kAcrossShift);
    b[x] = static_cast<std::uint16_t>(
        (a * std::int32_t(p & 0xFF) + c * std::int32_t(q & 0xFF) + kAcrossHalf) >> kAcrossShift);
  }
}

// One source row taken as it is, where each output pixel is one source pixel: the plain,
// unzoomed recording of a whole display. The same values as two taps whose second weighs nothing.
MOXEL_ALSO_FOR_AVX2 void acrossOneToOne(const std::uint32_t* in, int width, std::uint16_t* r,
                                        std::uint16_t* g, std::uint16_t* b) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = in[x];
    r[x] = static_cast<std::uint16_t>(((p >> 16) & 0xFF) << kFraction);
    g[x] = static_cast<std::uint16_t>(((p >> 8) & 0xFF) << kFraction);
    b[x] = static_cast<std::uint16_t>((p & 0xFF) << kFraction);
  }
}

MOXEL_ALSO_FOR_AVX2 void downTwoTaps(const std::uint16_t* first, const std::uint16_t* second,
                                     std::int32_t w0, std::int32_t w1, int width,
                                     std::uint16_t* out) {
  for (int x = 0; x < width; ++x) {
    out[x] = static_cast<std::uint16_t>((w0 * first[x] + w1 * second[x] + kDownHalf) >> kWeight);
  }
}

// Resampled colour is 0...255 × 64 on every channel, so luma lies in 16...235 and chroma in
// 16...240 without clamping.
MOXEL_ALSO_FOR_AVX2 void lumaRow(const std::uint16_t* r, const std::uint16_t* g,
                                 const std::uint16_t* b, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    out[x] = static_cast<std::uint8_t>((kYr * r[x] + kYg * g[x] + kYb * b[x] + kLumaOffset) >>
                                       kLumaShift);
  }
}

// Chroma is linear in the colour, so each pixel's share is worked out first over both rows
// (contiguous, which vectorizes) and only the sums of neighbouring pairs are taken apart.
MOXEL_ALSO_FOR_AVX2 void chromaShares(const std::uint16_t* r0, const std::uint16_t* g0,
                                      const std::uint16_t* b0, const std::uint16_t* r1,
                                      const std::uint16_t* g1, const std::uint16_t* b1, int width,
                                      std::int32_t* cb, std::int32_t* cr) {
  for (int x = 0; x < width; ++x) {
    const std::int32_t r = r0[x] + r1[x], g = g0[x] + g1[x], b = b0[x] + b1[x];
    cb[x] = kCbR * r + kCbG * g + kCbB * b;
    cr[x] = kCrR * r + kCrG * g + kCrB * b;
  }
}

MOXEL_ALSO_FOR_AVX2 void chromaRow(const std::int32_t* cbShares, const std::int32_t* crShares,
                                   int halfWidth, std::uint8_t* cb, std::uint8_t* cr) {
  for (int x = 0; x < halfWidth; ++x) {
    cb[x] = static_cast<std::uint8_t>(
        128 + ((cbShares[2 * x] + cbShares[2 * x + 1] + kChromaHalf) >> kChromaShift));
    cr[x] = static_cast<std::uint8_t>(
        128 + ((crShares[2 * x] + crShares[2 * x + 1] + kChromaHalf) >> kChromaShift));
  }
}

}  // namespace

CropScaleConverter::CropScaleConverter(int width, int height) : width_(width), height_(height) {
  red_.resize(std::size_t(width) * 2);
  green_.resize(std::size_t(width) * 2);
  blue_.resize(std::size_t(width) * 2);
  cbShares_.resize(std::size_t(width));
  crShares_.resize(std::size_t(width));
}

void CropScaleConverter::plan(double origin, double extent, int outputs, int inputs, int first,
                              int end, std::vector<Taps>& taps,
                              std::vector<std::int32_t>& weights) {
  taps.clear();
  weights.clear();
  const double scale = extent / outputs;
  const double radius = std::max(1.0, scale);
  for (int i = first; i < end; ++i) {
    // Pixel centres map onto pixel centres.
    const double center = origin + (i + 0.5) * scale - 0.5;
    Taps t{0, 0, static_cast<int>(weights.size())};
    tent(center, radius, inputs, [&](int index, double w) {
      const auto fixedWeight = static_cast<std::int32_t>(std::lround(w * (1 << kWeight)));
      // Clamping puts several taps on the edge pixel; they merge into one.
      if (t.count > 0 && t.first + t.count - 1 == index) {
        weights.back() += fixedWeight;
        return;
      }
      if (t.count == 0) t.first = index;
      ++t.count;
      weights.push_back(fixedWeight);
    });
    if (t.count == 0) {
      t = {std::clamp(static_cast<int>(std::lround(center)), 0, inputs - 1), 1,
           static_cast<int>(weights.size())};
      weights.push_back(1 << kWeight);
    }
    // Rounding leaves the sum a little off 1; the largest weight takes the difference.
    std::int32_t sum = 0;
    auto largest = weights.begin() + t.weights;
    for (auto w = weights.begin() + t.weights; w != weights.end(); ++w) {
      sum += *w;
      if (*w > *largest) largest = w;
    }
    *largest += (1 << kWeight) - sum;
    taps.push_back(t);
  }
}

void CropScaleConverter::convertRows(const Image& frame, Rect source, const YuvPlanes& planes,
                                     int firstRow, int endRow) {
  plan(source.x, source.width, width_, frame.width(), 0, width_, columns_, columnWeights_);
  plan(source.y, source.height, height_, frame.height(), firstRow, endRow, rows_, rowWeights_);
  const std::size_t plane = std::size_t(width_);

  // Across: each source row the rows below need, scaled to the movie's width.
  Across across = Across::general;
  if (std::all_of(columns_.begin(), columns_.end(), [](const Taps& t) { return t.count <= 2; })) {
    across = frame.width() > 1 ? Across::twoTaps : Across::general;
  }
  bool oneToOne = columns_.front().first + width_ <= frame.width();
  for (int x = 0; x < width_ && oneToOne; ++x) {
    oneToOne = columns_[x].count == 1 && columns_[x].first == columns_.front().first + x;
  }
  if (oneToOne) across = Across::oneToOne;
  if (across == Across::twoTaps) {
    // Each column as its left neighbour and two weights; a single tap becomes a pair with the
    // second weight nothing, leaning left at the right edge so both stay inside the row.
    columnIndex_.resize(plane);
    columnW0_.resize(plane);
    columnW1_.resize(plane);
    for (int x = 0; x < width_; ++x) {
      const Taps& t = columns_[x];
      const std::int32_t* w = columnWeights_.data() + t.weights;
      if (t.count == 2) {
        columnIndex_[x] = t.first;
        columnW0_[x] = w[0];
        columnW1_[x] = w[1];
      } else if (t.first + 1 < frame.width()) {
        columnIndex_[x] = t.first;
        columnW0_[x] = 1 << kWeight;
        columnW1_[x] = 0;
      } else {
        columnIndex_[x] = std::max(0, t.first - 1);
        columnW0_[x] = t.first == 0 ? 1 << kWeight : 0;
        columnW1_[x] = t.first == 0 ? 0 : 1 << kWeight;
      }
    }
  }
  // A few output rows at a time: the source rows they need are scaled across into a buffer
  // that fits the processor's caches, instead of one for the whole crop.
  const int rows = endRow - firstRow;
  for (int first = 0; first < rows; first += kChunkRows) {
    convertChunk(frame, planes, firstRow, first, std::min(rows, first + kChunkRows), across);
  }
}

void CropScaleConverter::convertChunk(const Image& frame, const YuvPlanes& planes, int firstRow,
                                      int first, int end, Across across) {
  int top = rows_[first].first, bottom = rows_[first].first + rows_[first].count;
  for (int i = first; i < end; ++i) {
    top = std::min(top, rows_[i].first);
    bottom = std::max(bottom, rows_[i].first + rows_[i].count);
  }
  const std::size_t plane = std::size_t(width_);
  // Three channel rows per source row; grows to the largest chunk once and stays.
  const std::size_t needed = std::size_t(bottom - top) * 3 * plane;
  if (across_.size() < needed) across_.resize(needed);

  for (int row = top; row < bottom; ++row) {
    const std::uint32_t* in = frame.pixels() + std::size_t(row) * frame.width();
    std::uint16_t* r = across_.data() + std::size_t(row - top) * 3 * plane;
    std::uint16_t* g = r + plane;
    std::uint16_t* b = g + plane;
    if (across == Across::oneToOne) {
      acrossOneToOne(in + columns_.front().first, width_, r, g, b);
      continue;
    }
    if (across == Across::twoTaps) {
      acrossTwoTaps(in, columnIndex_.data(), columnW0_.data(), columnW1_.data(), width_, r, g, b);
      continue;
    }
    for (int x = 0; x < width_; ++x) {
      const Taps& t = columns_[x];
      const std::int32_t* w = columnWeights_.data() + t.weights;
      const std::uint32_t* p = in + t.first;
      std::int32_t sr = kAcrossHalf, sg = kAcrossHalf, sb = kAcrossHalf;
      for (int k = 0; k < t.count; ++k) {
        const std::uint32_t pixel = p[k];
        sr += w[k] * std::int32_t((pixel >> 16) & 0xFF);
        sg += w[k] * std::int32_t((pixel >> 8) & 0xFF);
        sb += w[k] * std::int32_t(pixel & 0xFF);
      }
      r[x] = static_cast<std::uint16_t>(sr >> kAcrossShift);
      g[x] = static_cast<std::uint16_t>(sg >> kAcrossShift);
      b[x] = static_cast<std::uint16_t>(sb >> kAcrossShift);
    }
  }

  // Down, two output rows at a time, each pair converted at once.
  for (int i = first; i < end; i += 2) {
    const int y = firstRow + i;
    // Each row's channels; a row made of one source row is that row as it was scaled across.
    const std::uint16_t* made[2][3] = {};
    for (int pair = 0; pair < 2; ++pair) {
      const Taps& t = rows_[i + pair];
      const std::int32_t* w = rowWeights_.data() + t.weights;
      std::uint16_t* outs[3] = {red_.data() + pair * plane, green_.data() + pair * plane,
                                blue_.data() + pair * plane};
      for (int channel = 0; channel < 3; ++channel) {
        std::uint16_t* out = outs[channel];
        made[pair][channel] = out;
        const std::uint16_t* from =
            across_.data() + (std::size_t(t.first - top) * 3 + channel) * plane;
        if (t.count == 1) {
          made[pair][channel] = from;
        } else if (t.count == 2) {
          downTwoTaps(from, from + 3 * plane, w[0], w[1], width_, out);
        } else {
          for (int x = 0; x < width_; ++x) {
            std::int32_t sum = kDownHalf;
            for (int k = 0; k < t.count; ++k) sum += w[k] * from[std::size_t(k) * 3 * plane + x];
            out[x] = static_cast<std::uint16_t>(sum >> kWeight);
          }
        }
      }
      lumaRow(made[pair][0], made[pair][1], made[pair][2], width_,
              planes.y + std::size_t(y + pair) * planes.yStride);
    }
    chromaShares(made[0][0], made[0][1], made[0][2], made[1][0], made[1][1], made[1][2], width_,
                 cbShares_.data(), crShares_.data());
    chromaRow(cbShares_.data(), crShares_.data(), width_ / 2,
              planes.cb + std::size_t(y / 2) * planes.cbStride,
              planes.cr + std::size_t(y / 2) * planes.crStride);
  }
}

}  // namespace moxel::sim
