// Noise of a display's size is the picture deflate cannot shrink: the strictest reader must still
// take the file the desktop writes for it. Writing and reading it whole costs seconds, so it is a
// program of its own and the other image programs stay quick.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/images/sim_png_writer.h"
#include "support/png_pictures.h"

namespace moxel::sim {
namespace {

// Pixels in no order at all, every byte as likely as any other: rows no deflate shrinks.
Image whiteNoise(int width, int height, bool translucent) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t state = 5;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = 0xFF000000u | (state >> 8);
    if (translucent) {
      const std::uint32_t a = state & 0xFF;
      const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      p = a << 24 | pre((p >> 16) & 0xFF) << 16 | pre((p >> 8) & 0xFF) << 8 | pre(p & 0xFF);
    }
  }
  return Image(width, height, std::move(pixels));
}

struct StrictSource {
  const Bytes* file;
  std::size_t at = 0;
  std::string complaint;
};

void strictRead(png_structp png, png_bytep to, std::size_t length) {
  auto* source = static_cast<StrictSource*>(png_get_io_ptr(png));
  if (length > source->file->size() - source->at) png_error(png, "truncated");
  std::copy_n(source->file->data() + source->at, length, to);
  source->at += length;
}
[[noreturn]] void strictError(png_structp png, png_const_charp message) {
  static_cast<StrictSource*>(png_get_io_ptr(png))->complaint = message;
  png_longjmp(png, 1);
}
void strictWarning(png_structp png, png_const_charp message) {
  static_cast<StrictSource*>(png_get_io_ptr(png))->complaint = message;
}

bool readRowsStrictly(png_structp png, png_infop info, StrictSource& source,
                      std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, strictRead);
  png_set_benign_errors(png, 0);
  png_read_info(png, info);
  width = int(png_get_image_width(png, info));
  height = int(png_get_image_height(png, info));
  if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = &rgba[std::size_t(y) * width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

// The file's pixels as premultiplied words, read by libpng with its benign errors made errors
// and its warnings counted as failures, as the strictest reader reads it; empty when it refuses,
// with the reason in `complaint`.
std::vector<std::uint32_t> readStrictly(const Bytes& file, std::string& complaint) {
  StrictSource source{&file, 0, {}};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, strictError, strictWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  const bool read = readRowsStrictly(png, info, source, rgba, width, height);
  png_destroy_read_struct(&png, &info, nullptr);
  complaint = source.complaint;
  if (!read || !complaint.empty()) return {};
  std::vector<std::uint32_t> pixels(rgba.size() / 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2],
                        a = rgba[4 * i + 3];
    const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    pixels[i] = a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
  }
  return pixels;
}

// Noise of a display's size, which deflate cannot shrink, is written no larger than its rows and
// in chunks as common encoders cut them: the strictest libpng reads back every pixel, where one
// chunk longer than the rows would be refused. A screen next to it stays in chunks too.
TEST(SimPNGWriter, APictureThatDoesNotCompressReadsInTheStrictestReader) {
  const std::vector<PictureCase> cases = {
      {"noise", 2880, 1800, false, true},
      {"noise, translucent", 2880, 1800, true, true},
      {"a screen", 2880, 1800, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = c.noisy ? whiteNoise(c.width, c.height, c.translucent)
                                : mixedPicture(c.width, c.height, c.translucent);
    const auto file = writePNG(image, kRetinaPixelsPerMetre);
    ASSERT_TRUE(file);
    std::string complaint;
    const auto pixels = readStrictly(*file, complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_TRUE(pixels == std::vector<std::uint32_t>(
                              image.pixels(), image.pixels() + std::size_t(c.width) * c.height));

    // No larger than the rows and the framing libpng allows a stream of stored blocks: the zlib
    // header and checksum, and five bytes for every row or 32566 bytes.
    const std::size_t rowBytes = std::size_t(c.width) * (c.translucent ? 4 : 3) + 1;
    const std::size_t rows = rowBytes * std::size_t(c.height);
    EXPECT_LE(zlibStreamOf(*file).size(),
              rows + 6 + 5 * (rows / std::min<std::size_t>(rowBytes, 32566) + 1));
    for (const PNGChunk& chunk : pngChunks(*file))
      EXPECT_LE(chunk.data.size(), std::size_t(1) << 20);
  }
}

}  // namespace
}  // namespace moxel::sim
