// Deflating pieces apart and joining them. libdeflate compresses whole buffers and ends each
// with a final block, which would end the stream there; the joint clears that block's final
// bit, found by walking the piece's blocks the way an inflater does without writing anything,
// and appends an empty stored block so the next piece begins on a byte.
#include "platform/sim/render/zlib_pieces.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "platform/sim/render/huge_pages.h"
#include "platform/sim/render/zero_run_deflate.h"

namespace moxel::sim {
namespace {

// Reads a deflate stream's bits, lowest first; reading past the end gives zeros and is told
// by `overran`.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return bit_; }
  bool overran() const { return bit_ > bytes_.size() * 8; }

  std::uint32_t peek(int count) {
    // As many whole bytes as the buffer has room for, in one load, where the machine's byte
    // order is the stream's.
    if (std::endian::native == std::endian::little && buffered_ < count &&
        next_ + 8 <= bytes_.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes_.data() + next_, 8);
      buffer_ |= word << buffered_;
      const int taken = (63 - buffered_) / 8;
      next_ += std::size_t(taken);
      buffered_ += 8 * taken;
    }
    while (buffered_ < count) {
      const std::size_t at = next_++;
      buffer_ |= std::uint64_t(at < bytes_.size() ? bytes_[at] : 0) << buffered_;
      buffered_ += 8;
    }
    return std::uint32_t(buffer_ & ((std::uint64_t(1) << count) - 1));
  }
  // Only bits already peeked may be dropped.
  void drop(int count) {
    buffer_ >>= count;
    buffered_ -= count;
    bit_ += std::size_t(count);
  }
  std::uint32_t take(int count) {
    const std::uint32_t value = peek(count);
    drop(count);
    return value;
  }
  // Moves to the next byte boundary, then `bytes` further on.
  void skipToByte(std::size_t bytes) {
    bit_ = (bit_ + 7) / 8 * 8 + bytes * 8;
    next_ = bit_ / 8;
    buffer_ = 0;
    buffered_ = 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bit_ = 0;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;
  int buffered_ = 0;
};

constexpr int kZlibMaxCodeBits = 15;

// A canonical Huffman code. Codes of up to kFastBits bits are looked up in a table indexed by
// the next bits of the stream (small enough to stay in the first-level cache); longer ones are
// decoded a bit at a time from the counts, as they are rare. The tables are reused from block
// to block.
constexpr int kFastBits = 10;

class HuffmanTable {
 public:
  bool build(std::span<const std::uint8_t> lengths) {
    count_.fill(0);
    for (const std::uint8_t length : lengths) ++count_[length];
    count_[0] = 0;
    std::array<std::uint32_t, kZlibMaxCodeBits + 1> next{};
    std::array<int, kZlibMaxCodeBits + 1> offset{};
    std::uint32_t code = 0;
    int left = 1;
    for (int bits = 1; bits <= kZlibMaxCodeBits; ++bits) {
      left = 2 * left - count_[std::size_t(bits)];
      if (left < 0) return false;  // more codes than the lengths allow
      code = (code + std::uint32_t(count_[std::size_t(bits) - 1])) << 1;
      next[std::size_t(bits)] = code;
      if (bits > 1) {
        offset[std::size_t(bits)] = offset[std::size_t(bits) - 1] + count_[std::size_t(bits) - 1];
      }
    }
    symbols_.resize(lengths.size());
    fast_.fill(0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      const int bits = lengths[symbol];
      if (bits == 0) continue;
      symbols_[std::size_t(offset[std::size_t(bits)]++)] = std::uint16_t(symbol);
      const std::uint32_t c = next[std::size_t(bits)]++;
      if (bits > kFastBits) continue;
      std::uint32_t reversed = 0;
      for (int i = 0; i < bits; ++i) reversed |= ((c >> i) & 1) << (bits - 1 - i);
      for (std::uint32_t at = reversed; at < fast_.size(); at += 1u << bits) {
        fast_[at] = std::uint32_t(symbol) | std::uint32_t(bits) << 16;
      }
    }
    return true;
  }

