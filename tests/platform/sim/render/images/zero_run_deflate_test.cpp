// Runs of zeros are coded by the writer itself rather than searched by the compressor: the runs
// it finds must be the stretches a screen's repeated rows leave (filter bytes standing alone
// kept in, anything busier left out), and the blocks it writes must inflate, in zlib and in
// libdeflate, to exactly the bytes they stand for, whatever the lengths and wherever the
// stray bytes fall.
#include "platform/sim/render/zero_run_deflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/render/zlib_pieces.h"

namespace moxel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of `rowBytes` after a filter byte of 2, all zero but for `busy` bytes of each row listed.
Bytes filteredRows(std::size_t rows, std::size_t rowBytes, const std::vector<std::size_t>& busy) {
  Bytes data;
  for (std::size_t y = 0; y < rows; ++y) {
    data.push_back(2);
    data.insert(data.end(), rowBytes, 0);
    for (const std::size_t x : busy) data[y * (rowBytes + 1) + 1 + x] = 0x5A;
  }
  return data;
}

TEST(ZeroRuns, RunsAreTheLongStretchesOfZeros) {
  struct Case {
    std::string name;
    Bytes data;
    std::size_t minBytes;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
  };
  Bytes zeros(100000, 0);
  Bytes broken = zeros;
  broken[50000] = 7;  // one byte alone is kept in the run
  Bytes split = zeros;
  std::fill(split.begin() + 50000, split.begin() + 50100, 9);  // a busy stretch ends it
  Bytes shortGaps = zeros;
  for (std::size_t at = 1000; at < 100000; at += 100) shortGaps[at] = 1;  // too few zeros between
  Bytes edges = zeros;
  edges.front() = 1;
  edges.back() = 1;
  std::vector<Case> cases = {
      {"nothing", {}, 16, {}},
      {"only zeros", zeros, 1 << 15, {{0, 100000}}},
      {"shorter than asked", Bytes(1000, 0), 1 << 15, {}},
      {"one byte alone", broken, 1 << 15, {{0, 100000}}},
      {"a busy stretch", split, 1 << 15, {{0, 50000}, {50104, 100000}}},
      {"zeros between too short", shortGaps, 512, {{0, 1000}}},
      // Whole words only: the ends fall on the word inside each stray byte's.
      {"stray bytes at the ends", edges, 1 << 15, {{8, 99992}}},
      // The rows' first filter byte is a word of its own, left out.
      {"filtered repeated rows", filteredRows(40, 1919, {}), 1 << 15, {{8, 76800}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runs = findZeroRuns(c.data, c.minBytes);
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const auto& run : runs) found.emplace_back(run.begin, run.end);
    EXPECT_EQ(found, c.runs);
  }
}

// Glyphs or an edge down every row break the zeros row by row: only the zeros between them make
// runs, never the busy bytes.
TEST(ZeroRuns, BusyColumnsStayOutOfRuns) {
  std::vector<std::size_t> column;
  for (std::size_t x = 900; x < 940; ++x) column.push_back(x);
  const Bytes data = filteredRows(40, 1919, column);
  const auto runs = findZeroRuns(data, 512);
  // One before the first row's column, one from each row's column to the next's, one after the
  // last.
  EXPECT_EQ(runs.size(), 41u);
  for (const auto& run : runs) {
    EXPECT_GE(run.end - run.begin, 512u);
    for (std::size_t i = run.begin; i < run.end; ++i) ASSERT_NE(data[i], 0x5A) << "at " << i;
  }
}

// A raw deflate stream of one final block, inflated by zlib and by libdeflate.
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
  EXPECT_EQ(back, data);

  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  Bytes again(data.size());
  std::size_t inflated = 0;
  EXPECT_EQ(libdeflate_deflate_decompress(inflater, stream.data(), stream.size(), again.data(),
                                          again.size(), &inflated),
            LIBDEFLATE_SUCCESS);
  libdeflate_free_decompressor(inflater);
  EXPECT_EQ(again, data);
}

