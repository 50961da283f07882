// Codes built the plain way: Huffman's pairing from a priority queue, with counts flattened and
// the tree built again when it comes out deeper than deflate allows, as encoders commonly do.
#include "platform/sim/images/deflate_codes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <utility>

namespace moxel::sim {
namespace {

constexpr int kMaxCodeLengthBits = 7;
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// One symbol of the run-length coded code lengths, with its extra bits.
struct LengthToken {
  std::uint8_t symbol;
  std::uint8_t extra;
};

// Code lengths as deflate sends them: 16 repeats the previous length 3 to 6 times, 17 and 18
// give 3 to 10 and 11 to 138 zeros.
std::vector<LengthToken> runLengthCoded(std::span<const std::uint8_t> lengths) {
  std::vector<LengthToken> tokens;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t length = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == length) ++run;
    i += run;
    if (length == 0) {
      while (run >= 11) {
        const std::size_t taken = std::min<std::size_t>(run, 138);
        tokens.push_back({18, std::uint8_t(taken - 11)});
        run -= taken;
      }
      if (run >= 3) {
        tokens.push_back({17, std::uint8_t(run - 3)});
        run = 0;
      }
    } else {
      tokens.push_back({length, 0});
      --run;
      while (run >= 3) {
        const std::size_t taken = std::min<std::size_t>(run, 6);
        tokens.push_back({16, std::uint8_t(taken - 3)});
        run -= taken;
      }
    }
    for (; run > 0; --run) tokens.push_back({length, 0});
  }
  return tokens;
}

}  // namespace

std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> counts, int limit) {
  const std::size_t n = counts.size();
  std::vector<std::uint32_t> weights(counts.begin(), counts.end());
  int used = 0;
  for (const auto count : weights) used += count > 0 ? 1 : 0;
  for (std::size_t s = 0; used < 2 && s < n; ++s) {
    if (weights[s] == 0) {
      weights[s] = 1;
      ++used;
    }
  }
  std::vector<std::uint8_t> lengths(n, 0);
  std::vector<int> parent(2 * n, -1);
  for (;;) {
    // Nodes: the symbols, then the joined pairs; each node's parent, to count depths after.
    std::fill(parent.begin(), parent.end(), -1);
    using Entry = std::pair<std::uint64_t, int>;  // weight, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t s = 0; s < n; ++s) {
      if (weights[s] > 0) queue.emplace(weights[s], int(s));
    }
    int next = int(n);
    while (queue.size() > 1) {
      const auto [weightA, a] = queue.top();
      queue.pop();
      const auto [weightB, b] = queue.top();
      queue.pop();
      parent[std::size_t(a)] = parent[std::size_t(b)] = next;
      queue.emplace(weightA + weightB, next++);
    }
    bool fits = true;
    for (std::size_t s = 0; s < n; ++s) {
      if (weights[s] == 0) continue;
      int depth = 0;
      for (int node = int(s); parent[std::size_t(node)] >= 0; node = parent[std::size_t(node)]) {
        ++depth;
      }
      fits = fits && depth <= limit;
      lengths[s] = std::uint8_t(depth);
    }
    if (fits) return lengths;
    for (auto& weight : weights) {
      if (weight > 0) weight = std::max<std::uint32_t>(1, weight >> 1);
    }
  }
}

std::vector<std::uint32_t> canonicalCodes(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, kDeflateMaxCodeBits + 1> count{};
  for (const auto length : lengths) ++count[length];
  count[0] = 0;
  // next[b]: the first code of length b, then the next one free.
  std::array<std::uint32_t, kDeflateMaxCodeBits + 2> next{};
  for (int bits = 1; bits <= kDeflateMaxCodeBits; ++bits) {
    next[std::size_t(bits) + 1] = (next[std::size_t(bits)] + count[std::size_t(bits)]) << 1;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int bits = lengths[s];
    if (bits == 0) continue;
    const std::uint32_t code = next[std::size_t(bits)]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
    codes[s] = reversed | std::uint32_t(bits) << 16;
  }
  return codes;
}

void putDynamicBlockHeader(DeflateBitWriter& out, bool last,
                           std::span<const std::uint8_t> literalLengths,
                           std::span<const std::uint8_t> distanceLengths) {
  // Literal and distance lengths are coded as one sequence, so a run may cross between them.
  std::vector<std::uint8_t> all(literalLengths.begin(), literalLengths.end());
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.end());
  const auto tokens = runLengthCoded(all);
  std::array<std::uint32_t, 19> counts{};
  for (const auto token : tokens) ++counts[token.symbol];
  const auto lengthLengths = huffmanCodeLengths(counts, kMaxCodeLengthBits);
  const auto lengthCodes = canonicalCodes(lengthLengths);
  // The code-length code's lengths are sent in a fixed order, trailing zeros left off.
  int sentLengths = 19;
  while (sentLengths > 4 && lengthLengths[kCodeLengthOrder[std::size_t(sentLengths) - 1]] == 0) {
    --sentLengths;
  }

  out.put(last ? 1 : 0, 1);
  out.put(2, 2);  // dynamic Huffman codes
  out.put(std::uint32_t(literalLengths.size() - 257), 5);
  out.put(std::uint32_t(distanceLengths.size() - 1), 5);
  out.put(std::uint32_t(sentLengths - 4), 4);
  for (int i = 0; i < sentLengths; ++i) out.put(lengthLengths[kCodeLengthOrder[std::size_t(i)]], 3);
  for (const auto token : tokens) {
    out.putCode(lengthCodes[token.symbol]);
    if (token.symbol == 16) out.put(token.extra, 2);
    if (token.symbol == 17) out.put(token.extra, 3);
    if (token.symbol == 18) out.put(token.extra, 7);
  }
}

}  // namespace moxel::sim
