// Anonymous mappings of the system are zero until written and cost nothing until then; reading
// an unwritten page maps the shared zero page, which is not counted against the process either.
// Cairo and pixman leave a pixel alone where they put nothing over it, so only what is drawn
// takes memory.
#include "platform/sim/render/clear_pixels.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace moxel::sim {

ClearPixels::ClearPixels(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      bytes_(std::max<std::size_t>(1, std::size_t(width_) * std::size_t(height_) * 4)) {
  void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  pixels_ = static_cast<std::uint32_t*>(mapped);
}

ClearPixels::~ClearPixels() {
  munmap(pixels_, bytes_);
}

cairo_surface_t* ClearPixels::makeSurface() const {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_),
                                             CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
}

SimTiledPicture ClearPixels::tiles() const {
  return SimTiledPicture(pixels_, width_, height_);
}

}  // namespace moxel::sim
