// Block by block: a histogram of the bytes, a Huffman code no longer than deflate allows, the
// block's header with its code, then the bytes' codes through a 64-bit bit buffer.
#include "platform/sim/render/literal_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "platform/sim/render/huge_pages.h"

namespace moxel::sim {
namespace {

// Bytes per block: a code fitted to its stretch of the picture, for a header of about 150 bytes.
constexpr std::size_t kBlockBytes = std::size_t(1) << 17;
constexpr int kEndOfBlock = 256;
constexpr int kLiteralCodes = 257;  // the bytes and the end of the block; no lengths
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;

// Huffman code lengths for `counts`, none longer than `limit`. Symbols that never occur get no
// code; when fewer than two occur, the first two symbols get codes, so the code is complete.
template <std::size_t N>
std::array<std::uint8_t, N> codeLengths(std::array<std::uint32_t, N> counts, int limit) {
  int used = 0;
  for (const auto count : counts) used += count > 0 ? 1 : 0;
  for (std::size_t s = 0; used < 2 && s < N; ++s) {
    if (counts[s] == 0) {
      counts[s] = 1;
      ++used;
    }
  }
  for (;;) {
    // Nodes: the symbols, then the joined pairs; each node's parent, to count depths after.
    std::vector<int> parent(2 * N, -1);
    using Entry = std::pair<std::uint64_t, int>;  // weight, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t s = 0; s < N; ++s) {
      if (counts[s] > 0) queue.emplace(counts[s], int(s));
    }
    int next = int(N);
    while (queue.size() > 1) {
      const auto [weightA, a] = queue.top();
      queue.pop();
      const auto [weightB, b] = queue.top();
      queue.pop();
      parent[std::size_t(a)] = parent[std::size_t(b)] = next;
      queue.emplace(weightA + weightB, next++);
    }
    std::array<std::uint8_t, N> lengths{};
    bool fits = true;
    for (std::size_t s = 0; s < N; ++s) {
      if (counts[s] == 0) continue;
      int depth = 0;
      for (int node = int(s); parent[std::size_t(node)] >= 0; node = parent[std::size_t(node)]) {
        ++depth;
      }
      fits = fits && depth <= limit;
      lengths[s] = std::uint8_t(depth);
    }
    if (fits) return lengths;
    // Too deep: flatten the counts and build again, as encoders commonly do.
    for (auto& count : counts) {
      if (count > 0) count = std::max<std::uint32_t>(1, count >> 1);
    }
  }
}

// Canonical codes for `lengths`, bit-reversed for a stream written lowest bit first, each with
// its length in the bits above 16.
template <std::size_t N>
std::array<std::uint32_t, N> canonicalCodes(const std::array<std::uint8_t, N>& lengths) {
  std::array<std::uint32_t, kMaxCodeBits + 1> count{};
  for (const auto length : lengths) ++count[length];
  count[0] = 0;
  // next[b]: the first code of length b, then the next one free.
  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    next[std::size_t(bits) + 1] = (next[std::size_t(bits)] + count[std::size_t(bits)]) << 1;
  }
  std::array<std::uint32_t, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const int bits = lengths[s];
    if (bits == 0) continue;
    const std::uint32_t code = next[std::size_t(bits)]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
    codes[s] = reversed | std::uint32_t(bits) << 16;
  }
  return codes;
}

class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}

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
  // Writes what is left, padded with zero bits to the byte; returns the end.
  std::uint8_t* finish() {
    while (filled_ > 0) {
      *out_++ = std::uint8_t(buffer_);
      buffer_ >>= 8;
      filled_ -= 8;
    }
    filled_ = 0;
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

std::array<std::uint32_t, kLiteralCodes> histogram(std::span<const std::uint8_t> data) {
  // Four tables in turn, so neighbouring equal bytes do not wait on one another's count.
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) {
    ++tables[0][data[i]];
    ++tables[1][data[i + 1]];
    ++tables[2][data[i + 2]];
    ++tables[3][data[i + 3]];
  }
  for (; i < data.size(); ++i) ++tables[0][data[i]];
  std::array<std::uint32_t, kLiteralCodes> counts{};
  for (int b = 0; b < 256; ++b) {
    counts[std::size_t(b)] = tables[0][std::size_t(b)] + tables[1][std::size_t(b)] +
                             tables[2][std::size_t(b)] + tables[3][std::size_t(b)];
  }
  counts[kEndOfBlock] = 1;
  return counts;
}

void writeBlock(BitWriter& out, std::span<const std::uint8_t> data, bool last) {
  const auto literalLengths = codeLengths(histogram(data), kMaxCodeBits);
  const auto literalCodes = canonicalCodes(literalLengths);

  // The code lengths of the 257 literal codes and of one distance code, which no symbol uses
  // (one code of one bit, the incomplete code deflate allows for distances), each sent as its
  // own code-length symbol.
  std::array<std::uint8_t, kLiteralCodes + 1> sent{};
  std::copy(literalLengths.begin(), literalLengths.end(), sent.begin());
  sent[kLiteralCodes] = 1;
  std::array<std::uint32_t, 19> lengthCounts{};
  for (const auto length : sent) ++lengthCounts[length];
  const auto lengthLengths = codeLengths(lengthCounts, kMaxCodeLengthBits);
  const auto lengthCodes = canonicalCodes(lengthLengths);

  out.put(last ? 1 : 0, 1);
  out.put(2, 2);  // dynamic Huffman codes
  out.put(kLiteralCodes - 257, 5);
  out.put(0, 5);       // one distance code
  out.put(19 - 4, 4);  // every code-length code length follows
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  for (const auto symbol : kOrder) out.put(lengthLengths[symbol], 3);
  for (const auto length : sent) out.putCode(lengthCodes[length]);

  for (const std::uint8_t byte : data) out.putCode(literalCodes[byte]);
  out.putCode(literalCodes[kEndOfBlock]);
}

}  // namespace

void zlibCompressLiterals(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  // A code is at most 15 bits a byte; each block adds its header, under 300 bytes.
  const std::size_t blocks =
      std::max<std::size_t>(1, (data.size() + kBlockBytes - 1) / kBlockBytes);
  const std::size_t room = 2 + data.size() * 2 + blocks * 300 + 16;
  const HugePageBuffer buffer = hugePageBuffer(room);
  std::uint8_t* at = buffer.get();
  *at++ = 0x78;  // deflate with a 32 KiB window
  *at++ = 0x01;  // the fastest level; the check bits make the pair a multiple of 31
  BitWriter bits(at);
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t begin = block * kBlockBytes;
    const std::size_t size = std::min(kBlockBytes, data.size() - begin);
    writeBlock(bits, data.subspan(begin, size), block + 1 == blocks);
  }
  at = bits.finish();
  const std::uint32_t adler = libdeflate_adler32(1, data.data(), data.size());
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = std::uint8_t(adler >> shift);
  out.insert(out.end(), buffer.get(), at);
}

std::size_t literalSizeEstimate(std::span<const std::uint8_t> data) {
  const auto counts = histogram(data);
  const auto lengths = codeLengths(counts, kMaxCodeBits);
  std::uint64_t bits = 0;
  for (std::size_t s = 0; s < counts.size(); ++s) bits += std::uint64_t(counts[s]) * lengths[s];
  return std::size_t(bits / 8);
}

}  // namespace moxel::sim
