// Lazy matching as zlib does it: the longest match at a byte is taken unless the next byte starts
// a longer one; positions inside long matches and runs of zeros are never added to the chains,
// which keeps the search to the busy bytes.
#include "platform/sim/images/screen_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/sim/images/deflate_codes.h"

namespace moxel::sim {
namespace {

constexpr std::size_t kShortestMatch = 3;
constexpr std::size_t kLongestMatch = 258;
constexpr std::size_t kWindow = 32768;
constexpr int kHashBits = 15;
// Search effort: chains followed this far, or a quarter as far once a good match is at hand; a
// match this long ends the search, and one this long is taken without looking one byte on.
constexpr int kMaxChain = 64;
constexpr std::size_t kGoodLength = 16;
constexpr std::size_t kNiceLength = 258;
constexpr std::size_t kLazyLength = 32;
// Zeros this many in a row are coded at once.
constexpr std::size_t kZeroRun = 16;
// Symbols a block holds before its code is fitted again.
constexpr std::size_t kBlockTokens = std::size_t(1) << 15;

std::uint64_t wordAt(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// How many of the first `limit` bytes at `a` and `b` agree, a word at a time.
std::size_t commonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    const std::uint64_t differ = wordAt(a + n) ^ wordAt(b + n);
    if (differ != 0) return n + std::size_t(std::countr_zero(differ)) / 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// How many zeros start at `at`, up to `limit`.
std::size_t zerosAt(const std::uint8_t* at, std::size_t limit) {
  std::size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    const std::uint64_t word = wordAt(at + n);
    if (word != 0) return n + std::size_t(std::countr_zero(word)) / 8;
  }
  while (n < limit && at[n] == 0) ++n;
  return n;
}

// A literal when `distance` is 0, else a match of `value` bytes `distance` back.
struct Token {
  std::uint16_t value;
  std::uint16_t distance;
};

struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

// Hash chains over the positions of the last window: for each hash of three bytes the latest
// position, and for each position the one before it with the same hash.
class Chains {
 public:
  explicit Chains(std::span<const std::uint8_t> data)
      : data_(data), head_(std::size_t(1) << kHashBits, -1), previous_(kWindow, -1) {}

  void insert(std::size_t p) {
    if (p + kShortestMatch > data_.size()) return;
    const std::uint32_t h = hash(p);
    previous_[p % kWindow] = head_[h];
    head_[h] = std::int32_t(p);
  }

  // The longest match at `p` longer than `atLeast`, or none.
  Match longest(std::size_t p, std::size_t atLeast) const {
    const std::size_t limit = std::min(kLongestMatch, data_.size() - p);
    if (limit < kShortestMatch || atLeast >= limit) return {};
    const std::uint8_t* bytes = data_.data();
    Match best{atLeast, 0};
    int chain = atLeast >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    for (std::int32_t at = head_[hash(p)]; at >= 0 && chain > 0; --chain) {
      const auto candidate = std::size_t(at);
      if (candidate >= p || p - candidate > kWindow) break;
      if (bytes[candidate + best.length] == bytes[p + best.length]) {
        const std::size_t length = commonLength(bytes + p, bytes + candidate, limit);
        if (length > best.length) {
          best = {length, p - candidate};
          if (length >= std::min(limit, kNiceLength)) break;
        }
      }
      const std::int32_t next = previous_[candidate % kWindow];
      // A slot written over by a later position leads forward: the chain ends there.
      if (next >= at) break;
      at = next;
    }
    return best.distance > 0 ? best : Match{};
  }

 private:
  std::uint32_t hash(std::size_t p) const {
    const std::uint32_t three =
        std::uint32_t(data_[p]) << 16 | std::uint32_t(data_[p + 1]) << 8 | data_[p + 2];
    return (three * 0x9E3779B1u) >> (32 - kHashBits);
  }

  std::span<const std::uint8_t> data_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> previous_;
};

// The block of `tokens`, which stand for the bytes `raw`: coded, or stored as they are where
// coding would not make them smaller (a photograph shown on the screen).
void writeBlock(std::span<const Token> tokens, std::span<const std::uint8_t> raw, bool last,
                std::vector<std::uint8_t>& out) {
  std::array<std::uint32_t, 286> literalCounts{};
  std::array<std::uint32_t, 30> distanceCounts{};
  std::uint64_t extraBits = 0;
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      ++literalCounts[token.value];
    } else {
      const LengthCode length = lengthCode(token.value);
      const DistanceCode distance = distanceCode(token.distance);
      ++literalCounts[length.symbol];
      ++distanceCounts[distance.symbol];
      extraBits += std::uint64_t(length.extraBits) + std::uint64_t(distance.extraBits);
    }
  }
  literalCounts[kDeflateEndOfBlock] = 1;
  auto literalLengths = huffmanCodeLengths(literalCounts, kDeflateMaxCodeBits);
  std::size_t literals = literalLengths.size();
  while (literals > 257 && literalLengths[literals - 1] == 0) --literals;
  literalLengths.resize(literals);
  auto distanceLengths = huffmanCodeLengths(distanceCounts, kDeflateMaxCodeBits);
  std::size_t distances = distanceLengths.size();
  while (distances > 1 && distanceLengths[distances - 1] == 0) --distances;
  distanceLengths.resize(distances);
  const std::size_t start = out.size();
  if (storingIsNoLarger(extraBits + codedBits(literalCounts, literalLengths) +
                            codedBits(distanceCounts, distanceLengths),
                        raw.size())) {
    // Stored blocks end on a byte, as the next piece wants.
    out.resize(start + DeflateBitWriter::storedBlocksSize(raw.size()) + 8);
    DeflateBitWriter bits(out.data() + start);
    bits.putStored(raw, last);
    out.resize(std::size_t(bits.finish() - out.data()));
    return;
  }
  const auto literalCodes = canonicalCodes(literalLengths);
  const auto distanceCodes = canonicalCodes(distanceLengths);

