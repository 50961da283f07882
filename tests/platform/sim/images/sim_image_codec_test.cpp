// Pictures leave the simulated desktop as PNG and TIFF files (saved captures, the pasteboard)
// and come back from other programs' files: the pixels must survive, a Retina capture must
// keep its on-screen size, and a damaged file must give nothing rather than a crash.
#include "platform/sim/images/sim_image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace moxel::sim {
namespace {

namespace fs = std::filesystem;

enum class Format { PNG, TIFF };

std::string formatName(Format format) {
  return format == Format::PNG ? "PNG" : "TIFF";
}

std::optional<Bytes> encode(const SimImageCodec& codec, Format format, const Image& image,
                            double scale) {
  return format == Format::PNG ? codec.encodePNG(image, scale) : codec.encodeTIFF(image, scale);
}

Image filled(int width, int height, std::uint32_t pixel) {
  return Image(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel));
}

// Opaque pixels with every channel value somewhere, in no particular order.
Image opaqueNoise(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t state = 12345;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = 0xFF000000u | (state >> 8);
  }
  return Image(width, height, std::move(pixels));
}

// Every valid premultiplied (alpha, colour) pair: colour never above alpha.
Image everyTranslucency() {
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t x = 0; x < 257; ++x) {
      const std::uint32_t c = std::min(x, a);
      pixels.push_back((a << 24) | (c << 16) | ((a - c) << 8) | (c / 2));
    }
  }
  return Image(257, 256, std::move(pixels));
}

std::vector<std::uint32_t> pixelsOf(const Image& image) {
  return {image.pixels(), image.pixels() + std::size_t(image.width()) * image.height()};
}

class SimImageCodecTest : public ::testing::TestWithParam<Format> {
 protected:
  SimImageCodec codec_;
};

INSTANTIATE_TEST_SUITE_P(Formats, SimImageCodecTest, ::testing::Values(Format::PNG, Format::TIFF),
                         [](const auto& row) { return formatName(row.param); });

TEST_P(SimImageCodecTest, OpaquePixelsComeBackExactly) {
  const Image image = opaqueNoise(37, 23);
  const auto bytes = encode(codec_, GetParam(), image, 1);
  ASSERT_TRUE(bytes);
  const auto decoded = codec_.decode(*bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(samePixels(decoded->image, image));
}

// Rounding to nearest both ways makes the trip exact for every valid premultiplied pixel.
TEST_P(SimImageCodecTest, TranslucentPixelsComeBackExactly) {
  const Image image = everyTranslucency();
  const auto bytes = encode(codec_, GetParam(), image, 2);
  ASSERT_TRUE(bytes);
  const auto decoded = codec_.decode(*bytes);
  ASSERT_TRUE(decoded);
  const auto expected = pixelsOf(image);
  const auto actual = pixelsOf(decoded->image);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << std::hex << "pixel " << expected[i];
  }
}

TEST_P(SimImageCodecTest, AColourAboveItsAlphaIsClippedToIt) {
  const Image image(3, 1, {0x80FF0000u, 0x01FFFFFFu, 0x00123456u});
  const auto decoded = codec_.decode(*encode(codec_, GetParam(), image, 1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(pixelsOf(decoded->image),
            (std::vector<std::uint32_t>{0x80800000u, 0x01010101u, 0x00000000u}));
}

TEST_P(SimImageCodecTest, ARetinaCaptureReadsBackAtItsPointSize) {
  const Image capture = filled(2880, 1800, 0xFF336699u);
  const auto decoded = codec_.decode(*encode(codec_, GetParam(), capture, 2));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->image.width(), 2880);
  EXPECT_EQ(decoded->image.height(), 1800);
  EXPECT_EQ(decoded->pointWidth, 1440);
  EXPECT_EQ(decoded->pointHeight, 900);
}

TEST_P(SimImageCodecTest, TheScaleDecidesThePointSize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double scale;
    double pointWidth;
    double pointHeight;
  } rows[] = {
      {1, 60, 30},  {2, 30, 15},   {3, 20, 10},   {1.5, 40, 20},  {0, 60, 30},
      {-2, 60, 30}, {nan, 60, 30}, {inf, 60, 30}, {-inf, 60, 30},
  };
  const Image image = filled(60, 30, 0xFFFFFFFFu);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scale);
    const auto bytes = encode(codec_, GetParam(), image, row.scale);
    ASSERT_TRUE(bytes);
    const auto decoded = codec_.decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_DOUBLE_EQ(decoded->pointWidth, row.pointWidth);
    EXPECT_DOUBLE_EQ(decoded->pointHeight, row.pointHeight);
  }
}

