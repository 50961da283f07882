// A screen's filtered rows are deflated by the writer's own compressor: runs of zeros coded at
// once, busy bytes searched along hash chains. Whatever the data (zeros of every length about a
// match's limits, stray bytes, repeated rows, noise that fills many blocks, repeats farther back
// than the window), zlib and libdeflate must inflate exactly the data, whether the data ends the
// stream or is left open for a next piece.
#include "platform/sim/images/screen_deflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/images/zlib_pieces.h"

namespace moxel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of `rowBytes` after a filter byte of 2, all zero but for `busy` bytes of each row listed.
Bytes filteredRows(std::size_t rows, std::size_t rowBytes, const std::vector<std::size_t>& busy) {
  Bytes data;
  for (std::size_t y = 0; y < rows; ++y) {
    data.push_back(2);
    data.insert(data.end(), rowBytes, 0);
    for (const std::size_t x : busy) data[y * (rowBytes + 1) + 1 + x] = std::uint8_t(0x5A + y % 3);
  }
  return data;
}

Bytes noise(std::size_t size, std::uint32_t seed, int values) {
  Bytes data(size);
  for (auto& byte : data) {
    seed = seed * 1664525u + 1013904223u;
    byte = std::uint8_t((seed >> 24) % std::uint32_t(values));
  }
  return data;
}

// A raw deflate stream, inflated by zlib and by libdeflate.
void expectInflatesTo(const Bytes& stream, const Bytes& data) {
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes back(data.size() + 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  z.next_out = back.data();
  z.avail_out = uInt(back.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.total_out, data.size());
  EXPECT_EQ(z.total_in, stream.size());
  inflateEnd(&z);
  back.resize(data.size());
  EXPECT_TRUE(back == data);

  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  Bytes again(data.size());
  std::size_t inflated = 0;
  EXPECT_EQ(libdeflate_deflate_decompress(inflater, stream.data(), stream.size(), again.data(),
                                          again.size(), &inflated),
            LIBDEFLATE_SUCCESS);
  libdeflate_free_decompressor(inflater);
  EXPECT_TRUE(again == data);
}

TEST(ScreenDeflate, InflatesToTheDataWhateverItHolds) {
  struct Case {
    std::string name;
    Bytes data;
  };
  std::vector<Case> cases = {{"empty", {}}, {"one byte", {7}}};
  // Zeros about a match's limits and about the length coded at once.
  for (const std::size_t length :
       {1, 2, 3, 4, 5, 15, 16, 17, 18, 258, 259, 260, 261, 262, 263, 517, 518, 519}) {
    cases.push_back({"zeros, " + std::to_string(length), Bytes(length, 0)});
    Bytes after(length + 1, 0);
    after.front() = 9;
    cases.push_back({"a byte, then zeros, " + std::to_string(length), after});
  }
  cases.push_back({"a megabyte of zeros", Bytes(std::size_t(1) << 20, 0)});
  Bytes stray(70000, 0);
  for (const std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(300),
                               std::size_t(301), std::size_t(40000), std::size_t(69999)}) {
    stray[at] = std::uint8_t(at % 251 + 1);
  }
  cases.push_back({"stray bytes, first and last among them", stray});
  for (const std::size_t rowBytes : {1, 2, 7, 258, 259, 4321, 8641, 40001}) {
    cases.push_back(
        {"repeated rows of " + std::to_string(rowBytes), filteredRows(10, rowBytes - 1, {})});
  }
  cases.push_back({"rows with busy columns", filteredRows(60, 2999, {3, 4, 500, 998, 2998})});
  // Noise fills blocks with literals; few values make short matches everywhere.
  cases.push_back({"noise of every value", noise(300000, 3, 256)});
  cases.push_back({"noise of four values", noise(300000, 5, 4)});
  // A stretch repeated from farther back than the window, and from just within it.
  Bytes far = noise(5000, 7, 256);
  far.resize(40000, 0);
  far.insert(far.end(), far.begin(), far.begin() + 5000);
  far.resize(far.size() + 27000, 0);
  far.insert(far.end(), far.begin() + 40000, far.begin() + 45000);
  cases.push_back({"repeats about the window's reach", far});
  // Matches longer than deflate's longest, of a pattern, and of a pattern after zeros.
  Bytes pattern;
  for (int i = 0; i < 20000; ++i) pattern.push_back(std::uint8_t(i % 37 == 0 ? 0 : i % 7 + 1));
  cases.push_back({"a repeating pattern", pattern});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = {0xAB};  // appended after what the output holds
    deflateScreen(c.data, true, stream);
    ASSERT_EQ(stream.front(), 0xAB);
    expectInflatesTo(Bytes(stream.begin() + 1, stream.end()), c.data);
    // Noise is stored as it is, not coded into more: never more than the data and the five
    // bytes that frame each stored block of up to 65535 bytes, or a block's header.
    EXPECT_LE(stream.size() - 1, c.data.size() + 5 * (c.data.size() / 65535 + 1) + 400);
    // Left open, it ends on a byte: a final empty stored block ends the stream there.
    Bytes open;
    deflateScreen(c.data, false, open);
    open.insert(open.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
    expectInflatesTo(open, c.data);
  }
}

