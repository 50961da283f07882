// One card the companion carries: a screenshot, or a finished recording shown by its poster.
#pragma once

#include <filesystem>
#include <optional>

#include "core/date.h"
#include "core/geometry.h"
#include "core/image.h"
#include "core/uuid.h"
#include "platform/image_codec.h"

namespace moxel {

// The interface draws `image()` at `pointSize()`, so no separately sized copy is kept.
class HeldScreenshot {
 public:
  // Every card gets a fresh id from the platform's randomness, even two cards of one image.
  HeldScreenshot(Uuid id, Image image, double scale, Date capturedAt, bool kept, double tilt,
                 std::optional<std::filesystem::path> movie, std::optional<double> duration);

  const Uuid& id() const { return id_; }
  const Image& image() const { return image_; }
  // Pixels per point of the display the capture came from, as given; divide by `usableScale`.
  double scale() const { return scale_; }
  Date capturedAt() const { return capturedAt_; }
  bool kept() const { return kept_; }
  // The kept file could not be written after all.
  void markNotKept() { kept_ = false; }
  // Rotation in the pile view, degrees.
  double tilt() const { return tilt_; }
  const std::optional<std::filesystem::path>& movie() const { return movie_; }
  const std::optional<double>& duration() const { return duration_; }
  // The private file that holds a screenshot's picture on disk while the card lives, so that a
  // run killed with the card in hand can offer it back; absent when there is none.
  const std::optional<std::filesystem::path>& captureFile() const { return captureFile_; }
  void setCaptureFile(std::optional<std::filesystem::path> file) { captureFile_ = std::move(file); }

  bool isMovie() const { return movie_.has_value(); }
  // Pixel size divided by the scale; a scale that is not a positive finite number counts as 1.
  Size pointSize() const;
  // Encoded afresh on every call, recording the point size; absent when encoding fails.
  std::optional<Bytes> pngData(const ImageCodec& codec) const;
  std::optional<Bytes> tiffData(const ImageCodec& codec) const;

 private:
  Uuid id_;
  Image image_;
  double scale_;
  Date capturedAt_;
  bool kept_;
  double tilt_;
  std::optional<std::filesystem::path> movie_;
  std::optional<double> duration_;
  std::optional<std::filesystem::path> captureFile_;
};

// The scale to divide by: the given one when it is a positive finite number, else 1.
double usableScale(double scale);

}  // namespace moxel
