// Writes PNG files without libpng: the rows are filtered into one buffer, deflated in pieces
// on the machine's cores with libdeflate (or, for a photograph's grain, which matches do not
// shrink, coded byte by byte), and framed in chunks with their CRCs here. A PNG is
// made on every kept capture, paste and save while the receiving application waits, so the
// writer aims at libpng's smallest files in a fraction of its time.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/image_codec.h"

namespace moxel::sim {

// The PNG of `image` (premultiplied ARGB): 8-bit RGB when every pixel is opaque, straight RGBA
// otherwise, with a pHYs chunk of `pixelsPerMetre` both ways. Absent for an empty image or when
// memory runs out.
std::optional<Bytes> writePNG(const Image& image, std::uint32_t pixelsPerMetre);

}  // namespace moxel::sim
