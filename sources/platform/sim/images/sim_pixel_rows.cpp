// Files hold straight alpha while pictures in memory are premultiplied; rounding to nearest
// here lets a valid premultiplied pixel survive a round trip through a file unchanged.
#include "platform/sim/images/sim_pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace moxel::sim {

void rowToRGB(const std::uint32_t* from, int width, std::uint8_t* to) {
  for (int x = 0; x < width; ++x, to += 3) {
    const std::uint32_t p = from[x];
    to[0] = std::uint8_t(p >> 16);
    to[1] = std::uint8_t(p >> 8);
    to[2] = std::uint8_t(p);
  }
}

void rowToStraightRGBA(const std::uint32_t* from, int width, std::uint8_t* to) {
  for (int x = 0; x < width; ++x, to += 4) {
    const std::uint32_t p = from[x];
    const std::uint32_t a = p >> 24;
    if (a == 0xFF) {
      to[0] = std::uint8_t(p >> 16);
      to[1] = std::uint8_t(p >> 8);
      to[2] = std::uint8_t(p);
      to[3] = 0xFF;
    } else if (a == 0) {
      std::memset(to, 0, 4);
    } else {
      // Rounded to nearest; a colour above its alpha (not a valid premultiplied pixel) clips.
      const auto straight = [a](std::uint32_t c) {
        return std::uint8_t(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      to[0] = straight((p >> 16) & 0xFF);
      to[1] = straight((p >> 8) & 0xFF);
      to[2] = straight(p & 0xFF);
      to[3] = std::uint8_t(a);
    }
  }
}

}  // namespace moxel::sim
