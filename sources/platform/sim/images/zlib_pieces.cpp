// Deflating pieces apart and joining them: each piece is deflated on its own by the screen
// compressor, which leaves every piece but the last open and on a byte, so the pieces are
// joined as they are, between the zlib header and the combined checksum.
#include "platform/sim/images/zlib_pieces.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <thread>

#include "platform/sim/images/huge_pages.h"
#include "platform/sim/images/screen_deflate.h"

namespace moxel::sim {
namespace {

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

struct Piece {
  std::vector<std::uint8_t> deflated;
  std::uint32_t adler = 1;
  bool ok = false;
};

}  // namespace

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
                          std::span<const std::size_t> pieceEnds, unsigned threads,
                          const std::function<void(std::size_t piece)>& prepare,
                          std::vector<std::uint8_t>& out) {
  const std::size_t count = pieceEnds.size();
  if (count == 0 || pieceEnds.back() != data.size()) return false;
  for (std::size_t i = 1; i < count; ++i) {
    if (pieceEnds[i] < pieceEnds[i - 1]) return false;
  }
  std::vector<Piece> pieces(count);
  std::atomic<std::size_t> nextPiece{0};
  const auto work = [&] {
    for (std::size_t i; (i = nextPiece.fetch_add(1)) < count;) {
      const std::size_t begin = i == 0 ? 0 : pieceEnds[i - 1];
      try {
        if (prepare) prepare(i);
        const auto input = data.subspan(begin, pieceEnds[i] - begin);
        deflateScreen(input, i + 1 == count, pieces[i].deflated);
        pieces[i].adler = libdeflate_adler32(1, input.data(), input.size());
        pieces[i].ok = true;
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
  for (const auto& piece : pieces) {
    out.insert(out.end(), piece.deflated.begin(), piece.deflated.end());
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(adler >> shift));
  return true;
}

}  // namespace moxel::sim
