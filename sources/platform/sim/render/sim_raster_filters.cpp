// The blur averages blocks down first and runs three box passes each way on the small picture;
// the shrink weighs every source pixel by the share of the output pixel it covers.
#include "platform/sim/render/sim_raster_filters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace moxel::sim {
namespace {

// Three box blurs in a row come close to a Gaussian of deviation `sigma`: the box radius that
// makes their combined variance match.
int boxRadius(double sigma) {
  const double width = std::sqrt(4 * sigma * sigma + 1);
  return std::max(0, int(std::lround((width - 1) / 2)));
}

// Blurs `bytesPerPixel` independent channels of a picture in place, three box passes each way,
// with transparent pixels assumed beyond the edges. Columns are blurred a row at a time, with
// one running sum per column, so every pass walks memory in order.
void boxBlur(std::uint8_t* data, int width, int height, int stride, int bytesPerPixel, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const int window = 2 * radius + 1;
  // value = sum / window, as a multiplication in 24-bit fixed point.
  const std::uint64_t reciprocal = ((std::uint64_t(1) << 24) + window / 2) / window;
  const auto average = [reciprocal](std::uint32_t sum) {
    return std::uint8_t((sum * reciprocal + (std::uint64_t(1) << 23)) >> 24);
  };
  const int rowBytes = width * bytesPerPixel;
  // Each row is copied between radius + 1 clear pixels on either side, so the running sums
  // need no test at the edges: pixel x of the row is padded pixel x + radius + 1.
  const int bpp = bytesPerPixel;
  std::vector<std::uint8_t> line(std::size_t(width + 2 * radius + 2) * bpp, 0);
  std::uint8_t* const padded = line.data() + std::size_t(radius + 1) * bpp;
  std::array<std::uint32_t, 4> runs{};
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = data + std::size_t(y) * stride;
      std::copy(row, row + rowBytes, padded);
      // The window of x is [x - radius, x + radius].
      runs.fill(0);
      for (int i = -radius; i < radius; ++i) {
        for (int c = 0; c < bpp; ++c) runs[std::size_t(c)] += padded[i * bpp + c];
      }
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* entering = padded + (x + radius) * bpp;
        const std::uint8_t* leaving = padded + (x - radius) * bpp;
        for (int c = 0; c < bpp; ++c) {
          runs[std::size_t(c)] += entering[c];
          row[x * bpp + c] = average(runs[std::size_t(c)]);
          runs[std::size_t(c)] -= leaving[c];
        }
      }
    }
  }
  std::vector<std::uint8_t> source(std::size_t(rowBytes) * height);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(rowBytes));
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = data + std::size_t(y) * stride;
      std::copy(row, row + rowBytes, source.begin() + std::ptrdiff_t(y) * rowBytes);
    }
    const auto sourceRow = [&](int y) { return source.data() + std::size_t(y) * rowBytes; };
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
      const std::uint8_t* row = sourceRow(y);
      for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] += row[i];
    }
    for (int y = 0; y < height; ++y) {
      if (y + radius < height) {
        const std::uint8_t* entering = sourceRow(y + radius);
        for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] += entering[i];
      }
      if (y - radius - 1 >= 0) {
        const std::uint8_t* leaving = sourceRow(y - radius - 1);
        for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] -= leaving[i];
      }
      std::uint8_t* row = data + std::size_t(y) * stride;
      for (int i = 0; i < rowBytes; ++i) row[i] = average(sums[std::size_t(i)]);
    }
  }
}

