// Exponential easing of the zoom and the centre, clamped so the crop stays on the display.
#include "core/recording_viewport.h"

#include <algorithm>
#include <cmath>

namespace moxel {

namespace {

// Raised to the lower bound first, then lowered to the upper one: when the bounds cross, the
// upper one wins.
double clamp(double value, double low, double high) {
  return std::min(std::max(value, low), high);
}

}  // namespace

RecordingViewport::RecordingViewport(Rect display)
    : display_(display),
      center_{display.midX(), display.midY()},
      targetCenter_{display.midX(), display.midY()} {}

void RecordingViewport::zoomBy(double step) {
  if (!std::isfinite(step)) return;
  targetZoom_ = std::min(maxZoom, std::max(minZoom, targetZoom_ * std::exp(step)));
}

Rect RecordingViewport::area(double zoom, Point center) const {
  const double w = display_.width / zoom, h = display_.height / zoom;
  const double cx = clamp(center.x, display_.minX() + w / 2, display_.maxX() - w / 2);
  const double cy = clamp(center.y, display_.minY() + h / 2, display_.maxY() - h / 2);
  return {cx - w / 2, cy - h / 2, w, h};
}

Point RecordingViewport::clampedCenter(Point center, double zoom) const {
  const double halfWidth = display_.width / zoom * 0.5;
  const double halfHeight = display_.height / zoom * 0.5;
  return {clamp(center.x, display_.minX() + halfWidth, display_.maxX() - halfWidth),
          clamp(center.y, display_.minY() + halfHeight, display_.maxY() - halfHeight)};
}

void RecordingViewport::step(Point cursor, bool following, double dtSeconds) {
  // A negative or not-a-number interval counts as none.
  const double d = dtSeconds > 0 ? std::min(dtSeconds, maxStepSeconds) : 0;

  zoom_ += (targetZoom_ - zoom_) * (1 - std::exp(-zoomResponse * d));
  if (std::abs(zoom_ - targetZoom_) < zoomSnap) zoom_ = targetZoom_;

  const bool follow = following && std::isfinite(cursor.x) && std::isfinite(cursor.y);
  targetCenter_ = clampedCenter(follow ? cursor : center_, zoom_);
  const double k = 1 - std::exp(-followResponse_ * d);
  center_ = clampedCenter({center_.x + (targetCenter_.x - center_.x) * k,
                           center_.y + (targetCenter_.y - center_.y) * k},
                          zoom_);
}

}  // namespace moxel
