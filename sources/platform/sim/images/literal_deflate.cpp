// Block by block: a histogram of the bytes, a Huffman code no longer than deflate allows, the
// block's header with its code, then the bytes' codes through a 64-bit bit buffer.
#include "platform/sim/images/literal_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>

#include "platform/sim/images/deflate_codes.h"
#include "platform/sim/images/huge_pages.h"

namespace moxel::sim {
namespace {

// Bytes per block: a code fitted to its stretch of the picture, for a header of about 150 bytes.
constexpr std::size_t kBlockBytes = std::size_t(1) << 17;
constexpr int kLiteralCodes = 257;  // the bytes and the end of the block; no lengths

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
  counts[kDeflateEndOfBlock] = 1;
  return counts;
}

void writeBlock(DeflateBitWriter& out, std::span<const std::uint8_t> data, bool last) {
  const auto counts = histogram(data);
  const auto literalLengths = huffmanCodeLengths(counts, kDeflateMaxCodeBits);
  if (storingIsNoLarger(codedBits(counts, literalLengths), data.size())) {
    out.putStored(data, last);
    return;
  }
  const auto literalCodes = canonicalCodes(literalLengths);
  // One distance code, which no symbol uses: one code of one bit, the incomplete code deflate
  // allows for distances.
  const std::array<std::uint8_t, 1> distanceLengths = {1};
  putDynamicBlockHeader(out, last, literalLengths, distanceLengths);
  for (const std::uint8_t byte : data) out.putCode(literalCodes[byte]);
  out.putCode(literalCodes[kDeflateEndOfBlock]);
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
  DeflateBitWriter bits(at);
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
  return std::size_t(codedBits(counts, huffmanCodeLengths(counts, kDeflateMaxCodeBits)) / 8);
}

}  // namespace moxel::sim
