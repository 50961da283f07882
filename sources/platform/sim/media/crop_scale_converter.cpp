// Separable resampling with a tent filter: two taps per output pixel when scaling up (linear
// interpolation at the exact fractional position), widened to the scale when scaling down so
// that every source pixel counts. Rows are first scaled across into a kept buffer, then down,
// and each pair of output rows is converted to YUV as soon as it is made, the chroma from the
// 2 × 2 average of the colour. Everything is integer arithmetic with enough bits below the
// channel's 8 that the result stays within one step of the exact conversion.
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

std::uint8_t clampByte(std::int32_t value) {
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255));
}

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

}  // namespace

CropScaleConverter::CropScaleConverter(int width, int height) : width_(width), height_(height) {
  red_.resize(std::size_t(width) * 2);
  green_.resize(std::size_t(width) * 2);
  blue_.resize(std::size_t(width) * 2);
}

void CropScaleConverter::plan(double origin, double extent, int outputs, int inputs,
                              std::vector<Taps>& taps, std::vector<std::int32_t>& weights) {
  taps.clear();
  weights.clear();
  const double scale = extent / outputs;
  const double radius = std::max(1.0, scale);
  for (int i = 0; i < outputs; ++i) {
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

void CropScaleConverter::convert(const Image& frame, Rect source, const YuvPlanes& planes) {
  plan(source.x, source.width, width_, frame.width(), columns_, columnWeights_);
  plan(source.y, source.height, height_, frame.height(), rows_, rowWeights_);
  int top = rows_.front().first, bottom = rows_.front().first + rows_.front().count;
  for (const Taps& t : rows_) {
    top = std::min(top, t.first);
    bottom = std::max(bottom, t.first + t.count);
  }
  const std::size_t plane = std::size_t(width_);
  // Three channel rows per source row; grows to the largest crop once and stays.
  const std::size_t needed = std::size_t(bottom - top) * 3 * plane;
  if (across_.size() < needed) across_.resize(needed);

  // Across: each source row the rows below need, scaled to the movie's width.
  constexpr int acrossShift = kWeight - kFraction;
  for (int row = top; row < bottom; ++row) {
    const std::uint32_t* in = frame.pixels() + std::size_t(row) * frame.width();
    std::uint16_t* r = across_.data() + std::size_t(row - top) * 3 * plane;
    std::uint16_t* g = r + plane;
    std::uint16_t* b = g + plane;
    for (int x = 0; x < width_; ++x) {
      const Taps& t = columns_[x];
      const std::int32_t* w = columnWeights_.data() + t.weights;
      const std::uint32_t* p = in + t.first;
      std::int32_t sr = 0, sg = 0, sb = 0;
      for (int k = 0; k < t.count; ++k) {
        const std::uint32_t pixel = p[k];
        sr += w[k] * std::int32_t((pixel >> 16) & 0xFF);
        sg += w[k] * std::int32_t((pixel >> 8) & 0xFF);
        sb += w[k] * std::int32_t(pixel & 0xFF);
      }
      constexpr std::int32_t half = 1 << (acrossShift - 1);
      r[x] = static_cast<std::uint16_t>((sr + half) >> acrossShift);
      g[x] = static_cast<std::uint16_t>((sg + half) >> acrossShift);
      b[x] = static_cast<std::uint16_t>((sb + half) >> acrossShift);
    }
  }

  // Down, two output rows at a time, each pair converted at once.
  constexpr std::int32_t downHalf = 1 << (kWeight - 1);
  constexpr int lumaShift = kCoefficientBits + kFraction;
  constexpr std::int32_t lumaOffset = (16 << lumaShift) + (1 << (lumaShift - 1));
  constexpr int chromaShift = kChromaBits + kFraction + 2;
  constexpr std::int32_t chromaHalf = 1 << (chromaShift - 1);
  for (int y = 0; y < height_; y += 2) {
    for (int pair = 0; pair < 2; ++pair) {
      const Taps& t = rows_[y + pair];
      const std::int32_t* w = rowWeights_.data() + t.weights;
      std::uint16_t* outs[3] = {red_.data() + pair * plane, green_.data() + pair * plane,
                                blue_.data() + pair * plane};
      for (int channel = 0; channel < 3; ++channel) {
        std::uint16_t* out = outs[channel];
        const std::uint16_t* first =
            across_.data() + (std::size_t(t.first - top) * 3 + channel) * plane;
        if (t.count == 2) {
          const std::uint16_t* second = first + 3 * plane;
          const std::int32_t w0 = w[0], w1 = w[1];
          for (int x = 0; x < width_; ++x) {
            out[x] =
                static_cast<std::uint16_t>((w0 * first[x] + w1 * second[x] + downHalf) >> kWeight);
          }
          continue;
        }
        for (int x = 0; x < width_; ++x) {
          std::int32_t sum = downHalf;
          for (int k = 0; k < t.count; ++k) sum += w[k] * first[std::size_t(k) * 3 * plane + x];
          out[x] = static_cast<std::uint16_t>(sum >> kWeight);
        }
      }
      std::uint8_t* luma = planes.y + std::size_t(y + pair) * planes.yStride;
      const std::uint16_t* r = outs[0];
      const std::uint16_t* g = outs[1];
      const std::uint16_t* b = outs[2];
      for (int x = 0; x < width_; ++x) {
        luma[x] = clampByte((kYr * r[x] + kYg * g[x] + kYb * b[x] + lumaOffset) >> lumaShift);
      }
    }
    std::uint8_t* cb = planes.cb + std::size_t(y / 2) * planes.cbStride;
    std::uint8_t* cr = planes.cr + std::size_t(y / 2) * planes.crStride;
    const std::uint16_t *r0 = red_.data(), *r1 = r0 + plane;
    const std::uint16_t *g0 = green_.data(), *g1 = g0 + plane;
    const std::uint16_t *b0 = blue_.data(), *b1 = b0 + plane;
    for (int x = 0; x < width_ / 2; ++x) {
      const int a = 2 * x;
      const std::int32_t r = r0[a] + r0[a + 1] + r1[a] + r1[a + 1];
      const std::int32_t g = g0[a] + g0[a + 1] + g1[a] + g1[a + 1];
      const std::int32_t b = b0[a] + b0[a + 1] + b1[a] + b1[a + 1];
      cb[x] = clampByte(128 + ((kCbR * r + kCbG * g + kCbB * b + chromaHalf) >> chromaShift));
      cr[x] = clampByte(128 + ((kCrR * r + kCrG * g + kCrB * b + chromaHalf) >> chromaShift));
    }
  }
}

}  // namespace moxel::sim
