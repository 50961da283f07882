// The parts of a deflate block the PNG writer codes itself, for what a general compressor would
// only search slowly (a photograph's literals, a screen's long runs of zeros): Huffman code
// lengths within deflate's limits, their canonical codes, a bit writer and a dynamic block's
// header.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace moxel::sim {

inline constexpr int kDeflateMaxCodeBits = 15;
inline constexpr int kDeflateEndOfBlock = 256;

// Huffman code lengths for `counts`, none longer than `limit`. Symbols that never occur get no
// code; when fewer than two occur, the first unused symbols get codes too, so the code is
// complete, as deflate's readers want of a literal code.
std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> counts, int limit);

// Canonical codes for `lengths`, bit-reversed for a stream written lowest bit first, each with
// its length in the bits above 16.
std::vector<std::uint32_t> canonicalCodes(std::span<const std::uint8_t> lengths);

// Writes a deflate stream's bits lowest first into memory the caller sized: up to 4 bytes past
// the last whole byte may be written before `finish`.
class DeflateBitWriter {
 public:
  explicit DeflateBitWriter(std::uint8_t* out) : out_(out) {}

  void put(std::uint32_t bits, int count) {
    buffer_ |= std::uint64_t(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      const auto word = std::uint32_t(buffer_);
      std::memcpy(out_, &word, 4);  // the stream is little-endian, as this machine is
      out_ += 4;
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }
  void putCode(std::uint32_t code) { put(code & 0xFFFF, int(code >> 16)); }
  // Ends a block that is not the last with an empty stored block, so what follows starts on a
  // byte, as a sync flush does.
  void putSync() {
    put(0, 3);  // not the last, stored
    alignToByte();
    put(0x0000, 16);
    put(0xFFFF, 16);
  }
  // Stored blocks of `data` as it is, for bytes that coding would not make smaller; the last one
  // ends the stream when `last`. Memory for storedBlocksSize(data.size()) more bytes is needed.
  void putStored(std::span<const std::uint8_t> data, bool last) {
    do {
      const std::size_t size = std::min(data.size(), kLargestStoredBlock);
      put(last && size == data.size() ? 1 : 0, 3);  // the final bit, then the type: stored
      finish();
      put(std::uint32_t(size), 16);
      put(std::uint32_t(~size & 0xFFFF), 16);  // a whole word: written out, the buffer empty
      if (size > 0) std::memcpy(out_, data.data(), size);  // an empty span may have no data
      out_ += size;
      data = data.subspan(size);
    } while (!data.empty());
  }
  static constexpr std::size_t kLargestStoredBlock = 65535;
  // What putStored writes of `size` bytes at most: each block's header, and a byte to align the
  // first.
  static constexpr std::size_t storedBlocksSize(std::size_t size) {
    const std::size_t blocks =
        std::max<std::size_t>(1, (size + kLargestStoredBlock - 1) / kLargestStoredBlock);
    return size + blocks * 5 + 1;
  }

  // Writes what is left, padded with zero bits to the byte; returns the end.
  std::uint8_t* finish() {
    alignToByte();
    while (filled_ > 0) {
      *out_++ = std::uint8_t(buffer_);
      buffer_ >>= 8;
      filled_ -= 8;
    }
    return out_;
  }

 private:
  void alignToByte() { filled_ = (filled_ + 7) / 8 * 8; }

  std::uint8_t* out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

// A dynamic block's header: its final bit, the type, then the code lengths of the literal and
// length code (257 to 286 of them) and of the distance code (1 to 30), run-length coded.
// Returns nothing; the block's symbols follow.
void putDynamicBlockHeader(DeflateBitWriter& out, bool last,
                           std::span<const std::uint8_t> literalLengths,
                           std::span<const std::uint8_t> distanceLengths);

// Deflate's symbol for a match's length (3 to 258), with its extra bits.
struct LengthCode {
  std::uint16_t symbol = 0;
  std::uint8_t extraBits = 0;
  std::uint8_t extra = 0;
};

constexpr std::array<LengthCode, 259> deflateLengthCodes() {
  constexpr std::array<std::uint16_t, 29> kBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
  std::array<LengthCode, 259> codes{};
  for (std::size_t code = 0; code < kBase.size(); ++code) {
    const std::size_t end = code + 1 < kBase.size() ? kBase[code + 1] : 259;
    // Codes 8 to 27 come in fours with one extra bit more for each four; 28 is 258 alone.
    const auto extraBits = std::uint8_t(code >= 8 && code < 28 ? (code - 4) / 4 : 0);
    for (std::size_t length = kBase[code]; length < end; ++length) {
      codes[length] = {std::uint16_t(257 + code), extraBits, std::uint8_t(length - kBase[code])};
    }
  }
  return codes;
}
inline constexpr std::array<LengthCode, 259> kDeflateLengthCodes = deflateLengthCodes();

inline LengthCode lengthCode(std::size_t length) {
  return kDeflateLengthCodes[length];
}

// Deflate's symbol for a match's distance (1 to 32768), with its extra bits.
struct DistanceCode {
  std::size_t symbol = 0;
  int extraBits = 0;
  std::uint32_t extra = 0;
};

inline DistanceCode distanceCode(std::size_t distance) {
  // Symbols 0 to 3 stand for one distance each; after them every two symbols share a number of
  // extra bits, one more for each pair.
  if (distance <= 4) return {distance - 1, 0, 0};
  const int extraBits = std::bit_width(distance - 1) - 2;
  const std::size_t half = ((distance - 1) >> extraBits) & 1;
  const std::size_t base = ((2 + half) << extraBits) + 1;
  return {std::size_t(2 * extraBits + 2) + half, extraBits, std::uint32_t(distance - base)};
}

// Bytes enough for any dynamic block header.
inline constexpr std::size_t kDynamicHeaderBound = 400;

// The bits the symbols counted in `counts` take under a code of `lengths`; symbols past the
// lengths have none.
inline std::uint64_t codedBits(std::span<const std::uint32_t> counts,
                               std::span<const std::uint8_t> lengths) {
  std::uint64_t bits = 0;
  for (std::size_t s = 0; s < lengths.size(); ++s) bits += std::uint64_t(counts[s]) * lengths[s];
  return bits;
}

// Whether `rawSize` bytes coded into `bits`, with a block header, would take at least what
// stored blocks of them take. Bytes whose values are all about as common, as noise is, do; they
// are kept as they are, so the stream is never much larger than the data.
inline bool storingIsNoLarger(std::uint64_t bits, std::size_t rawSize) {
  return bits / 8 + kDynamicHeaderBound >= DeflateBitWriter::storedBlocksSize(rawSize);
}

}  // namespace moxel::sim
