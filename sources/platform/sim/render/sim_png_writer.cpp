// The PNG writer. Each row gets the filter that leaves it the smallest sum of absolute
// differences, the choice libpng makes by default: flat screen rows want Up, photographs Avg or
// Paeth. Rows are converted and filtered by the thread that deflates their piece, so the whole
// file is made side by side.
#include "platform/sim/render/sim_png_writer.h"

#include <libdeflate.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim/render/sim_pixel_rows.h"
#include "platform/sim/render/zlib_pieces.h"

namespace moxel::sim {
namespace {

// Deflate's level 2 keeps within a few per cent of libpng's default size on screens and
// photographs at the speed of its fastest level; see bench/png_bench.cpp.
constexpr int kDeflateLevel = 2;
// Pieces of this many filtered bytes at least: the dictionary each piece starts without costs
// little at this size, and a screen gives every core a piece.
constexpr std::size_t kPieceBytes = std::size_t(2) << 20;

// The cores this process may run on, which a pinned process has fewer of than the machine.
unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool isOpaque(const Image& image) {
  const std::uint32_t* p = image.pixels();
  const std::size_t count = std::size_t(image.width()) * image.height();
  std::uint32_t all = 0xFFFFFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    all &= p[i];
    if ((i & 0xFFFF) == 0xFFFF && (all >> 24) != 0xFF) return false;
  }
  return (all >> 24) == 0xFF;
}

enum Filter : std::uint8_t { kSub = 1, kUp = 2, kAverage = 3 };

// The rows hold `bpp` zero bytes before their first pixel, so the left neighbour needs no test.
struct Rows {
  const std::uint8_t* row;
  const std::uint8_t* above;
  int bytes;
  int bpp;
};

// Filters the row into `out` and returns the sum of its bytes taken as signed.
template <Filter kFilter>
std::uint32_t filterRow(const Rows& r, std::uint8_t* out) {
  const std::uint8_t* x = r.row;
  const std::uint8_t* b = r.above;
  const std::uint8_t* a = r.row - r.bpp;
  std::uint32_t sum = 0;
  for (int i = 0; i < r.bytes; ++i) {
    std::uint8_t v;
    if constexpr (kFilter == kSub) v = std::uint8_t(x[i] - a[i]);
    if constexpr (kFilter == kUp) v = std::uint8_t(x[i] - b[i]);
    if constexpr (kFilter == kAverage) v = std::uint8_t(x[i] - ((a[i] + b[i]) >> 1));
    out[i] = v;
    sum += std::uint32_t(std::abs(int(std::int8_t(v))));
  }
  return sum;
}

// Filters one row into `out` (its filter byte, then the filtered bytes). Up, Sub and Average
// between them come within a per cent of trying every filter, at half the cost.
void filterBest(const Rows& r, std::uint8_t* out, std::span<std::uint8_t> scratch) {
  out[0] = kUp;
  const std::uint32_t up = filterRow<kUp>(r, out + 1);
  if (up == 0) return;  // the row repeats the one above, as flat screens do
  std::uint8_t* sub = scratch.data();
  std::uint8_t* average = sub + r.bytes;
  const std::uint32_t subSum = filterRow<kSub>(r, sub);
  const std::uint32_t averageSum = filterRow<kAverage>(r, average);
  if (up <= subSum && up <= averageSum) return;
  out[0] = subSum <= averageSum ? kSub : kAverage;
  std::memcpy(out + 1, out[0] == kSub ? sub : average, std::size_t(r.bytes));
}

void putBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void putChunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  putBig32(out, std::uint32_t(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt));
}

std::array<std::uint8_t, 4> big32(std::uint32_t value) {
  return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
          std::uint8_t(value)};
}

// Row conversion and filtering of one piece of rows, on the thread that deflates it.
class PieceFilter {
 public:
  PieceFilter(const Image& image, bool opaque, std::span<std::uint8_t> filtered)
      : image_(image), opaque_(opaque), filtered_(filtered) {}

  int bpp() const { return opaque_ ? 3 : 4; }
  std::size_t rowBytes() const { return std::size_t(image_.width()) * std::size_t(bpp()); }