  // The next symbol, or -1 when the bits start no code.
  int decode(BitReader& in) const {
    const std::uint32_t entry = fast_[in.peek(kZlibMaxCodeBits) & ((1u << kFastBits) - 1)];
    if (entry != 0) {
      in.drop(int(entry >> 16));
      return int(entry & 0xFFFF);
    }
    // Canonical decoding: the codes of each length follow those of the length before.
    const std::uint32_t bitsAhead = in.peek(kZlibMaxCodeBits);
    int code = 0, first = 0, index = 0;
    for (int bits = 1; bits <= kZlibMaxCodeBits; ++bits) {
      code |= int((bitsAhead >> (bits - 1)) & 1);
      const int count = count_[std::size_t(bits)];
      if (code - first < count) {
        in.drop(bits);
        return symbols_[std::size_t(index + code - first)];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<std::uint32_t, std::size_t(1) << kFastBits> fast_{};
  std::array<int, kZlibMaxCodeBits + 1> count_{};
  std::vector<std::uint16_t> symbols_;  // by code length, then symbol
};

constexpr std::array<std::uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Walks one block's symbols up to its end code.
bool skipSymbols(BitReader& in, const HuffmanTable& literals, const HuffmanTable& distances) {
  // Past the end the reader gives zeros, which may well decode; a cut stream ends there.
  while (!in.overran()) {
    const int symbol = literals.decode(in);
    if (symbol < 0 || symbol > 285) return false;
    if (symbol < 256) continue;
    if (symbol == 256) return true;
    in.take(kLengthExtraBits[std::size_t(symbol - 257)]);
    const int distance = distances.decode(in);
    if (distance < 0 || distance > 29) return false;
    if (distance >= 4) in.take(distance / 2 - 1);
  }
  return false;
}

bool readDynamicTables(BitReader& in, HuffmanTable& literals, HuffmanTable& distances) {
  const int literalCount = int(in.take(5)) + 257;
  const int distanceCount = int(in.take(5)) + 1;
  const int lengthCodeCount = int(in.take(4)) + 4;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> lengthCodeLengths{};
  for (int i = 0; i < lengthCodeCount; ++i)
    lengthCodeLengths[kOrder[std::size_t(i)]] = std::uint8_t(in.take(3));
  HuffmanTable lengthCodes;
  if (!lengthCodes.build(lengthCodeLengths)) return false;
  std::array<std::uint8_t, 286 + 30> lengths{};
  const int total = literalCount + distanceCount;
  for (int i = 0; i < total;) {
    const int symbol = lengthCodes.decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[std::size_t(i++)] = std::uint8_t(symbol);
      continue;
    }
    int repeat = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[std::size_t(i) - 1];
      repeat = 3 + int(in.take(2));
    } else if (symbol == 17) {
      repeat = 3 + int(in.take(3));
    } else {
      repeat = 11 + int(in.take(7));
    }
    if (i + repeat > total) return false;
    std::fill_n(lengths.begin() + i, repeat, value);
    i += repeat;
  }
  return literals.build(std::span(lengths).first(std::size_t(literalCount))) &&
         distances.build(
             std::span(lengths).subspan(std::size_t(literalCount), std::size_t(distanceCount)));
}

constexpr std::uint32_t kAdlerBase = 65521;

// Room for `more` bytes at the end of `out`, in huge pages when the room is new.
void reserveInHugePages(std::vector<std::uint8_t>& out, std::size_t more) {
  if (out.capacity() - out.size() >= more) return;
  std::vector<std::uint8_t> larger;
  larger.reserve(out.size() + more);
  adviseHugePages(larger.data(), larger.capacity());
  larger.insert(larger.end(), out.begin(), out.end());
  out = std::move(larger);
}

// Zero runs at least this long are coded apart from the compressor. A run is long enough for the
// compressor's window: what follows it would find little but zeros behind it anyway, so starting
// afresh after it costs only the next block's header.
constexpr std::size_t kZeroRunBytes = std::size_t(32) << 10;

struct Piece {
  // Not zeroed: deflate writes what is kept. In small pages, since a piece deflates to a small
  // part of its bound and only the pages written are ever touched.
  std::unique_ptr<std::uint8_t[]> buffer;
  std::span<std::uint8_t> deflated;
  std::uint32_t adler = 1;
  bool ok = false;
};

struct CompressorRelease {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// Turns the raw deflate stream of `size` bytes at `bytes` into one that the next can follow:
// its final block is no longer final and an empty stored block brings it to a byte. The room
// holds 6 bytes more. Returns the new size, or nothing when the stream cannot be walked.
std::optional<std::size_t> leaveOpen(std::uint8_t* bytes, std::size_t size) {
  const auto final = findFinalBlock(std::span(bytes, size));
  if (!final) return std::nullopt;
  bytes[final->headerBit / 8] &= std::uint8_t(~(1u << (final->headerBit % 8)));
  // An empty stored block: three zero header bits, zeros to the byte, then LEN 0 and NLEN.
  const std::size_t aligned = (final->endBit + 3 + 7) / 8;
  if (final->endBit % 8 != 0)
    bytes[final->endBit / 8] &= std::uint8_t((1u << (final->endBit % 8)) - 1);
  for (std::size_t byte = (final->endBit + 7) / 8; byte < aligned; ++byte) bytes[byte] = 0;
  const std::array<std::uint8_t, 4> lengths = {0x00, 0x00, 0xFF, 0xFF};
  std::copy(lengths.begin(), lengths.end(), bytes + aligned);
  return aligned + lengths.size();
}

// Deflates one piece; all but the last are left open for the next. Long runs of zeros are coded
// apart, each between the compressor's stretches before and after it.
bool deflatePiece(libdeflate_compressor* compressor, std::span<const std::uint8_t> input, bool last,
                  Piece& piece) {
  const std::vector<ZeroRun> runs = findZeroRuns(input, kZeroRunBytes);
  std::vector<ZeroRunBlock> blocks;
  blocks.reserve(runs.size());
  // Room for each stretch's bound and its joint, and each run's block.
  std::size_t room = 0;
  std::size_t stretchBegin = 0;
  for (const auto& run : runs) {
    blocks.emplace_back(input, run);
    room += libdeflate_deflate_compress_bound(compressor, run.begin - stretchBegin) + 6 +
            blocks.back().bound();
    stretchBegin = run.end;
  }
  room += libdeflate_deflate_compress_bound(compressor, input.size() - stretchBegin) + 6;
  piece.buffer.reset(new std::uint8_t[room]);
  std::uint8_t* const start = piece.buffer.get();
  std::uint8_t* at = start;
  // A stretch for the compressor, empty ones left out but for a piece with nothing else.
  const auto deflateStretch = [&](std::size_t begin, std::size_t end, bool final) {
    if (begin == end && !(final && runs.empty())) return true;
    const std::size_t left = room - std::size_t(at - start);
    const std::size_t size =
        libdeflate_deflate_compress(compressor, input.data() + begin, end - begin, at, left);
    if (size == 0) return false;
    if (final) {
      at += size;
      return true;
    }
    const auto open = leaveOpen(at, size);
    if (!open) return false;
    at += *open;
    return true;
  };
  stretchBegin = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!deflateStretch(stretchBegin, runs[i].begin, false)) return false;
    at = blocks[i].write(at, last && runs[i].end == input.size());
    stretchBegin = runs[i].end;
  }
  // A piece that ends in a run has been closed or left open by the run's block.
  if ((stretchBegin < input.size() || runs.empty()) &&
      !deflateStretch(stretchBegin, input.size(), last)) {
    return false;
  }
  piece.deflated = std::span(start, std::size_t(at - start));
  piece.adler = libdeflate_adler32(1, input.data(), input.size());
  return true;
}

}  // namespace

