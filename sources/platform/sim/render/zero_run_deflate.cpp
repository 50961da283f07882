// Runs are found and coded a machine word at a time, since zeros are most of what passes here.
#include "platform/sim/render/zero_run_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/sim/render/deflate_codes.h"

namespace moxel::sim {
namespace {

constexpr std::size_t kWord = 8;
// Zeros between two bytes that are not, at least, for the bytes to stay in a run: a row's
// filter byte between rows of zeros stands alone; glyphs and edges do not.
constexpr std::size_t kLeastZeroWords = 32;
constexpr std::size_t kMostOtherWords = 2;
constexpr std::size_t kShortestMatch = 3;
constexpr std::size_t kLongestMatch = 258;
constexpr int kLiteralAndLengthCodes = 286;

std::uint64_t wordAt(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, kWord);
  return word;
}

// Deflate's length symbol for a match of `length` (3 to 258), with its extra bits.
struct LengthCode {
  std::uint16_t symbol;
  std::uint8_t extraBits;
  std::uint8_t extra;
};

constexpr std::array<LengthCode, kLongestMatch + 1> lengthCodes() {
  constexpr std::array<std::uint16_t, 29> kBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::array<std::uint8_t, 29> kExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, kLongestMatch + 1> codes{};
  for (std::size_t code = 0; code < kBase.size(); ++code) {
    const std::size_t last = code + 1 < kBase.size() ? kBase[code + 1] : kLongestMatch + 1;
    for (std::size_t length = kBase[code]; length < last; ++length) {
      codes[length] = {std::uint16_t(257 + code), kExtraBits[code],
                       std::uint8_t(length - kBase[code])};
    }
  }
  return codes;
}
constexpr std::array<LengthCode, kLongestMatch + 1> kLengthCodes = lengthCodes();

// How many of the first `limit` bytes at `a` and `b` agree, a word at a time.
std::size_t commonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  for (; n + kWord <= limit; n += kWord) {
    const std::uint64_t differ = wordAt(a + n) ^ wordAt(b + n);
    if (differ != 0) return n + std::size_t(std::countr_zero(differ)) / 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

std::vector<ZeroRun> findZeroRuns(std::span<const std::uint8_t> data, std::size_t minBytes) {
  std::vector<ZeroRun> runs;
  const std::size_t words = data.size() / kWord;
  const auto zero = [&](std::size_t w) { return wordAt(data.data() + w * kWord) == 0; };
  // The first word at `w` or after it that is not zero; four at a time while all four are.
  const auto pastZeros = [&](std::size_t w) {
    for (; w + 4 <= words; w += 4) {
      const std::uint8_t* at = data.data() + w * kWord;
      if ((wordAt(at) | wordAt(at + kWord) | wordAt(at + 2 * kWord) | wordAt(at + 3 * kWord)) != 0)
        break;
    }
    while (w < words && zero(w)) ++w;
    return w;
  };
  std::size_t w = 0;
  while (w < words) {
    while (w < words && !zero(w)) ++w;
    if (w == words) break;
    // A span of zero words, then as long as a few other words are followed by enough zeros,
    // those words and the zeros after them.
    const std::size_t start = w;
    std::size_t end = start;
    std::size_t at = start;
    for (;;) {
      const std::size_t zeros = pastZeros(at);
      if (at != start && zeros - at < kLeastZeroWords) break;
      end = zeros;
      std::size_t other = end;
      while (other < words && other - end < kMostOtherWords && !zero(other)) ++other;
      if (other == end || other == words || !zero(other)) break;
      at = other;
    }
    if ((end - start) * kWord >= minBytes) runs.push_back({start * kWord, end * kWord});
    w = end;
  }
  return runs;
}

ZeroRunBlock::ZeroRunBlock(std::span<const std::uint8_t> data, ZeroRun run) {
  tokens_.reserve((run.end - run.begin) / kLongestMatch + 16);
  const std::uint8_t* bytes = data.data();
  for (std::size_t p = run.begin; p < run.end;) {
    const std::size_t limit = std::min(kLongestMatch, run.end - p);
    const std::size_t length =
        bytes[p] == 0 && p > 0 ? commonLength(bytes + p, bytes + p - 1, limit) : 0;
    if (length < kShortestMatch) {
      tokens_.push_back(bytes[p++]);
    } else {
      tokens_.push_back(std::uint16_t(256 + length));
      p += length;
    }
  }
}

std::size_t ZeroRunBlock::bound() const {
  // A literal takes at most 15 bits, a match 15 + 5 + 1; the end and the sync a few bytes.
  return kDynamicHeaderBound + tokens_.size() * 3 + 16;
}

std::uint8_t* ZeroRunBlock::write(std::uint8_t* out, bool last) const {
  std::array<std::uint32_t, kLiteralAndLengthCodes> counts{};
  for (const auto token : tokens_) {
    ++counts[token < 256 ? token : kLengthCodes[token - 256].symbol];
  }
  counts[kDeflateEndOfBlock] = 1;
  auto literalLengths = huffmanCodeLengths(counts, kDeflateMaxCodeBits);
  // Length codes past the last one used are not sent.
  std::size_t sent = literalLengths.size();
  while (sent > 257 && literalLengths[sent - 1] == 0) --sent;
  literalLengths.resize(sent);
  const auto literalCodes = canonicalCodes(literalLengths);
  // The only distance is one: one code of one bit, the incomplete code deflate allows.
  const std::array<std::uint8_t, 1> distanceLengths = {1};

  DeflateBitWriter bits(out);
  putDynamicBlockHeader(bits, last, literalLengths, distanceLengths);
  for (const auto token : tokens_) {
    if (token < 256) {
      bits.putCode(literalCodes[token]);
      continue;
    }
    const LengthCode& length = kLengthCodes[token - 256];
    bits.putCode(literalCodes[length.symbol]);
    bits.put(length.extra, length.extraBits);
    bits.put(0, 1);  // distance one
  }
  bits.putCode(literalCodes[kDeflateEndOfBlock]);
  if (!last) bits.putSync();
  return bits.finish();
}

}  // namespace moxel::sim