TEST_P(SimImageCodecTest, AnEmptyImageIsNotEncoded) {
  EXPECT_EQ(encode(codec_, GetParam(), Image(), 1), std::nullopt);
  EXPECT_EQ(encode(codec_, GetParam(), Image(0, 5, {}), 1), std::nullopt);
}

TEST_P(SimImageCodecTest, DamagedBytesGiveNothing) {
  const Bytes good = *encode(codec_, GetParam(), opaqueNoise(64, 48), 2);
  const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x5A;

  const std::vector<std::pair<std::string, Bytes>> rows = {
      {"signature only", cut(8)},
      {"cut after the header", cut(40)},
      {"cut in half", cut(good.size() / 2)},
      {"cut before the end", cut(good.size() - 20)},
  };
  for (const auto& [name, bytes] : rows) {
    EXPECT_EQ(codec_.decode(bytes), std::nullopt) << name;
  }
  // A PNG checks every chunk; an uncompressed TIFF has no checksum to notice a changed pixel.
  if (GetParam() == Format::PNG) {
    EXPECT_EQ(codec_.decode(flipped), std::nullopt);
  }
}

TEST(SimImageCodec, BytesOfNeitherKindGiveNothing) {
  const SimImageCodec codec;
  const std::vector<Bytes> rows = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'},
      {'I', 'I', 42},
      {'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF},
      {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF},
  };
  for (const auto& bytes : rows) EXPECT_EQ(codec.decode(bytes), std::nullopt) << bytes.size();
}

// ---- Files as other programs see them, and as other programs write them ----

struct PNGLayout {
  png_uint_32 width = 0, height = 0;
  int colorType = -1;
  png_uint_32 resX = 0, resY = 0;
  int unit = -1;
};

void readFromBytes(png_structp png, png_bytep to, std::size_t length) {
  auto* source = static_cast<std::pair<const Bytes*, std::size_t>*>(png_get_io_ptr(png));
  if (length > source->first->size() - source->second) png_error(png, "truncated");
  std::copy_n(source->first->data() + source->second, length, to);
  source->second += length;
}

bool readLayout(png_structp png, png_infop info, std::pair<const Bytes*, std::size_t>& source,
                PNGLayout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, readFromBytes);
  png_read_info(png, info);
  layout.width = png_get_image_width(png, info);
  layout.height = png_get_image_height(png, info);
  layout.colorType = png_get_color_type(png, info);
  png_get_pHYs(png, info, &layout.resX, &layout.resY, &layout.unit);
  return true;
}

std::optional<PNGLayout> pngLayout(const Bytes& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::pair<const Bytes*, std::size_t> source{&bytes, 0};
  PNGLayout layout;
  const bool ok = readLayout(png, info, source, layout);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return layout;
}