  // A symbol with its extra bits takes at most 15 + 5 + 15 + 13 bits.
  out.resize(start + kDynamicHeaderBound + tokens.size() * 6 + 16);
  DeflateBitWriter bits(out.data() + start);
  putDynamicBlockHeader(bits, last, literalLengths, distanceLengths);
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      bits.putCode(literalCodes[token.value]);
      continue;
    }
    const LengthCode length = lengthCode(token.value);
    bits.putCode(literalCodes[length.symbol]);
    bits.put(length.extra, length.extraBits);
    const DistanceCode distance = distanceCode(token.distance);
    bits.putCode(distanceCodes[distance.symbol]);
    bits.put(distance.extra, distance.extraBits);
  }
  bits.putCode(literalCodes[kDeflateEndOfBlock]);
  if (!last) bits.putSync();
  out.resize(std::size_t(bits.finish() - out.data()));
}

// The data's blocks; every position fits the chains' 32 bits.
void deflatePart(std::span<const std::uint8_t> data, bool last, std::vector<std::uint8_t>& out) {
  const std::uint8_t* bytes = data.data();
  const std::size_t n = data.size();
  Chains chains(data);
  std::vector<Token> tokens;
  tokens.reserve(kBlockTokens + kLongestMatch);
  std::size_t inserted = 0;    // positions before this are in the chains or left out for good
  std::size_t blockStart = 0;  // the first byte the tokens stand for
  const auto insertUpTo = [&](std::size_t end) {
    for (; inserted < end; ++inserted) chains.insert(inserted);
  };
  const auto putMatch = [&](std::size_t length, std::size_t distance) {
    tokens.push_back({std::uint16_t(length), std::uint16_t(distance)});
  };
  for (std::size_t p = 0; p < n;) {
    if (tokens.size() >= kBlockTokens) {
      writeBlock(tokens, data.subspan(blockStart, p - blockStart), false, out);
      tokens.clear();
      blockStart = p;
    }
    if (p > 0 && bytes[p] == 0 && bytes[p - 1] == 0) {
      const std::size_t zeros = zerosAt(bytes + p, n - p);
      if (zeros >= kZeroRun) {
        // Repeats of the zero before; no match is shorter than three, so the last two are cut
        // to leave three.
        for (std::size_t left = zeros; left > 0;) {
          std::size_t length = std::min(left, kLongestMatch);
          if (left > length && left - length < kShortestMatch) length = left - kShortestMatch;
          putMatch(length, 1);
          left -= length;
        }
        p += zeros;
        inserted = p;
        continue;
      }
    }
    Match match = chains.longest(p, kShortestMatch - 1);
    if (match.length > 0 && match.length < kLazyLength) {
      insertUpTo(p + 1);
      const Match next = chains.longest(p + 1, match.length);
      if (next.length > 0) {
        tokens.push_back({bytes[p], 0});
        ++p;
        match = next;
      }
    }
    if (match.length == 0) {
      insertUpTo(p + 1);
      tokens.push_back({bytes[p], 0});
      ++p;
      continue;
    }
    putMatch(match.length, match.distance);
    if (match.length <= kLazyLength) {
      insertUpTo(p + match.length);
    } else {
      insertUpTo(p + 1);
      inserted = p + match.length;
    }
    p += match.length;
  }
  writeBlock(tokens, data.subspan(blockStart), last, out);
}

}  // namespace

void deflateScreen(std::span<const std::uint8_t> data, bool last, std::vector<std::uint8_t>& out) {
  // The chains hold positions in 32 bits: data past that is deflated in parts of its own, each
  // but the last left open.
  constexpr std::size_t kLargestPart = std::size_t(1) << 30;
  while (data.size() > kLargestPart) {
    deflatePart(data.first(kLargestPart), false, out);
    data = data.subspan(kLargestPart);
  }
  deflatePart(data, last, out);
}

}  // namespace moxel::sim