// The shrink by a whole power of two each way, where every output pixel is the mean of its
// own block: in integers, which give what the weighted sums below give, since their weights
// are then exact.
Image shrinkByPowerOfTwo(const Image& source, int factor) {
  const int width = source.width() / factor, height = source.height() / factor;
  const int shift = 2 * std::countr_zero(unsigned(factor));
  std::vector<std::uint32_t> sums(std::size_t(width) * 4);
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int row = 0; row < factor; ++row) {
      const std::uint32_t* line =
          source.pixels() + std::size_t(y * factor + row) * std::size_t(source.width());
      for (int x = 0; x < width; ++x) {
        std::uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (int i = 0; i < factor; ++i) {
          const std::uint32_t p = line[x * factor + i];
          c0 += p & 0xff;
          c1 += (p >> 8) & 0xff;
          c2 += (p >> 16) & 0xff;
          c3 += p >> 24;
        }
        std::uint32_t* cell = sums.data() + std::size_t(x) * 4;
        cell[0] += c0, cell[1] += c1, cell[2] += c2, cell[3] += c3;
      }
    }
    const std::uint32_t half = (1u << shift) >> 1;
    std::uint32_t* target = out.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t* cell = sums.data() + std::size_t(x) * 4;
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) word |= ((cell[c] + half) >> shift) << (8 * c);
      target[x] = word;
    }
  }
  return Image(width, height, std::move(out));
}

}  // namespace

Blurred blurDown(cairo_surface_t* source, std::optional<Color> tint, double sigma) {
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  const int stride = cairo_image_surface_get_stride(source);
  const unsigned char* pixels = cairo_image_surface_get_data(source);

  Blurred blurred;
  // Keep at least two blurred pixels of deviation, so the steps stay invisible.
  blurred.factor = std::clamp(int(sigma / 2), 1, 8);
  const int radius = boxRadius(sigma / blurred.factor);
  blurred.pad = 3 * radius + 1;
  const int f = blurred.factor, pad = blurred.pad;
  const int lowWidth = (width + f - 1) / f + 2 * pad;
  const int lowHeight = (height + f - 1) / f + 2 * pad;
  const int channels = tint ? 1 : 4;

  // Each blurred pixel averages its f × f block; parts of a block past the edge are clear.
  // Channel c is the byte at bit 8c of a pixel word, whatever order memory keeps them in.
  std::vector<std::uint32_t> sums(std::size_t(lowWidth) * lowHeight * channels, 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
    std::uint32_t* cell = sums.data() + (std::size_t(y / f + pad) * lowWidth + pad) * channels;
    for (int x = 0; x < width; cell += channels) {
      const int end = std::min(width, x + f);
      if (tint) {
        std::uint32_t alpha = 0;
        for (; x < end; ++x) alpha += row[x] >> 24;
        cell[0] += alpha;
        continue;
      }
      std::uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
      for (; x < end; ++x) {
        c0 += row[x] & 0xff;
        c1 += (row[x] >> 8) & 0xff;
        c2 += (row[x] >> 16) & 0xff;
        c3 += row[x] >> 24;
      }
      cell[0] += c0, cell[1] += c1, cell[2] += c2, cell[3] += c3;
    }
  }
  const std::uint32_t area = std::uint32_t(f * f);
  std::vector<std::uint8_t> low(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) low[i] = std::uint8_t((sums[i] + area / 2) / area);
  boxBlur(low.data(), lowWidth, lowHeight, lowWidth * channels, channels, radius);

  blurred.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lowWidth, lowHeight));
  cairo_surface_flush(blurred.surface.get());
  unsigned char* out = cairo_image_surface_get_data(blurred.surface.get());
  const int outStride = cairo_image_surface_get_stride(blurred.surface.get());
  // The tint at each of the 256 coverages, premultiplied.
  std::array<std::uint32_t, 256> tinted{};
  if (tint) {
    for (int coverage = 0; coverage < 256; ++coverage) {
      const double a = coverage / 255.0 * std::clamp(tint->alpha, 0.0, 1.0);
      const auto channel = [a](double component) {
        return std::uint32_t(std::lround(std::clamp(component, 0.0, 1.0) * a * 255));
      };
      tinted[std::size_t(coverage)] = std::uint32_t(std::lround(a * 255)) << 24 |
                                      channel(tint->red) << 16 | channel(tint->green) << 8 |
                                      channel(tint->blue);
    }
  }
  for (int y = 0; y < lowHeight; ++y) {
    const std::uint8_t* cells = low.data() + std::size_t(y) * lowWidth * channels;
    auto* row = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * outStride);
    for (int x = 0; x < lowWidth; ++x) {
      if (tint) {
        row[x] = tinted[cells[x]];
        continue;
      }
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) word |= std::uint32_t(cells[x * 4 + c]) << (8 * c);
      row[x] = word;
    }
  }
  cairo_surface_mark_dirty(blurred.surface.get());
  return blurred;
}

