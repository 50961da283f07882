// Rows of the desktop's premultiplied ARGB words as the bytes image files hold, shared by the
// PNG, TIFF and JPEG writers.
#pragma once

#include <cstdint>

namespace moxel::sim {

// 8-bit RGB, alpha dropped: the colours over black.
void rowToRGB(const std::uint32_t* from, int width, std::uint8_t* to);
// 8-bit straight (unassociated) RGBA, rounded to nearest; a colour above its alpha (not a valid
// premultiplied pixel) clips. Screens are mostly opaque, which needs no arithmetic at all.
void rowToStraightRGBA(const std::uint32_t* from, int width, std::uint8_t* to);

}  // namespace moxel::sim
