// Pictures the PNG writer's tests write, and reading its files back with libpng and zlib.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/images/sim_image_codec.h"

namespace moxel::sim {

inline constexpr std::uint32_t kRetinaPixelsPerMetre = 5669;

// Flat runs, gradients, noise and translucency in bands, so rows call for different filters
// and pieces for different kinds of deflate block (stored ones for the noise).
inline Image mixedPicture(int width, int height, bool translucent) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      std::uint32_t p = 0;
      switch ((y / 7) % 3) {
        case 0:
          p = 0xFF336699u;
          break;
        case 1:
          p = 0xFF000000u | std::uint32_t(x % 256) << 16 | std::uint32_t(y % 256) << 8 | 0x40;
          break;
        default:
          p = 0xFF000000u | (state >> 8);
      }
      if (translucent) {
        const std::uint32_t a = (std::uint32_t(x) * 7 + std::uint32_t(y)) % 256;
        const auto pre = [a](std::uint32_t c) { return c * a / 255; };
        p = a << 24 | pre((p >> 16) & 0xFF) << 16 | pre((p >> 8) & 0xFF) << 8 | pre(p & 0xFF);
      }
      pixels[std::size_t(y) * width + x] = p;
    }
  }
  return Image(width, height, std::move(pixels));
}

// Noise in every pixel, as a photograph's fine grain: the rows a writer codes byte by byte.
inline Image noisyPicture(int width, int height, bool translucent) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint32_t state = 11;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t a = translucent ? 0x80 | (state >> 25) : 0xFF;
    const auto channel = [&](int shift) { return ((state >> shift) & 0x3F) * a / 255; };
    p = a << 24 | channel(2) << 16 | channel(9) << 8 | channel(16);
  }
  return Image(width, height, std::move(pixels));
}

// The file read by libpng's simplified reader, as premultiplied words; empty when it refuses.
inline std::vector<std::uint32_t> readWithLibpng(const Bytes& file, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_BGRA;  // bytes B G R A: the words 0xAARRGGBB, straight
  std::vector<std::uint32_t> pixels(std::size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = int(image.width);
  height = int(image.height);
  for (auto& p : pixels) {
    const std::uint32_t a = p >> 24;
    if (a == 0xFF) continue;
    const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    p = a << 24 | pre((p >> 16) & 0xFF) << 16 | pre((p >> 8) & 0xFF) << 8 | pre(p & 0xFF);
  }
  return pixels;
}

struct PNGChunk {
  std::string type;
  Bytes data;
};

// The file's chunks after its signature, in order.
inline std::vector<PNGChunk> pngChunks(const Bytes& file) {
  std::vector<PNGChunk> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                               std::size_t(file[at + 2]) << 8 | file[at + 3];
    if (length > file.size() - at - 12) break;
    const auto data = file.begin() + std::ptrdiff_t(at + 8);
    chunks.push_back({std::string(data - 4, data), Bytes(data, data + std::ptrdiff_t(length))});
    at += 12 + length;
  }
  return chunks;
}

// The IDAT chunks' data joined, as a reader collects the zlib stream.
inline Bytes zlibStreamOf(const Bytes& file) {
  Bytes stream;
  for (const PNGChunk& chunk : pngChunks(file)) {
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  return stream;
}

struct PictureCase {
  std::string name;
  int width;
  int height;
  bool translucent;
  bool noisy = false;
};

}  // namespace moxel::sim