cairo_pattern_t* blurredPattern(const Blurred& blurred, double x, double y) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(blurred.surface.get());
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, blurred.pad, blurred.pad);
  cairo_matrix_scale(&m, 1.0 / blurred.factor, 1.0 / blurred.factor);
  cairo_matrix_translate(&m, -x, -y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  return pattern;
}

Image shrink(const Image& source, int width, int height) {
  const int sourceWidth = source.width(), sourceHeight = source.height();
  if (width == sourceWidth && height == sourceHeight) return source;
  if (width > 0 && height > 0 && sourceWidth % width == 0 && sourceWidth / width > 1 &&
      sourceHeight == height * (sourceWidth / width) &&
      std::has_single_bit(unsigned(sourceWidth / width))) {
    return shrinkByPowerOfTwo(source, sourceWidth / width);
  }
  // The source pixels one output pixel covers along an axis, with their weights summing to 1.
  struct Span {
    int first = 0;
    std::vector<float> weights;
  };
  const auto spans = [](int from, int to) {
    std::vector<Span> out(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
      const double a = i * step, b = std::min(double(from), (i + 1) * step);
      Span& span = out[std::size_t(i)];
      span.first = int(std::floor(a));
      const int last = std::min(from, int(std::ceil(b)));
      for (int s = span.first; s < last; ++s) {
        span.weights.push_back(float((std::min(b, s + 1.0) - std::max(a, double(s))) / step));
      }
    }
    return out;
  };
  const std::vector<Span> columns = spans(sourceWidth, width);
  const std::vector<Span> rows = spans(sourceHeight, height);

  std::vector<float> across(std::size_t(width) * 4);  // one source row, shrunk across
  std::vector<float> sum(std::size_t(width) * 4);
  int acrossRow = -1;
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Span& rowSpan = rows[std::size_t(y)];
    for (std::size_t r = 0; r < rowSpan.weights.size(); ++r) {
      const int sourceRow = rowSpan.first + int(r);
      // Neighbouring output rows share the source row on their boundary.
      if (sourceRow != acrossRow) {
        const std::uint32_t* line = source.pixels() + std::size_t(sourceRow) * sourceWidth;
        for (int x = 0; x < width; ++x) {
          const Span& span = columns[std::size_t(x)];
          float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
          for (std::size_t i = 0; i < span.weights.size(); ++i) {
            const std::uint32_t p = line[span.first + int(i)];
            const float w = span.weights[i];
            c0 += w * float(p & 0xff);
            c1 += w * float((p >> 8) & 0xff);
            c2 += w * float((p >> 16) & 0xff);
            c3 += w * float(p >> 24);
          }
          float* cell = across.data() + std::size_t(x) * 4;
          cell[0] = c0, cell[1] = c1, cell[2] = c2, cell[3] = c3;
        }
        acrossRow = sourceRow;
      }
      const float w = rowSpan.weights[r];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += w * across[i];
    }
    std::uint32_t* target = out.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const float* cell = sum.data() + std::size_t(x) * 4;
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) {
        word |= std::uint32_t(std::clamp(std::lround(cell[c]), 0L, 255L)) << (8 * c);
      }
      target[x] = word;
    }
  }
  return Image(width, height, std::move(out));
}

}  // namespace moxel::sim