TEST(SimImageCodec, APNGRecordsTheScaleAsPixelsPerMetreAndDropsAlphaWhenOpaque) {
  const SimImageCodec codec;
  const auto opaque = pngLayout(*codec.encodePNG(filled(8, 4, 0xFF102030u), 2));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->colorType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(opaque->unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(opaque->resX, 5669u);  // 144 dpi
  EXPECT_EQ(opaque->resY, 5669u);

  const auto translucent = pngLayout(*codec.encodePNG(filled(8, 4, 0x80102030u), 1));
  ASSERT_TRUE(translucent);
  EXPECT_EQ(translucent->colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(translucent->resX, 2835u);  // 72 dpi
}

void appendTo(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

struct ForeignPNG {
  std::string name;
  int colorType;
  int bitDepth;
  std::vector<std::uint8_t> row;  // one row of two pixels
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;
  std::vector<std::uint32_t> expected;
};

bool writeForeign(png_structp png, png_infop info, const ForeignPNG& file, Bytes& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, appendTo, nullptr);
  png_set_IHDR(png, info, 2, 1, file.bitDepth, file.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!file.palette.empty()) {
    png_set_PLTE(png, info, file.palette.data(), int(file.palette.size()));
  }
  if (!file.transparency.empty()) {
    png_set_tRNS(png, info, file.transparency.data(), int(file.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_row(png, file.row.data());
  png_write_end(png, nullptr);
  return true;
}

// Pasteboards and folders hold PNGs from every kind of program, most without a resolution.
TEST(SimImageCodec, ReadsThePNGKindsOtherProgramsWrite) {
  const std::vector<ForeignPNG> rows = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xFF}, {}, {}, {0xFF404040u, 0xFFFFFFFFu}},
      {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, {0x80}, {}, {}, {0xFFFFFFFFu, 0xFF000000u}},
      {"grey and alpha",
       PNG_COLOR_TYPE_GRAY_ALPHA,
       8,
       {0xFF, 0x80, 0x10, 0x00},
       {},
       {},
       {0x80808080u, 0x00000000u}},
      {"16-bit colour",
       PNG_COLOR_TYPE_RGB,
       16,
       {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
       {},
       {},
       {0xFF12ABFFu, 0xFF000000u}},
      {"palette with transparency",
       PNG_COLOR_TYPE_PALETTE,
       8,
       {0, 1},
       {{255, 0, 0}, {0, 255, 0}},
       {0x80},
       {0x80800000u, 0xFF00FF00u}},
  };
  const SimImageCodec codec;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes bytes;
    const bool written = writeForeign(png, info, row, bytes);
    png_destroy_write_struct(&png, &info);
    ASSERT_TRUE(written);

    const auto decoded = codec.decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(pixelsOf(decoded->image), row.expected);
    EXPECT_EQ(decoded->pointWidth, 2);  // no resolution: one point per pixel
    EXPECT_EQ(decoded->pointHeight, 1);
  }
}

class ForeignTIFFTest : public ::testing::Test {
 protected:
  ForeignTIFFTest() {
    std::string pattern = (fs::temp_directory_path() / "moxel-tiff-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ForeignTIFFTest() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // One row of two RGBA pixels, written by libtiff the way another program would.
  Bytes write(std::uint16_t alphaKind, std::optional<std::pair<std::uint16_t, float>> resolution,
              const std::vector<std::uint8_t>& row) {
    const auto file = folder_ / "foreign.tiff";
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra[] = {alphaKind};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    if (resolution) {
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, resolution->first);
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution->second);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution->second);
    }
    auto copy = row;
    TIFFWriteScanline(tif, copy.data(), 0, 0);
    TIFFClose(tif);
    return readBytes(file);
  }

  fs::path folder_;
  SimImageCodec codec_;
};

TEST_F(ForeignTIFFTest, ReadsAlphaOfEitherKindAndAnyResolutionUnit) {
  const std::vector<std::uint8_t> straight = {0xFF, 0, 0, 0x80, 0, 0, 0xFF, 0xFF};
  const struct {
    std::string name;
    std::uint16_t alphaKind;
    std::optional<std::pair<std::uint16_t, float>> resolution;
    std::vector<std::uint8_t> row;
    double pointWidth;
  } rows[] = {
      {"straight, no resolution", EXTRASAMPLE_UNASSALPHA, std::nullopt, straight, 2},
      // Premultiplied already, as the platform's own pasteboard TIFFs are.
      {"premultiplied, 144 dpi",
       EXTRASAMPLE_ASSOCALPHA,
       std::pair{RESUNIT_INCH, 144.0f},
       {0x80, 0, 0, 0x80, 0, 0, 0xFF, 0xFF},
       1},
      {"per centimetre", EXTRASAMPLE_UNASSALPHA, std::pair{RESUNIT_CENTIMETER, 72 / 2.54f},
       straight, 2},
      {"no unit", EXTRASAMPLE_UNASSALPHA, std::pair{RESUNIT_NONE, 300.0f}, straight, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = codec_.decode(write(row.alphaKind, row.resolution, row.row));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(pixelsOf(decoded->image), (std::vector<std::uint32_t>{0x80800000u, 0xFF0000FFu}));
    EXPECT_DOUBLE_EQ(decoded->pointWidth, row.pointWidth);
  }
}

// ---- What a file may claim ----

// The growth of the process's peak resident memory while `work` runs; absent where the system
// does not let the peak be reset.
std::optional<std::size_t> peakGrowth(const std::function<void()>& work) {
  const auto peakKilobytes = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
    }
    return 0ull;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak becomes the present
    reset.flush();
    if (!reset) return std::nullopt;
  }
  const auto before = peakKilobytes();
  work();
  const auto after = peakKilobytes();
  if (before == 0 || after == 0) return std::nullopt;
  return std::size_t(after > before ? after - before : 0) * 1024;
}

