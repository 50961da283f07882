// The PNG writer. Each row gets the filter that leaves it the smallest sum of absolute
// differences, the choice libpng makes by default: flat screen rows want Up, photographs Avg or
// Paeth. Rows are converted and filtered by the thread that deflates their piece, so the whole
// file is made side by side.
#include "platform/sim/images/sim_png_writer.h"

#include <libdeflate.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim/images/huge_pages.h"
#include "platform/sim/images/literal_deflate.h"
#include "platform/sim/images/sim_pixel_rows.h"
#include "platform/sim/images/zlib_pieces.h"

namespace moxel::sim {
namespace {

// The level of the trial that tells a photograph from a screen, libpng's default.
constexpr int kTrialLevel = 6;
// Pieces of this many filtered bytes at least: the dictionary each piece starts without costs
// little at this size, and a screen gives every core a piece.
constexpr std::size_t kPieceBytes = std::size_t(2) << 20;
// The stream is cut into IDAT chunks of this many bytes, as Pillow cuts its own (libpng writes
// 8 KiB): a reader that takes in a chunk whole holds little, none comes near a reader's limit on
// a chunk's length (libpng's is 8,000,000 bytes for a stream longer than its picture's rows), and
// the 12 bytes that frame each chunk cost 0.02 per cent.
constexpr std::size_t kIdatChunkBytes = std::size_t(64) << 10;

// The cores this process may run on, which a pinned process has fewer of than the machine.
unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool isWhollyOpaque(const Image& image) {
  const std::uint32_t* p = image.pixels();
  const std::size_t count = std::size_t(image.width()) * image.height();
  // In blocks, so the loop over one block needs no test and runs wide.
  constexpr std::size_t kBlock = 1 << 16;
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = std::min(count, start + kBlock);
    std::uint32_t all = 0xFFFFFFFF;
    for (std::size_t i = start; i < end; ++i) all &= p[i];
    if ((all >> 24) != 0xFF) return false;
  }
  return true;
}

enum Filter : std::uint8_t { kSub = 1, kUp = 2, kAverage = 3 };

// The rows hold `bpp` zero bytes before their first pixel, so the left neighbour needs no test.
struct Rows {
  const std::uint8_t* row;
  const std::uint8_t* above;
  int bytes;
  int bpp;
};

// The sums of the row's bytes taken as signed after each filter, the measure libpng's default
// choice minimises, in one pass that writes nothing.
struct FilterSums {
  std::uint32_t up = 0;
  std::uint32_t sub = 0;
  std::uint32_t average = 0;
};

// A byte taken as signed, by its size: the smaller of it and its negation, in bytes, so the
// loops below run on whole vectors of bytes.
inline std::uint8_t magnitude(std::uint8_t v) {
  return std::min(v, std::uint8_t(-v));
}
// The floor of the mean of two bytes without leaving bytes.
inline std::uint8_t mean(std::uint8_t a, std::uint8_t b) {
  return std::uint8_t((a & b) + ((a ^ b) >> 1));
}

FilterSums filterSums(const Rows& r) {
  const std::uint8_t* x = r.row;
  const std::uint8_t* b = r.above;
  const std::uint8_t* a = r.row - r.bpp;
  FilterSums sums;
  // In blocks whose sums fit 16 bits (256 sizes of at most 128), so the adds stay narrow.
  constexpr int kBlock = 256;
  for (int start = 0; start < r.bytes; start += kBlock) {
    const int end = std::min(r.bytes, start + kBlock);
    std::uint16_t up = 0, sub = 0, average = 0;
    for (int i = start; i < end; ++i) {
      up = std::uint16_t(up + magnitude(std::uint8_t(x[i] - b[i])));
      sub = std::uint16_t(sub + magnitude(std::uint8_t(x[i] - a[i])));
      average = std::uint16_t(average + magnitude(std::uint8_t(x[i] - mean(a[i], b[i]))));
    }
    sums.up += up;
    sums.sub += sub;
    sums.average += average;
  }
  return sums;
}

template <Filter kFilter>
void filterRow(const Rows& r, std::uint8_t* out) {
  const std::uint8_t* x = r.row;
  const std::uint8_t* b = r.above;
  const std::uint8_t* a = r.row - r.bpp;
  for (int i = 0; i < r.bytes; ++i) {
    if constexpr (kFilter == kSub) out[i] = std::uint8_t(x[i] - a[i]);
    if constexpr (kFilter == kUp) out[i] = std::uint8_t(x[i] - b[i]);
    if constexpr (kFilter == kAverage) out[i] = std::uint8_t(x[i] - mean(a[i], b[i]));
  }
}

// Filters one row into `out` (its filter byte, then the filtered bytes). Up, Sub and Average
// between them come within a per cent of trying every filter, at half the cost.
void filterBest(const Rows& r, std::uint8_t* out) {
  const FilterSums sums = filterSums(r);
  if (sums.up <= sums.sub && sums.up <= sums.average) {
    out[0] = kUp;
    filterRow<kUp>(r, out + 1);
  } else if (sums.sub <= sums.average) {
    out[0] = kSub;
    filterRow<kSub>(r, out + 1);
  } else {
    out[0] = kAverage;
    filterRow<kAverage>(r, out + 1);
  }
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
  std::span<std::uint8_t> filtered() const { return filtered_; }

  void filterRows(int firstRow, int endRow) const {
    const int bytes = int(rowBytes());
    // Two converted rows in turn, each after bpp zero bytes; the first image row's row above
    // is all zeros.
    std::vector<std::uint8_t> rows(2 * (rowBytes() + std::size_t(bpp())), 0);
    std::uint8_t* above = rows.data() + bpp();
    std::uint8_t* row = above + rowBytes() + std::size_t(bpp());
    if (firstRow > 0) convert(firstRow - 1, above);
    for (int y = firstRow; y < endRow; ++y) {
      std::uint8_t* out = filtered_.data() + std::size_t(y) * (rowBytes() + 1);
      // A row of pixels that repeats the one above, as most rows of a flat screen do, filters
      // to zeros under Up and needs no conversion: the converted row above stands for it.
      if (y > 0 &&
          std::memcmp(pixelRow(y), pixelRow(y - 1), std::size_t(image_.width()) * 4) == 0) {
        out[0] = kUp;
        std::memset(out + 1, 0, rowBytes());
        continue;
      }
      convert(y, row);
      filterBest(Rows{row, above, bytes, bpp()}, out);
      std::swap(row, above);
    }
  }

 private:
  const std::uint32_t* pixelRow(int y) const {
    return image_.pixels() + std::size_t(y) * std::size_t(image_.width());
  }

  void convert(int y, std::uint8_t* to) const {
    const std::uint32_t* from = pixelRow(y);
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

struct PngCompressorRelease {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// Whether deflate's matches make the picture much smaller than its bytes coded alone, judged
// on three bands of rows across it: so for screens, which repeat themselves, and not for
// photographs, which do not. A filtered row that repeats what lies above or beside it is zeros:
// when most bytes of the bands are, as on every screen, matches pay without trying; otherwise
// the bands are deflated to see. The bands are filtered into their places, as they will be
// again.
bool matchesPay(const PieceFilter& filter, std::size_t filteredSize) {
  constexpr std::size_t kBandBytes = std::size_t(64) << 10;
  // A small picture is deflated in a moment either way.
  if (filteredSize < 8 * kBandBytes) return true;
  const std::size_t stride = filter.rowBytes() + 1;
  const int rows = int(filteredSize / stride);
  const int bandRows = int(std::max<std::size_t>(1, kBandBytes / stride));
  std::vector<std::span<const std::uint8_t>> bands;
  std::size_t zeros = 0, bytes = 0;
  for (const int quarter : {1, 2, 3}) {
    const int first = std::min(rows - bandRows, rows * quarter / 4);
    filter.filterRows(first, first + bandRows);
    bands.emplace_back(filter.filtered().data() + std::size_t(first) * stride,
                       std::size_t(bandRows) * stride);
    zeros += std::size_t(std::count(bands.back().begin(), bands.back().end(), std::uint8_t(0)));
    bytes += bands.back().size();
  }
  if (zeros * 2 > bytes) return true;
  std::unique_ptr<libdeflate_compressor, PngCompressorRelease> compressor(
      libdeflate_alloc_compressor(kTrialLevel));
  if (!compressor) return true;
  std::vector<std::uint8_t> scratch;
  std::size_t deflated = 0, literal = 0;
  for (const auto band : bands) {
    scratch.resize(libdeflate_deflate_compress_bound(compressor.get(), band.size()));
    deflated += libdeflate_deflate_compress(compressor.get(), band.data(), band.size(),
                                            scratch.data(), scratch.size());
    literal += literalSizeEstimate(band);
  }
  return deflated < literal * 9 / 10;
}

}  // namespace

std::uint8_t* PngWriterMemory::filteredRows(std::size_t size) {
  if (size > capacity_) {
    filteredRows_.reset();
    capacity_ = 0;
    filteredRows_ = hugePageBuffer(size);
    capacity_ = size;
  }
  return filteredRows_.get();
}

std::optional<Bytes> writePNG(const Image& image, std::uint32_t pixelsPerMetre,
                              PngWriterMemory* memory, unsigned workers) {
  if (image.isNull()) return std::nullopt;
  const bool opaque = isWhollyOpaque(image);
  try {
    const std::size_t stride = std::size_t(image.width()) * (opaque ? 3 : 4) + 1;
    const std::size_t filteredSize = stride * std::size_t(image.height());
    // Not zeroed: every byte is written by the piece that holds it.
    HugePageBuffer own;
    std::uint8_t* const filteredRows = memory && filteredSize <= PngWriterMemory::kLargestKept
                                           ? memory->filteredRows(filteredSize)
                                           : (own = hugePageBuffer(filteredSize)).get();
    const std::span<std::uint8_t> filtered(filteredRows, filteredSize);
    PieceFilter pieceFilter(image, opaque, filtered);

    // The pieces depend on the picture alone, never on the cores, so every machine writes the
    // same bytes; the cores only decide how many pieces are deflated at once.
    const unsigned cores = workers > 0 ? workers : usableCores();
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

    Bytes stream;
    if (!matchesPay(pieceFilter, filteredSize)) {
      pieceFilter.filterRows(0, image.height());
      zlibCompressLiterals(filtered, stream);
    } else if (!zlibCompressInPieces(
                   filtered, pieceEnds, cores,
                   [&](std::size_t piece) {
                     const int end =
                         piece + 1 < pieceRows.size() ? pieceRows[piece + 1] : image.height();
                     pieceFilter.filterRows(pieceRows[piece], end);
                   },
                   stream)) {
      return std::nullopt;
    }
    const std::size_t chunks = (stream.size() + kIdatChunkBytes - 1) / kIdatChunkBytes;
    out.reserve(out.size() + stream.size() + (chunks + 1) * 12);
    for (std::size_t at = 0; at < stream.size(); at += kIdatChunkBytes) {
      putChunk(out, "IDAT",
               std::span(stream).subspan(at, std::min(kIdatChunkBytes, stream.size() - at)));
    }
    putChunk(out, "IEND", {});
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace moxel::sim
