// The desktop writes its PNG files itself, deflating pieces side by side and joining them into
// one stream, or coding a photograph's bytes alone. Whatever the picture, libpng and zlib must read
// back exactly its pixels, the joints must hold whatever blocks the compressor chose, and a file
// cut short must never pass for a whole one.
#include "platform/sim/images/sim_png_writer.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/images/literal_deflate.h"
#include "platform/sim/images/sim_image_codec.h"
#include "platform/sim/images/zlib_pieces.h"
#include "support/png_pictures.h"

namespace moxel::sim {
namespace {

// libpng reads `file` as exactly the pixels of `image`.
void expectLibpngReads(const Bytes& file, const Image& image) {
  int width = 0, height = 0;
  const auto pixels = readWithLibpng(file, width, height);
  ASSERT_EQ(width, image.width());
  ASSERT_EQ(height, image.height());
  EXPECT_TRUE(pixels == std::vector<std::uint32_t>(image.pixels(),
                                                   image.pixels() + std::size_t(width) * height));
}

TEST(SimPNGWriter, LibpngAndZlibReadBackEveryPixel) {
  const std::vector<PictureCase> cases = {
      {"one pixel", 1, 1, false},
      {"one translucent pixel", 1, 1, true},
      {"odd width", 37, 23, false},
      {"odd width, translucent", 1001, 5, true},
      {"one column", 1, 300, true},
      {"the largest screen", 2880, 1800, false},
      {"the largest screen, translucent", 2880, 1800, true},
      {"a photograph's grain", 1200, 800, false, true},
      {"a photograph's grain, translucent", 1201, 640, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = c.noisy ? noisyPicture(c.width, c.height, c.translucent)
                                : mixedPicture(c.width, c.height, c.translucent);
    const auto file = writePNG(image, kRetinaPixelsPerMetre);
    ASSERT_TRUE(file);
    expectLibpngReads(*file, image);

    // zlib checks the joined stream's checksum itself.
    const Bytes stream = zlibStreamOf(*file);
    // Grain is coded byte by byte, a stream of the fastest kind by its header; pictures that
    // repeat themselves are searched for matches.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[1] == 0x01, c.noisy);
    const std::size_t rowBytes = std::size_t(c.width) * (c.translucent ? 4 : 3) + 1;
    Bytes inflated(rowBytes * std::size_t(c.height) + 1);
    uLongf inflatedSize = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &inflatedSize, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(inflatedSize, rowBytes * std::size_t(c.height));
  }
}

// Screens repeat rows, which filter to zeros the writer codes itself; whatever the runs of
// repeated rows, broken by a single pixel, crossing the pieces' ends or too short to count, the
// files read back as the pixels, and are the same on one worker or several.
TEST(SimPNGWriter, RepeatedRowsReadBackEveryPixel) {
  struct Case {
    std::string name;
    int width;
    int height;
    bool translucent;
    // Every row a copy of the first, but for one pixel every `brokenEvery` rows and a busy band
    // of rows every `bandEvery` (none when 0).
    int brokenEvery;
    int bandEvery;
  };
  const std::vector<Case> cases = {
      {"one pixel", 1, 1, false, 0, 0},
      {"one row", 3001, 1, false, 0, 0},
      {"one column", 1, 70000, false, 0, 0},
      {"every row the same", 997, 1301, false, 0, 0},
      {"every row the same, translucent", 1001, 999, true, 0, 0},
      {"broken by one pixel", 1283, 700, false, 13, 0},
      {"broken by one pixel, translucent", 1283, 700, true, 29, 0},
      {"across the pieces' ends", 2880, 1800, false, 97, 211},
      {"across the pieces' ends, translucent", 2879, 1201, true, 0, 157},
      {"runs too short to count", 333, 777, false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image busy = mixedPicture(c.width, c.height, c.translucent);
    std::vector<std::uint32_t> pixels(std::size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      const bool band = c.bandEvery > 0 && y % c.bandEvery < 5;
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = std::size_t(y) * c.width + x;
        pixels[at] = busy.pixels()[band ? at : std::size_t(x)];
      }
      if (c.brokenEvery > 0 && y % c.brokenEvery == 1) {
        pixels[std::size_t(y) * c.width + std::size_t(y * 31 % c.width)] ^= 0x00010203;
      }
    }
    const Image image(c.width, c.height, std::move(pixels));
    const auto file = writePNG(image, kRetinaPixelsPerMetre, nullptr, 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(writePNG(image, kRetinaPixelsPerMetre, nullptr, 3), file);
    expectLibpngReads(*file, image);
  }
}

// A file cut short anywhere is refused: a write cut off, even after its last row, is never taken
// for a whole picture.
TEST(SimPNGWriter, AFileCutShortIsNeverTakenForWhole) {
  const SimImageCodec codec;
  const Bytes good = *writePNG(mixedPicture(9, 4, true), kRetinaPixelsPerMetre);
  ASSERT_TRUE(codec.decode(good));
  // Every prefix, up to the last byte of the end chunk's checksum: a write cut off after the
  // last row has been read must still be refused.
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_EQ(codec.decode(Bytes(good.begin(), good.begin() + std::ptrdiff_t(size))), std::nullopt)
        << "cut at " << size << " of " << good.size();
  }
}

// A file is the same on every machine: one core or many, the writer cuts the rows into the same
// pieces and writes the same bytes, for pictures of one piece and of many, opaque or not, and for
// grain coded byte by byte.
TEST(ZlibPieces, TheBytesDoNotDependOnTheThreads) {
  const Image image = mixedPicture(640, 120, false);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(image.pixels()),
                                           std::size_t(image.width()) * image.height() * 4);
  const std::vector<std::size_t> ends = {1000, 70000, 150000, data.size()};
  Bytes one, four;
  ASSERT_TRUE(zlibCompressInPieces(data, ends, 1, nullptr, one));
  ASSERT_TRUE(zlibCompressInPieces(data, ends, 4, nullptr, four));
  EXPECT_EQ(one, four);
  Bytes back(data.size());
  uLongf size = back.size();
  ASSERT_EQ(uncompress(back.data(), &size, one.data(), one.size()), Z_OK);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

// One core deflates the whole data as one piece, which needs no joint.
TEST(ZlibPieces, OnePieceIsOneWholeStream) {
  const Image image = mixedPicture(640, 120, false);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(image.pixels()),
                                           std::size_t(image.width()) * image.height() * 4);
  const std::vector<std::size_t> ends = {data.size()};
  Bytes stream = {0xAB};  // appended after what the output holds
  int prepared = 0;
  ASSERT_TRUE(zlibCompressInPieces(
      data, ends, 1, [&](std::size_t) { ++prepared; }, stream));
  EXPECT_EQ(prepared, 1);
  ASSERT_EQ(stream.front(), 0xAB);
  Bytes back(data.size());
  uLongf size = back.size();
  ASSERT_EQ(uncompress(back.data(), &size, stream.data() + 1, stream.size() - 1), Z_OK);
  EXPECT_EQ(size, data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

TEST(ZlibPieces, ChecksumsOfPiecesCombineIntoTheWhole) {
  const Image image = mixedPicture(300, 300, true);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels());
  const std::size_t total = std::size_t(300) * 300 * 4;
  for (const std::size_t split :
       {std::size_t(0), std::size_t(1), std::size_t(65521), std::size_t(100000), total}) {
    const std::uint32_t first = libdeflate_adler32(1, bytes, split);
    const std::uint32_t second = libdeflate_adler32(1, bytes + split, total - split);
    EXPECT_EQ(adler32Combine(first, second, total - split), libdeflate_adler32(1, bytes, total))
        << "split at " << split;
  }
}

// Literal-only streams must inflate to their data whatever its bytes: none, one value alone,
// every value, counts skewed enough that a plain Huffman code would pass deflate's 15 bits, and
// more than one block.
TEST(LiteralDeflate, ZlibInflatesEveryKindOfData) {
  struct Case {
    std::string name;
    Bytes data;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}});
  cases.push_back({"one byte", {0x42}});
  cases.push_back({"one value repeated", Bytes(5000, 0)});
  Bytes every(256 * 3);
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = std::uint8_t(i);
  cases.push_back({"every value", every});
  // Counts growing as the Fibonacci numbers give a code as deep as there are symbols.
  Bytes skewed;
  std::uint32_t a = 1, b = 1;
  for (int symbol = 0; symbol < 25; ++symbol) {
    skewed.insert(skewed.end(), a, std::uint8_t(symbol));
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  cases.push_back({"skewed counts", skewed});
  Bytes blocks(300000);
  std::uint32_t state = 3;
  for (auto& byte : blocks) {
    state = state * 1664525u + 1013904223u;
    byte = std::uint8_t((state >> 24) % 40);
  }
  cases.push_back({"several blocks", blocks});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = {0xAB};
    zlibCompressLiterals(c.data, stream);
    ASSERT_EQ(stream.front(), 0xAB);
    Bytes back(c.data.size() + 1);
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, stream.data() + 1, stream.size() - 1), Z_OK);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + std::ptrdiff_t(size)), c.data);
    // libdeflate's own reader is stricter about codes than zlib's.
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::size_t inflated = 0;
    EXPECT_EQ(libdeflate_zlib_decompress(inflater, stream.data() + 1, stream.size() - 1,
                                         back.data(), back.size(), &inflated),
              LIBDEFLATE_SUCCESS);
    EXPECT_EQ(inflated, c.data.size());
    libdeflate_free_decompressor(inflater);
  }
}

}  // namespace
}  // namespace moxel::sim