// A PNG of ours with its header made to claim `width` x `height`, its checksum made good.
Bytes claimingPNG(std::uint32_t width, std::uint32_t height) {
  Bytes bytes = *SimImageCodec().encodePNG(filled(4, 4, 0xFF000000u), 1);
  // IHDR's width and height start at byte 16.
  for (const auto& [field, value] : {std::pair{16, width}, std::pair{20, height}}) {
    for (int i = 0; i < 4; ++i) bytes[std::size_t(field + i)] = std::uint8_t(value >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, bytes.data() + 12, 17);
  for (int i = 0; i < 4; ++i) bytes[std::size_t(29 + i)] = std::uint8_t(crc >> (24 - 8 * i));
  return bytes;
}

// A grey TIFF written by libtiff in one strip with `compression`: `rows` rows of `value` of the
// `height` it claims, so a few rows claim as large a picture as they like.
Bytes greyTIFF(const fs::path& folder, std::uint32_t width, std::uint32_t height,
               std::uint32_t rows, std::uint16_t compression, std::uint8_t value) {
  const auto file = folder / "grey.tiff";
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  std::vector<std::uint8_t> row(width, value);
  for (std::uint32_t y = 0; y < rows; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
  return readBytes(file);
}

const std::pair<std::string, std::uint16_t> kTIFFCompressions[] = {
    {"uncompressed", COMPRESSION_NONE},
    {"PackBits", COMPRESSION_PACKBITS},
    {"LZW", COMPRESSION_LZW},
    {"Deflate", COMPRESSION_ADOBE_DEFLATE},
};

// A few bytes that claim a picture larger than any display shows, or larger than they could
// hold, are refused before memory is taken for it: wherever the application reads a picture (a
// note's picture link, a leftover capture, a pasted image), a hostile file costs next to nothing.
TEST_F(ForeignTIFFTest, AClaimLargerThanTheDisplaysOrTheFileIsRefusedWithoutItsMemory) {
  std::vector<std::pair<std::string, Bytes>> rows = {
      // 2^26 x 4 pixels in 326 bytes: once 1 GiB of pixels and as much again in libtiff.
      {"the fuzzer's find",
       readBytes(fs::path(MOXEL_IMAGE_DECODER_SEEDS) / "image-decoder-oom.tiff")},
      {"a PNG of 10^10 pixels", claimingPNG(100000, 100000)},
      {"a PNG wider than any display", claimingPNG(65536, 1024)},
      {"a PNG of 2^26 pixels in a few bytes", claimingPNG(8192, 8192)},
  };
  ASSERT_EQ(rows[0].second.size(), 326u);
  // libpng's own defaults take each PNG's header as it claims.
  for (const auto& [claimed, bytes] :
       {std::pair{100000u, rows[1].second}, std::pair{65536u, rows[2].second},
        std::pair{8192u, rows[3].second}}) {
    ASSERT_TRUE(pngLayout(bytes));
    EXPECT_EQ(pngLayout(bytes)->width, claimed);
  }
  for (const auto& [name, compression] : kTIFFCompressions) {
    rows.emplace_back("a TIFF of 2^26 pixels in one row, " + name,
                      greyTIFF(folder_, 8192, 8192, 1, compression, 0x80));
  }
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    std::optional<DecodedImage> decoded;
    const auto growth = peakGrowth([&] { decoded = codec_.decode(bytes); });
    EXPECT_EQ(decoded, std::nullopt);
    if (growth) {
      EXPECT_LT(*growth, std::size_t(8) << 20);
    }
  }
}

// The bound on what a file holds leaves room for every file that holds its picture: a flat
// screen compressed as far as each compression goes still reads.
TEST_F(ForeignTIFFTest, AFlatScreenCompressedAsFarAsItGoesStillReads) {
  for (const auto& [name, compression] : kTIFFCompressions) {
    SCOPED_TRACE(name);
    const Bytes bytes = greyTIFF(folder_, 2880, 1800, 1800, compression, 0x80);
    ASSERT_FALSE(bytes.empty());
    const auto decoded = codec_.decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image.width(), 2880);
    EXPECT_EQ(decoded->image.pixel(2879, 1799), 0xFF808080u);
  }
}

}  // namespace
}  // namespace moxel::sim