// Zeros are what screens are made of: a run costs a few bits per 258 bytes, not a search.
TEST(ScreenDeflate, ZerosTakeAFewBitsPerLongestMatch) {
  const struct {
    std::string name;
    Bytes data;
  } cases[] = {
      {"a megabyte of zeros", Bytes(std::size_t(1) << 20, 0)},
      {"repeated rows of a screen", filteredRows(200, 8640, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    deflateScreen(c.data, true, stream);
    // Three bits for each 258 bytes, and the block's header.
    EXPECT_LE(stream.size(), c.data.size() / 258 * 3 / 8 + 300);
  }
}

// Pieces ending inside runs of zeros and busy stretches, pieces of one byte, and pieces that
// are nothing but zeros: the joined stream inflates to the data and is the same on any number
// of threads.
TEST(ZlibPieces, PiecesJoinWhereverTheirEndsFall) {
  struct Case {
    std::string name;
    Bytes data;
    std::vector<std::size_t> ends;
  };
  Bytes screen = filteredRows(300, 8640, {});
  for (std::size_t y = 0; y < 300; y += 37) {
    for (std::size_t x = 0; x < 500; ++x) screen[y * 8641 + 1 + (y * 13 + x) % 8640] = 0x33;
  }
  Bytes runAtEnds(300000, 0);
  for (std::size_t i = 100000; i < 200000; ++i) runAtEnds[i] = std::uint8_t(i * 31 >> 4);
  std::vector<Case> cases = {
      {"one piece", screen, {screen.size()}},
      {"ends inside runs and rows",
       screen,
       {70001, 1000000, 1000001, 1500000, 2000000, screen.size()}},
      {"a piece that is only zeros", runAtEnds, {50000, 100000, 250000, runAtEnds.size()}},
      {"only zeros", Bytes(500000, 0), {100000, 500000}},
      {"an empty piece", Bytes(1000, 1), {0, 500, 500, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes one, four;
    ASSERT_TRUE(zlibCompressInPieces(c.data, c.ends, 1, nullptr, one));
    ASSERT_TRUE(zlibCompressInPieces(c.data, c.ends, 4, nullptr, four));
    EXPECT_EQ(one, four);
    Bytes back(c.data.size() + 1);
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, one.data(), one.size()), Z_OK);
    ASSERT_EQ(size, c.data.size());
    back.resize(size);
    EXPECT_TRUE(back == c.data);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t inflated = 0;
    EXPECT_EQ(libdeflate_zlib_decompress(inflater, one.data(), one.size(), back.data(), back.size(),
                                         &inflated),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(inflater);
    EXPECT_TRUE(back == c.data);
  }
}

}  // namespace
}  // namespace moxel::sim
