// Writes PNG files without libpng: the rows are filtered into one buffer, deflated in pieces
// of a fixed size on the machine's cores by a compressor made for a screen's mostly zero rows
// (or, for a photograph's grain, which matches do not shrink, coded byte by byte), and framed in
// chunks with their CRCs here. A PNG is
// made on every kept capture, paste and save while the receiving application waits, so the
// writer aims at libpng's smallest files in a fraction of its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/image_codec.h"
#include "platform/sim/images/huge_pages.h"

namespace moxel::sim {

// Memory a writer keeps from one picture to the next. A screen's filtered rows take tens of
// megabytes, which, taken afresh for every picture, the system faults in and clears again each
// time; kept, they are written over as they are. Used by one writer at a time.
class PngWriterMemory {
 public:
  // Past this a picture's rows are taken for it alone, so one giant picture does not stay in
  // memory for the rest of the run; a 5K display's rows take 59 MB.
  static constexpr std::size_t kLargestKept = std::size_t(64) << 20;

  // `size` bytes, not zeroed: the same memory as last time when that was large enough.
  std::uint8_t* filteredRows(std::size_t size);

 private:
  HugePageBuffer filteredRows_;
  std::size_t capacity_ = 0;
};

// The PNG of `image` (premultiplied ARGB): 8-bit RGB when every pixel is opaque, straight RGBA
// otherwise, with a pHYs chunk of `pixelsPerMetre` both ways. Absent for an empty image or when
// memory runs out. Without `memory`, what the writer needs is taken for this picture alone.
// Up to `workers` threads deflate at once, by default (0) one per core the process may use; the
// bytes written are the same whatever the number.
std::optional<Bytes> writePNG(const Image& image, std::uint32_t pixelsPerMetre,
                              PngWriterMemory* memory = nullptr, unsigned workers = 0);

}  // namespace moxel::sim