TEST(ZeroRunBlock, InflatesToTheRunWhateverItsLengthAndStrayBytes) {
  struct Case {
    std::string name;
    Bytes data;
  };
  std::vector<Case> cases = {{"empty", {}}};
  // Lengths about a match's limits.
  for (const std::size_t length : {1, 2, 3, 4, 5, 258, 259, 260, 261, 262, 263, 517, 518, 519}) {
    cases.push_back({"zeros, " + std::to_string(length), Bytes(length, 0)});
  }
  cases.push_back({"a megabyte of zeros", Bytes(std::size_t(1) << 20, 0)});
  Bytes stray(70000, 0);
  for (const std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(300),
                               std::size_t(301), std::size_t(40000), std::size_t(69999)}) {
    stray[at] = std::uint8_t(at % 251 + 1);
  }
  cases.push_back({"stray bytes, first and last among them", stray});
  Bytes busy(5000);
  for (std::size_t i = 0; i < busy.size(); ++i) busy[i] = std::uint8_t(i * 7 % 13);
  cases.push_back({"no long zeros at all", busy});
  for (const std::size_t rowBytes : {1, 2, 7, 258, 259, 4321, 8641, 40001}) {
    cases.push_back(
        {"repeated rows of " + std::to_string(rowBytes), filteredRows(10, rowBytes - 1, {})});
  }
  cases.push_back({"rows with a busy column", filteredRows(30, 999, {3, 4, 500, 998})});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ZeroRunBlock block(c.data, {0, c.data.size()});
    Bytes stream(block.bound());
    stream.resize(std::size_t(block.write(stream.data(), true) - stream.data()));
    ASSERT_LE(stream.size(), block.bound());
    expectInflatesTo(stream, c.data);
    // Left open, it is followed by a byte boundary: a final empty stored block ends it there.
    Bytes open(block.bound() + 5);
    open.resize(std::size_t(block.write(open.data(), false) - open.data()));
    ASSERT_LE(open.size(), block.bound());
    open.insert(open.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
    expectInflatesTo(open, c.data);
  }
}

// A run's block may repeat what came before it in the stream: the zeros that end the stretch
// before it. Here that stretch comes first in a stored block.
TEST(ZeroRunBlock, RepeatsWhatCameBeforeTheRun) {
  const Bytes rows = filteredRows(8, 299, {0, 1, 2, 250});
  struct Case {
    std::string name;
    std::size_t begin;
  };
  const std::vector<Case> cases = {
      {"a filter byte first", 1200},
      {"the zeros before", 1210},
      {"a stray byte first", 1200 + 251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = {0x00, std::uint8_t(c.begin), std::uint8_t(c.begin >> 8), std::uint8_t(~c.begin),
                    std::uint8_t(~c.begin >> 8)};
    stream.insert(stream.end(), rows.begin(), rows.begin() + std::ptrdiff_t(c.begin));
    const ZeroRunBlock block(rows, {c.begin, rows.size()});
    const std::size_t before = stream.size();
    stream.resize(before + block.bound());
    stream.resize(std::size_t(block.write(stream.data() + before, true) - stream.data()));
    expectInflatesTo(stream, rows);
  }
}

// Runs inside pieces, across their ends, at the ends of the data, and pieces that are nothing
// but a run: the joined stream inflates to the data and is the same on any number of threads.
TEST(ZlibPieces, RunsOfZerosJoinTheStreamWhereverTheyFall) {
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
      {"runs across the pieces' ends",
       screen,
       {70001, 1000000, 1000001, 1500000, 2000000, screen.size()}},
      {"a piece that is only a run", runAtEnds, {50000, 100000, 250000, runAtEnds.size()}},
      {"only zeros", Bytes(500000, 0), {100000, 500000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes one, four;
    ASSERT_TRUE(zlibCompressInPieces(c.data, c.ends, 6, 1, nullptr, one));
    ASSERT_TRUE(zlibCompressInPieces(c.data, c.ends, 6, 4, nullptr, four));
    EXPECT_EQ(one, four);
    Bytes back(c.data.size() + 1);
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, one.data(), one.size()), Z_OK);
    ASSERT_EQ(size, c.data.size());
    back.resize(size);
    EXPECT_EQ(back, c.data);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t inflated = 0;
    EXPECT_EQ(libdeflate_zlib_decompress(inflater, one.data(), one.size(), back.data(), back.size(),
                                         &inflated),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(inflater);
    EXPECT_EQ(back, c.data);
  }
}

}  // namespace
}  // namespace moxel::sim
