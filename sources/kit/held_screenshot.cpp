// A card is made from what the capability hands the host; everything derived from the pixels
// (point size, encoded files) is computed on demand so a card stays a cheap, shareable value.
#include "kit/held_screenshot.h"

#include <cmath>

namespace moxel {

double usableScale(double scale) {
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

HeldScreenshot::HeldScreenshot(Uuid id, Image image, double scale, Date capturedAt, bool kept,
                               double tilt, std::optional<std::filesystem::path> movie,
                               std::optional<double> duration)
    : id_(id),
      image_(std::move(image)),
      scale_(scale),
      capturedAt_(capturedAt),
      kept_(kept),
      tilt_(tilt),
      movie_(std::move(movie)),
      duration_(duration) {}

Size HeldScreenshot::pointSize() const {
  const double scale = usableScale(scale_);
  return {image_.width() / scale, image_.height() / scale};
}

// The codec records the scale as the file's resolution, which is what carries the point size:
// a pasted Retina capture then shows at its on-screen size instead of doubled.
std::optional<Bytes> HeldScreenshot::pngData(const ImageCodec& codec) const {
  return codec.encodePNG(image_, usableScale(scale_));
}

std::optional<Bytes> HeldScreenshot::tiffData(const ImageCodec& codec) const {
  return codec.encodeTIFF(image_, usableScale(scale_));
}

}  // namespace moxel