std::optional<FinalBlock> findFinalBlock(std::span<const std::uint8_t> stream) {
  BitReader in(stream);
  HuffmanTable literals;
  HuffmanTable distances;
  for (;;) {
    const std::size_t header = in.position();
    const bool final = in.take(1) == 1;
    const std::uint32_t type = in.take(2);
    if (type == 0) {
      in.skipToByte(0);
      const std::uint32_t length = in.take(16);
      const std::uint32_t check = in.take(16);
      if ((length ^ 0xFFFF) != check) return std::nullopt;
      in.skipToByte(length);
    } else if (type == 1) {
      std::array<std::uint8_t, 288> fixedLiterals{};
      std::fill_n(fixedLiterals.begin(), 144, 8);
      std::fill_n(fixedLiterals.begin() + 144, 112, 9);
      std::fill_n(fixedLiterals.begin() + 256, 24, 7);
      std::fill_n(fixedLiterals.begin() + 280, 8, 8);
      std::array<std::uint8_t, 30> fixedDistances{};
      fixedDistances.fill(5);
      if (!literals.build(fixedLiterals) || !distances.build(fixedDistances)) return std::nullopt;
      if (!skipSymbols(in, literals, distances)) return std::nullopt;
    } else if (type == 2) {
      if (!readDynamicTables(in, literals, distances)) return std::nullopt;
      if (!skipSymbols(in, literals, distances)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (in.overran()) return std::nullopt;
    if (final) return FinalBlock{header, in.position()};
  }
}

std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
  const std::uint64_t base = kAdlerBase;
  const std::uint64_t remainder = secondLength % base;
  std::uint64_t sum1 = first & 0xFFFF;
  std::uint64_t sum2 = (remainder * sum1) % base;
  sum1 += (second & 0xFFFF) + base - 1;
  sum2 += ((first >> 16) & 0xFFFF) + ((second >> 16) & 0xFFFF) + base - remainder;
  sum1 %= base;
  sum2 %= base;
  return std::uint32_t(sum1 | (sum2 << 16));
}

bool zlibCompressInPieces(std::span<const std::uint8_t> data,
                          std::span<const std::size_t> pieceEnds, int level, unsigned threads,
                          const std::function<void(std::size_t piece)>& prepare,
                          std::vector<std::uint8_t>& out) {
  const std::size_t count = pieceEnds.size();
  if (count == 0 || pieceEnds.back() != data.size()) return false;
  std::vector<Piece> pieces(count);
  std::atomic<std::size_t> nextPiece{0};
  const auto work = [&] {
    std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
        libdeflate_alloc_compressor(level));
    for (std::size_t i; (i = nextPiece.fetch_add(1)) < count;) {
      if (!compressor) continue;
      const std::size_t begin = i == 0 ? 0 : pieceEnds[i - 1];
      try {
        if (prepare) prepare(i);
        pieces[i].ok = deflatePiece(compressor.get(), data.subspan(begin, pieceEnds[i] - begin),
                                    i + 1 == count, pieces[i]);
      } catch (const std::bad_alloc&) {
        pieces[i].ok = false;
      }
    }
  };
  std::vector<std::thread> helpers;
  const unsigned helperCount = unsigned(std::min<std::size_t>(std::max(threads, 1u), count)) - 1;
  for (unsigned i = 0; i < helperCount; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::exception&) {
      break;  // fewer threads, the same bytes
    }
  }
  work();
  for (auto& helper : helpers) helper.join();

  std::size_t total = 2 + 4;
  std::uint32_t adler = 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (!pieces[i].ok) return false;
    total += pieces[i].deflated.size();
    const std::size_t length = pieceEnds[i] - (i == 0 ? 0 : pieceEnds[i - 1]);
    adler = adler32Combine(adler, pieces[i].adler, length);
  }
  reserveInHugePages(out, total);
  // Deflate with a 32 KiB window; the header's check bits make it a multiple of 31.
  out.insert(out.end(), {0x78, 0x5E});
  for (const auto& piece : pieces)
    out.insert(out.end(), piece.deflated.begin(), piece.deflated.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(adler >> shift));
  return true;
}

}  // namespace moxel::sim