  void filterRows(int firstRow, int endRow) const {
    const int bytes = int(rowBytes());
    // Two converted rows in turn, each after bpp zero bytes; the first image row's row above
    // is all zeros.
    std::vector<std::uint8_t> rows(2 * (rowBytes() + std::size_t(bpp())), 0);
    std::vector<std::uint8_t> scratch(2 * rowBytes());
    std::uint8_t* above = rows.data() + bpp();
    std::uint8_t* row = above + rowBytes() + std::size_t(bpp());
    if (firstRow > 0) convert(firstRow - 1, above);
    for (int y = firstRow; y < endRow; ++y) {
      convert(y, row);
      filterBest(Rows{row, above, bytes, bpp()},
                 filtered_.data() + std::size_t(y) * (rowBytes() + 1), scratch);
      std::swap(row, above);
    }
  }

 private:
  void convert(int y, std::uint8_t* to) const {
    const std::uint32_t* from = image_.pixels() + std::size_t(y) * std::size_t(image_.width());
    if (opaque_) {
      rowToRGB(from, image_.width(), to);
    } else {
      rowToStraightRGBA(from, image_.width(), to);
    }
  }

  const Image& image_;
  bool opaque_;
  std::span<std::uint8_t> filtered_;
};

}  // namespace

std::optional<Bytes> writePNG(const Image& image, std::uint32_t pixelsPerMetre) {
  if (image.isNull()) return std::nullopt;
  const bool opaque = isOpaque(image);
  try {
    const std::size_t stride = std::size_t(image.width()) * (opaque ? 3 : 4) + 1;
    const std::size_t filteredSize = stride * std::size_t(image.height());
    // Not zeroed: every byte is written by the piece that holds it.
    const auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(filteredSize);
    PieceFilter pieceFilter(image, opaque, std::span(filtered.get(), filteredSize));

    const int rowsPerPiece = int(std::max<std::size_t>(1, kPieceBytes / stride));
    std::vector<int> pieceRows;  // each piece's first row
    std::vector<std::size_t> pieceEnds;
    for (int y = 0; y < image.height(); y += rowsPerPiece) {
      pieceRows.push_back(y);
      pieceEnds.push_back(std::size_t(std::min(image.height(), y + rowsPerPiece)) * stride);
    }
    Bytes out;
    putBig32(out, 0x89504E47);  // the signature: \x89 P N G \r \n \x1A \n
    putBig32(out, 0x0D0A1A0A);
    std::array<std::uint8_t, 13> header{};
    const auto width = big32(std::uint32_t(image.width()));
    const auto height = big32(std::uint32_t(image.height()));
    std::copy(width.begin(), width.end(), header.begin());
    std::copy(height.begin(), height.end(), header.begin() + 4);
    header[8] = 8;               // bits per sample
    header[9] = opaque ? 2 : 6;  // truecolour, with alpha when not opaque
    // Deflate, adaptive filters, no interlace: the zeros that follow.
    putChunk(out, "IHDR", header);
    std::array<std::uint8_t, 9> physical{};
    const auto ppm = big32(pixelsPerMetre);
    std::copy(ppm.begin(), ppm.end(), physical.begin());
    std::copy(ppm.begin(), ppm.end(), physical.begin() + 4);
    physical[8] = 1;  // the unit is the metre
    putChunk(out, "pHYs", physical);

    // The stream goes straight into its chunk, whose length is known once it is written.
    const std::size_t idatAt = out.size();
    putBig32(out, 0);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    if (!zlibCompressInPieces(
            std::span(filtered.get(), filteredSize), pieceEnds, kDeflateLevel, usableCores(),
            [&](std::size_t piece) {
              const int end = piece + 1 < pieceRows.size() ? pieceRows[piece + 1] : image.height();
              pieceFilter.filterRows(pieceRows[piece], end);
            },
            out)) {
      return std::nullopt;
    }
    const std::size_t streamSize = out.size() - idatAt - 8;
    // A chunk holds less than 2 GiB; no picture the desktop makes comes near.
    if (streamSize > 0x7FFFFFFF) return std::nullopt;
    const auto length = big32(std::uint32_t(streamSize));
    std::copy(length.begin(), length.end(), out.begin() + std::ptrdiff_t(idatAt));
    putBig32(out, libdeflate_crc32(0, out.data() + idatAt + 4, streamSize + 4));
    putChunk(out, "IEND", {});
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace moxel::sim
